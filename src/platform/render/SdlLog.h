// SdlLog: SDL's own log lines join the game's log instead of reaching standard error raw.
//
// Warnings, errors and critical lines become log lines ("sdl: ..."); the rest debug lines.
#pragma once

namespace tiles {

class SdlLog {
 public:
  // Before SDL's first use; safe to call again.
  static void Capture();
};

}  // namespace tiles
