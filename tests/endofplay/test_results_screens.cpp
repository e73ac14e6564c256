// Screenshots of the end screen's results and of the pause panel on the phone, the cut-out
// phone and the tablet, drawn by the headless renderer after real plays, and a look at a few
// of their pixels.
#include <gtest/gtest.h>

#include "content/DataManager.h"
#include "gameplay/PauseManager.h"
#include "gameplay/PlayScreen.h"
#include "platform/AppPause.h"
#include "platform/scene/RectTransform.h"
#include "support/DeviceScreens.h"

namespace tiles::testing {
namespace {

class PlayShots : public DeviceScreens<PlayScreen> {
 protected:
  void LoadOn(const std::string& device) override {
    PlayScreen::TearDown();
    Load(device);
  }
  // The colour at the centre of the object at `path`, from the frame.
  Color AtObject(const PixelImage& frame, const std::string& path, Vec2 at = {0.5f, 0.5f}) const {
    const RectTransform& r = root->Find(path)->rect();
    const Vec2 pixel = Screen::WorldToScreen(r.WorldMatrix().Apply(r.RectMin() + r.Size() * at));
    return frame.ColorAt(static_cast<int>(pixel.x), frame.height - 1 - static_cast<int>(pixel.y));
  }
};

// A human play of level 1 to its end, the results under the card once the menu has come in.
TEST_P(PlayShots, TheResultsUnderTheEndScreensCard) {
  Play(1, 1, Autoplayer::Style::Human, 300);
  ASSERT_TRUE(EndGameShown());
  for (int i = 0; i < 360; ++i) Frame();  // the stars land, the gold flies, the menu comes in
  const PixelImage frame = Shot("endgame_results");
  EXPECT_GT(Luma(AtObject(frame, "Canvas/GAMEPLAY/ENDGAME/Results", {0.5f, 0.95f})), 0.85f) << "the light plate";
  EXPECT_LT(Luma(AtObject(frame, "Canvas/GAMEPLAY/ENDGAME/Results/Timing/Bar4", {0.5f, 0.5f})), 0.8f)
      << "the middle bar of the timing strip";
}

// A title of sixty characters keeps to the end screen's title line: drawn smaller, to its
// floor, then cut with an ellipsis.
TEST_P(PlayShots, ALongTitleKeepsToTheEndScreensCard) {
  Play(1, 1, Autoplayer::Style::Perfect, 300, [] { return SpawnNode::instance->isGameRuning; });
  ASSERT_FALSE(DataManager::listLevels.empty());
  DataManager::listLevels[0].nameLevel = "The Entertainer: A Ragtime Two-Step, with Its Trio Played Twice";
  for (int i = 0; i < 60 * 120 && !EndGameShown(); ++i) Frame();
  ASSERT_TRUE(EndGameShown());
  for (int i = 0; i < 60; ++i) Frame();
  const PixelImage frame = Shot("endgame_long_title");
  const RectTransform& r = root->Find("Canvas/GAMEPLAY/ENDGAME/Card/Song")->rect();
  const Vec2 a = Screen::WorldToScreen(r.WorldMatrix().Apply(r.RectMin()));
  const Vec2 b = Screen::WorldToScreen(r.WorldMatrix().Apply(r.RectMin() + r.Size()));
  const int x0 = static_cast<int>(a.x), x1 = static_cast<int>(b.x), tall = static_cast<int>(b.y - a.y);
  const int top = frame.height - static_cast<int>(b.y), bottom = frame.height - static_cast<int>(a.y);
  int inside = 0, below = 0;  // rows of the title's dark ink in its box, and ink under it
  for (int y = top; y < bottom + tall / 2; ++y) {
    bool ink = false;
    for (int x = x0; x < x1; ++x) ink = ink || Luma(frame.ColorAt(x, y)) < 0.3f;
    (y < bottom ? inside : below) += ink;
  }
  EXPECT_EQ(below, 0) << "the title runs out of its box";
  EXPECT_GE(inside, 30 * 0.6f * tall / 70) << "the title is drawn at its floor or larger";
}

// Escape in a play: the panel over the standing field.
TEST_P(PlayShots, ThePausePanelOverTheField) {
  Play(1, 1, Autoplayer::Style::Perfect, 60, [] { return SpawnNode::instance->isGameRuning && Time::time() > 12; });
  ASSERT_TRUE(SpawnNode::instance->isGameRuning);
  Input::QueueKey(Input::kKeyEscape, true);
  AppPause::RunFrame(root.get(), kFrame);
  Input::QueueKey(Input::kKeyEscape, false);
  for (int i = 0; i < 10; ++i) AppPause::RunFrame(root.get(), kFrame);
  ASSERT_TRUE(PauseManager::instance->isPaused);
  const PixelImage frame = Shot("pause_panel");
  EXPECT_GT(Luma(AtObject(frame, "Canvas/PAUSE/Card", {0.5f, 0.95f})), 0.85f) << "the light card";
  const Color resume = AtObject(frame, "Canvas/PAUSE/Card/ButtonResume", {0.1f, 0.5f});
  EXPECT_GT(resume.r, 0.9f) << "the orange resume button";
  PauseManager::instance->Button_Resume();
  AppPause::RunFrame(root.get(), kFrame);
  Shot("pause_countin");
}

INSTANTIATE_TEST_SUITE_P(Devices, PlayShots, ::testing::ValuesIn(kShotDevices), DeviceName());

}  // namespace
}  // namespace tiles::testing
