// Links: hands an outside link (store page, privacy policy) to the system.
//
// The link goes to the system as data, never through a shell: on the Linux desktop to
// xdg-open, whose exit status says whether something took the link (SDL_OpenURL reports
// success as soon as it has started it, a link no handler takes included); elsewhere to
// SDL_OpenURL. Only http, https and market links are opened; anything else is refused with a
// log line. Each request is written to the event log as `link` {url, opened}. In headless
// runs nothing is opened.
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
  // Returns true when the system took the link; a link it did not take is one log line.
  static bool Open(const std::string& url);
  // The same, with a debug line instead for a link the system did not take (a caller that
  // tries another address next says what finally failed).
  static bool TryOpen(const std::string& url);
  // How long the desktop's opener may take to say whether it took a link (the frame waits);
  // one still busy then has found a handler (a browser starting), so the link counts as opened.
  static constexpr int kOpenerWaitMs = 1500;
};

}  // namespace tiles
