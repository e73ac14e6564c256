// AppPause: the app standing still, as a phone suspends it. The game's main loop runs every
// frame through it.
//
//   in the background   the window minimised or hidden (Input::HasFocus false): no time
//                       passes at all and every sound pauses
//   under an ad         a full-screen ad is up and the ad SDK's pause option is on
//                       (AdSdk::pauseAppWhileFullScreen): the game's clock stands still and
//                       every sound pauses, as in the background, while the ad itself runs on
//                       the frame's own time (Time::frameStep) so it can count down and close
//   held by the game    the game holds itself still (Hold: a pause panel, a count-in before
//                       the play moves again): the same as under an ad, what shows meanwhile
//                       going by the frame's own time
//
// With the pause option off the game plays on under a full-screen ad. Either way the game
// plays on where it was in the first frame after the app comes back. The state changes during
// a frame (a focus event, an ad opening, a hold) count from the next one. The return listener
// runs at the start of the first frame after the background or an ad, before that frame: a
// hold it sets stands that frame still already, so nothing moves on the frame of the return.
#pragma once

#include <functional>

namespace tiles {

class GameObject;

class AppPause {
 public:
  // The game holds itself still (on) or lets go (off).
  static void Hold(bool on);
  static bool IsHeldByGame();
  // Called on the app's return from the background or from under an ad (see above); one
  // listener, nullptr for none.
  static void SetOnReturn(std::function<void()> onReturn);
  // One frame under `root` that lasted `step` seconds (the fixed step, or the wall time since
  // the last frame), with the game's clock and sounds standing still while the app does.
  static void RunFrame(GameObject* root, double step);
  // True while a full-screen ad holds the app: it is up and the SDK's pause option is on.
  static bool IsHeldByAd();
  // Seconds of frames that a full-screen ad or the game's own hold held the app since the last
  // Reset (a run's end counts them: a run under an ad that no one closes still ends).
  static double heldSeconds();
  static void Reset();
};

}  // namespace tiles
