// MainLoop: runs the game's frames until one of them ends the run, paced as the platform wants.
//
// On the desktop the loop is here: frames in real time paced to the target frame rate, or
// with the fixed step as fast as the machine allows. A web page cannot loop: each frame is
// the page's animation frame (one a display refresh), Run returns at once and the frames go
// on after it; a tab hidden in the background gets no frames, so the game is told before it
// stops (a frame of no time that reads the hidden window) and the time hidden is not counted.
// A run that ends on a page anyway (a start-up error, --quit-after) leaves the page saying so,
// with the way on: reloading it.
#pragma once

#include <functional>

namespace tiles {

class MainLoop {
 public:
  // One frame that lasted `step` seconds; false ends the run.
  using Frame = std::function<bool(double step)>;
  using Finish = std::function<void()>;

  // Runs `frame` until it returns false, then `finish` once. With `fixedStep` every frame is
  // Time::kFixedStep long. Returns after `finish` on the desktop, at once on a web page.
  static void Run(bool fixedStep, Frame frame, Finish finish);
  // Whether the game may end itself (Escape in the menu): a desktop program may; a web page
  // is left by closing its tab, and a page whose game ended would stand there blank.
  static bool CanQuit();
};

}  // namespace tiles
