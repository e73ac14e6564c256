// The web page's DiskSync: emscripten's IDBFS, the private dir's mirror in IndexedDB.
#include "platform/io/DiskSync.h"

#include <emscripten.h>

// One copy into IndexedDB at a time; a change during it asks for one more. A file renamed or
// removed while a copy reads the dir fails that copy (a finished download's part file becoming
// the bundle): the copy is made once more from the dir as it is then, and only a copy that
// fails again is a failure. The page's Module.tilesSync counts the copies done (the browser
// test waits on it) and a failed copy says so in one line on the console.
// clang-format off
EM_JS(void, tiles_sync_private_dir, (), {
  var sync = Module.tilesSync || (Module.tilesSync = {running: false, again: false, retried: false, done: 0, failed: 0});
  if (sync.running) { sync.again = true; return; }
  function copy() {
    sync.running = true;
    FS.syncfs(false, function(error) {
      if (error && !sync.retried) {
        sync.retried = true;
        sync.again = true;
      } else {
        if (error) {
          sync.failed++;
          err("tiles: storage: the browser did not keep the last writes (" + error + "); they stay for this visit");
        }
        sync.retried = false;
        sync.done++;
      }
      sync.running = false;
      if (sync.again) { sync.again = false; copy(); }
    });
  }
  copy();
});
// clang-format on

namespace tiles {

void DiskSync::Changed() { tiles_sync_private_dir(); }

}  // namespace tiles
