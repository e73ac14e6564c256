// EndOfPlayScreen: the play screen set with a play of level 1 brought to its end: a loss
// (the player stops touching a few seconds in) or a perfect win, and the buttons of the
// end-of-play screens pressed through the input layer, as a finger (or the mouse) would.
#pragma once

#include <string>

#include "gameplay/PlayScreen.h"
#include "ads/AdsManager.h"
#include "endofplay/GamePlayManager.h"
#include "platform/scene/Image.h"
#include "platform/scene/Text.h"

namespace tiles::testing {

class EndOfPlayScreen : public PlayScreen {
 protected:
  GamePlayManager& Manager() const { return *GamePlayManager::instance; }

  // Runs frames until `done` holds, at most `seconds` of game time; false when it never did.
  template <class Done>
  bool RunUntil(Done done, double seconds = 30) {
    const double end = Time::time() + seconds;
    while (!done() && Time::time() < end) Frame();
    return done();
  }
  void Run(double seconds) {
    const double end = Time::time() + seconds - 1e-9;
    while (Time::time() < end) Frame();
  }
  int Count(const std::string& ev, const std::string& key, const std::string& value) const {
    int n = 0;
    for (const auto& e : Events(ev)) n += e.value(key, "") == value;
    return n;
  }

  // A play of level 1 in `mode` that the player gives up a few seconds in: the next node to
  // pass costs the only heart, and the continue offer opens one second later.
  void LoseToTheOffer(int mode = 1) {
    Play(1, mode, Autoplayer::Style::Perfect, Time::time() + 8);
    Autoplayer::Reset();
    ASSERT_TRUE(RunUntil([&] { return ScreenShown("continue"); }, 60));
  }

  // The centre of the object at `path` (under the set's root) in screen pixels.
  Vec2 PixelOf(const std::string& path) const {
    GameObject* object = root->Find(path);
    EXPECT_NE(object, nullptr) << path;
    if (!object) return {};
    const RectTransform& rect = object->rect();
    const Vec2 centre = rect.RectMin() + rect.Size() * 0.5f;
    return Screen::WorldToScreen(rect.WorldMatrix().Apply(centre));
  }
  // A press and release on the object at `path`, over two frames.
  void Click(const std::string& path) {
    const Vec2 pixel = PixelOf(path);
    if (Screen::IsTouchDevice()) {
      Input::QueueTouch(9, TouchPhase::Began, pixel);
      Input::QueueTouch(9, TouchPhase::Ended, pixel);
    } else {
      Input::QueueMouseButton(true, pixel);
      Input::QueueMouseButton(false, pixel);
    }
    Frame();
    Frame();
  }

  static constexpr const char* kContinueNow = "Canvas/GAMEPLAY/CONTINUES/Card/ButtonContinue";
  static constexpr const char* kDecline = "Canvas/GAMEPLAY/CONTINUES/Card/ButtonX";
};

}  // namespace tiles::testing
