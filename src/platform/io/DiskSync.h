// DiskSync: what was written in the private data dir, made to outlive the run.
//
// On the desktop a file is on disk when its write returns (Files syncs it, SQLite commits),
// so Changed does nothing. A web page's private dir lives in the page's memory, mirrored in
// the browser's IndexedDB: after a write the mirror is brought up to date in the background
// (one copy at a time; writes made meanwhile start another as soon as it ends), so a reload
// or a closed tab finds what was written. The page loads the mirror before the game starts.
#pragma once

namespace tiles {

class DiskSync {
 public:
  // A file of the private dir was written or removed.
  static void Changed();
};

}  // namespace tiles
