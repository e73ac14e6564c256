// The gold lap on the real play screen set: the block built once with the pool, re-armed
// for every play, slid down over the screen after the third star, and the gold tiles taken
// by fingers (or the desktop's mouse) through the input layer.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "gameplay/PlayScreen.h"
#include "platform/input/BoxTrigger.h"
#include "scoring/InfoNodeGold.h"
#include "scoring/NodeGoldController.h"
#include "support/TestNames.h"

namespace tiles::testing {
namespace {

class GoldLap : public PlayScreen {
 protected:
  // Level 1 set up and ready for its start tap; no autoplayer.
  void Ready() {
    std::string error;
    ASSERT_TRUE(PlayLauncher::Begin(1, 1, error)) << error;
    ASSERT_TRUE(UntilPlayReady());
    gold = NodeGoldController::instance;
    ASSERT_NE(gold, nullptr);
  }
  // What the third star of a finite song does.
  void StartLap() {
    gold->gameObject()->SetActive(true);
    gold->MoveGoldWin();
  }
  int Present() const {
    int n = 0;
    for (const InfoNodeGold* node : gold->lstNodeGold) n += node->gameObject()->activeSelf();
    return n;
  }
  // Runs frames until gold node `index` is well inside the screen.
  void UntilInView(int index) {
    const InfoNodeGold* node = gold->lstNodeGold[index];
    while (node->transform()->WorldPosition().y > 0 && gold->IsLapRunning()) Frame();
  }
  static Vec2 PixelOf(const InfoNodeGold* node) {
    const Vec3 w = node->transform()->WorldPosition();
    return Screen::WorldToScreen({w.x, w.y});
  }
  // The first node of row `row` that is present, from lane `from` on.
  int PresentIn(int row, int from = 0) const {
    for (int lane = from; lane < 4; ++lane) {
      if (gold->lstNodeGold[row * 4 + lane]->gameObject()->activeSelf()) return row * 4 + lane;
    }
    return -1;
  }

  NodeGoldController* gold = nullptr;
};

TEST_F(GoldLap, TheBlockIsBuiltOnceWithThePool) {
  Ready();
  const float S = SpawnNode::instance->_sizeNode;
  ASSERT_FLOAT_EQ(S, 320);
  ASSERT_EQ(gold->lstNodeGold.size(), 60u);
  for (int row = 0; row < 15; ++row) {
    for (int lane = 0; lane < 4; ++lane) {
      const InfoNodeGold* node = gold->lstNodeGold[row * 4 + lane];
      // Row by row, four per row in child order, one node height apart from 3.5 S up.
      EXPECT_EQ(node->gameObject()->parent()->GetChild(lane), node->gameObject());
      EXPECT_FLOAT_EQ(node->gameObject()->parent()->rect().LocalPosition().y, (3.5f + row) * S) << row;
      EXPECT_FLOAT_EQ(node->rtfNode->Size().y, S);
      EXPECT_FLOAT_EQ(node->gameObject()->GetComponent<BoxTrigger>()->size.y, S);
    }
  }
  EXPECT_FLOAT_EQ(gold->posMoveDown, 19 * S + 800);
  EXPECT_NEAR(gold->timeMoveDown, (19 * S + 800) / 1500, 1e-5);
  // The block waits hidden; a second build changes nothing.
  EXPECT_FALSE(gold->gameObject()->activeSelf());
  gold->SpawnGold(S);
  EXPECT_EQ(gold->lstNodeGold.size(), 60u);
}

TEST_F(GoldLap, EachNodeIsPresentFiveTimesInSix) {
  Ready();
  const int plays = 300;
  std::vector<int> present(gold->lstNodeGold.size(), 0);
  long total = 0;
  for (int play = 0; play < plays; ++play) {
    Random::Seed(1000 + play);
    gold->_iGoldPus = 9;
    gold->RandomPosGold();
    EXPECT_EQ(gold->_iGoldPus, 0);
    EXPECT_FALSE(gold->gameObject()->activeSelf());
    for (size_t i = 0; i < present.size(); ++i) present[i] += gold->lstNodeGold[i]->gameObject()->activeSelf();
    total += Present();
  }
  // 18000 draws of p = 5/6: the mean is 50 a lap, within four standard errors.
  const double mean = static_cast<double>(total) / plays;
  EXPECT_NEAR(mean, 50.0, 4 * std::sqrt(60 * (5.0 / 36)) / std::sqrt(plays));
  // Independently per node: none is always there or always missing.
  for (size_t i = 0; i < present.size(); ++i) {
    EXPECT_GT(present[i], plays * 2 / 3) << i;
    EXPECT_LT(present[i], plays) << i;
  }
}

TEST_F(GoldLap, TheLapSlidesTheBlockDownAndHandsOverItsTally) {
  Ready();
  StartLap();
  const double start = Time::time();
  while (gold->IsLapRunning() && Time::time() < start + 20) Frame();
  EXPECT_NEAR(Time::time() - start, gold->timeMoveDown, 2 * kFrame);
  const auto laps = Events("gold_lap");
  ASSERT_EQ(laps.size(), 1u);
  EXPECT_EQ(laps[0].value("taken", -1), 0);
  // The block is back where it waits, hidden; the end-of-play screen is on.
  EXPECT_FALSE(gold->gameObject()->activeSelf());
  EXPECT_EQ(gold->transform()->LocalPosition().y, gold->oldPos.y);
  EXPECT_TRUE(gold->GAMEPLAY->activeSelf());
}

TEST_F(GoldLap, TwoFingersOnTwoGoldTilesInOneFrameAddTwo) {
  Load("phone");
  Ready();
  StartLap();
  const int a = PresentIn(0), b = PresentIn(0, a % 4 + 1);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  UntilInView(a);
  Input::QueueTouch(0, TouchPhase::Began, PixelOf(gold->lstNodeGold[a]));
  Input::QueueTouch(1, TouchPhase::Began, PixelOf(gold->lstNodeGold[b]));
  const int before = Present();
  Frame();
  EXPECT_EQ(gold->_iGoldPus, 2);
  EXPECT_EQ(Present(), before - 2);
  EXPECT_EQ(gold->lstTouches.size(), 2u);
  // The same spot again: the taken tile is gone, nothing is hit.
  Input::QueueTouch(0, TouchPhase::Ended, PixelOf(gold->lstNodeGold[a]));
  Frame();
  EXPECT_EQ(gold->lstTouches.size(), 1u);
  EXPECT_EQ(gold->lstTouches[0].idTouch, 1);
  Input::QueueTouch(0, TouchPhase::Began, PixelOf(gold->lstNodeGold[a]));
  Frame();
  EXPECT_EQ(gold->_iGoldPus, 2);
  // A lift with no record is ignored.
  Input::QueueTouch(7, TouchPhase::Ended, PixelOf(gold->lstNodeGold[a]));
  Frame();
  EXPECT_EQ(gold->_iGoldPus, 2);
  const auto sounds = Events("sfx");
  EXPECT_EQ(std::count_if(sounds.begin(), sounds.end(), [](const nlohmann::json& e) { return e.value("name", "") == "SFX_StarLine"; }), 2);
}

// On the desktop the mouse is the only finger, so a gold tile taken with it counts too.
TEST_F(GoldLap, TheDesktopMouseTakesAndCounts) {
  Ready();
  StartLap();
  const int a = PresentIn(0);
  UntilInView(a);
  Input::QueueMouseButton(true, PixelOf(gold->lstNodeGold[a]));
  Frame();
  EXPECT_EQ(gold->_iGoldPus, 1);
  EXPECT_FALSE(gold->lstNodeGold[a]->gameObject()->activeSelf());
  Input::QueueMouseButton(false, PixelOf(gold->lstNodeGold[a]));
  Input::QueueMouseButton(true, PixelOf(gold->lstNodeGold[a]));
  Frame();
  Frame();
  EXPECT_EQ(gold->_iGoldPus, 1);
}

// Outside the lap the block's object is off, so touches never reach it.
TEST_F(GoldLap, NoTouchCountsOutsideTheLap) {
  Load("phone");
  Ready();
  const InfoNodeGold* node = gold->lstNodeGold[PresentIn(0)];
  Input::QueueTouch(0, TouchPhase::Began, PixelOf(node));
  Frame();
  EXPECT_EQ(gold->_iGoldPus, 0);
}

// The autoplayer takes the tiles through the input layer: perfect every one present.
class GoldLapAutoplay : public GoldLap, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override { Load(GetParam()); }
};

TEST_P(GoldLapAutoplay, ThePerfectAutoplayerTakesEveryTilePresent) {
  Ready();
  const int present = Present();
  Autoplayer::Install(Autoplayer::Style::Perfect);
  StartLap();
  while (gold->IsLapRunning()) Frame();
  ASSERT_EQ(Events("gold_lap").size(), 1u);
  EXPECT_EQ(Events("gold_lap")[0].value("taken", -1), present);
  EXPECT_EQ(Autoplayer::stats().goldTaps, present);
}

INSTANTIATE_TEST_SUITE_P(Devices, GoldLapAutoplay, ::testing::Values("desktop", "phone"), DeviceName());

}  // namespace
}  // namespace tiles::testing
