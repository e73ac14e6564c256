// The frame loop's drawing on demand and its frame statistics.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "platform/EngineReset.h"
#include "platform/FrameLoop.h"
#include "platform/FrameStats.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/core/Time.h"

namespace tiles {
namespace {

struct Counter : ComponentOf<Counter> {
  int* updates = nullptr;
  void Update(float) override { ++*updates; }
};

class FrameLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineState();
    root.AddComponent<Counter>()->updates = &updates;
    FrameLoop::SetStage(FrameLoop::Stage::Render, [this] { drawn.push_back(Time::frameCount()); });
  }
  void TearDown() override {
    FrameLoop::ClearStages();
    FrameStats::Enable(false);
    ResetEngineState();
  }
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) FrameLoop::RunFrame(&root, Time::kFixedStep);
  }

  GameObject root{"Root"};
  int updates = 0;
  std::vector<int64_t> drawn;  // frames whose render stage ran
};

TEST_F(FrameLoopTest, OnDemandDrawsOnlyTheFramesLeadingUpToEachCaptureAndTheGameRunsEveryFrame) {
  // Captures read the pictures of frames 30 and 61 (game time = frame / 60).
  std::vector<double> captures = {30 * Time::kFixedStep, 61 * Time::kFixedStep};
  int skipped = 0;
  FrameLoop::SetDrawOnDemand(
      [&captures]() -> std::optional<double> {
        while (!captures.empty() && captures.front() + 1e-9 < Time::time()) captures.erase(captures.begin());
        if (captures.empty()) return std::nullopt;
        return captures.front();
      },
      [&skipped] { ++skipped; });
  Run(100);
  EXPECT_EQ(updates, 100);
  // The capture's frame, the one before it (a script reads it) and the lead before that.
  const int lead = FrameLoop::kCaptureLeadFrames;
  std::vector<int64_t> expected;
  for (int64_t capture : {30, 61}) {
    for (int64_t f = capture - lead - 1; f <= capture; ++f) expected.push_back(f);
  }
  EXPECT_EQ(drawn, expected);
  EXPECT_EQ(skipped, 100 - static_cast<int>(expected.size()));
  EXPECT_FALSE(FrameLoop::WasLastFrameDrawn());

  // Off again: every frame is drawn.
  FrameLoop::SetDrawOnDemand(nullptr, nullptr);
  drawn.clear();
  Run(3);
  EXPECT_EQ(drawn, (std::vector<int64_t>{101, 102, 103}));
  EXPECT_TRUE(FrameLoop::WasLastFrameDrawn());
}

TEST_F(FrameLoopTest, WhileTheGameClockStandsStillEveryFrameIsDrawnAndTheFrameStepRunsOn) {
  // A capture a second away: the running frames before it skip their drawing.
  FrameLoop::SetDrawOnDemand([]() -> std::optional<double> { return 1.0; }, [] {});
  Run(3);
  EXPECT_TRUE(drawn.empty());
  // Frames of no game time (the app in the background or held by an ad) bring no capture
  // nearer, and whatever is read meanwhile reads them: each is drawn.
  for (int i = 0; i < 3; ++i) FrameLoop::RunFrame(&root, 0.0, Time::kFixedStep);
  EXPECT_EQ(drawn, (std::vector<int64_t>{4, 5, 6}));
  EXPECT_EQ(Time::time(), 3 * Time::kFixedStep);
  EXPECT_FLOAT_EQ(Time::frameStep(), static_cast<float>(Time::kFixedStep));
  EXPECT_EQ(Time::deltaTime(), 0.0f);
  EXPECT_EQ(updates, 6);
  Run(1);
  EXPECT_EQ(drawn.size(), 3u);
}

TEST_F(FrameLoopTest, StatsCountEveryFrameAndTheLongOnesAndSplitUpdateFromDraw) {
  FrameStats::Enable(true);
  FrameLoop::SetStage(FrameLoop::Stage::Render, [] {
    if (Time::frameCount() == 5) std::this_thread::sleep_for(std::chrono::milliseconds(40));
  });
  Run(10);
  const FrameStats::Summary s = FrameStats::Summarise(Time::kFixedStep);
  EXPECT_EQ(s.frames, 9);  // the last frame's time ends with the next frame
  EXPECT_EQ(s.drawn, 10);
  EXPECT_EQ(s.skipped, 0);
  EXPECT_GE(s.overTwoPeriods, 1);
  EXPECT_GE(s.maxMs, 40);
  EXPECT_LE(s.p50Ms, s.p99Ms);
  EXPECT_LE(s.p99Ms, s.maxMs);
  EXPECT_GE(s.drawMs * 10, 40) << "the sleep is drawing time";
  EXPECT_LT(s.updateMs * 10, 40);
  EXPECT_NEAR(s.periodMs, 1000.0 / 60, 1e-9);
  EXPECT_GT(s.startupMs, 0) << "from Enable to the end of the first frame drawn";
  EXPECT_LT(s.startupMs, s.maxMs + 1000);
  // The longest frame is kept with where it fell: its frame, its game time, its split.
  ASSERT_FALSE(s.longest.empty());
  EXPECT_LE(s.longest.size(), size_t(FrameStats::kLongestKept));
  const FrameStats::Frame& worst = s.longest.front();
  EXPECT_EQ(worst.frame, 5);
  EXPECT_NEAR(worst.gameTime, 5 * Time::kFixedStep, 1e-9);
  EXPECT_NEAR(worst.ms, s.maxMs, 0.01);
  EXPECT_GE(worst.drawMs, 40);
  EXPECT_LT(worst.updateMs, 40);
  EXPECT_EQ(worst.sprites, 0);
  EXPECT_EQ(worst.texts, 0);
  for (size_t i = 1; i < s.longest.size(); ++i) EXPECT_LE(s.longest[i].ms, s.longest[i - 1].ms) << "longest first";

  FrameStats::Enable(false);
  Run(3);
  EXPECT_EQ(FrameStats::Summarise(Time::kFixedStep).frames, 0) << "nothing kept while off";
}

}  // namespace
}  // namespace tiles
