// Links: hands an outside link (store page, privacy policy) to the system.
//
// The link goes to SDL_OpenURL as data, never through a shell. Only http, https and
// market links are opened; anything else is refused with a log line. Each request is
// written to the event log as `link` {url, opened}. In headless runs nothing is opened.
#pragma once

#include <string>

namespace tiles {

class Links {
 public:
  // Whether links reach the system (off in headless runs and tests).
  static void SetSystemOpen(bool on);
  // The hand-over itself: SDL's unless replaced (tests stand in a system that accepts or
  // refuses); nullptr restores SDL's. Returns whether the system took the link.
  using Opener = bool (*)(const std::string& url);
  static void SetSystemOpener(Opener opener);
  // Returns true when the link was handed to the system.
  static bool Open(const std::string& url);
};

}  // namespace tiles
