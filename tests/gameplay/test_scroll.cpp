// Scrolling: the start tap, the scroll in step with the chart, the run-out, the win count
// for full and short charts, the pitch of each mode and the endless passes.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "FieldWorld.h"
#include "support/TestNames.h"

namespace tiles::testing {
namespace {

class Scroll : public FieldWorld {
 protected:
  // Sets the level up and starts it with hearts to spare, so the untouched nodes only pass.
  void Play(const std::vector<Entry>& entries, int mode) {
    StartLevel(entries, mode);
    field->_iHeart = 1 << 20;
    field->ButtonStart_Click();
  }
  bool Won() const { return Events("win") > 0; }
};

TEST_F(Scroll, ModeTwoSpeedExample) {
  uiHeight = 1920;
  timesong = 120;
  TearDown();
  Build();
  StartLevel({{0, 1, 0}, {0, 100, 0}, {0, 300, 0}}, 2);
  EXPECT_FLOAT_EQ(field->_pitch, 1.15f);
  EXPECT_NEAR(field->_ThoiGian, 104.35, 0.01);
  EXPECT_NEAR(field->_speedLevel, 1380, 0.5);
  EXPECT_EQ(field->_speedNode, field->_speedLevel);
  EXPECT_NEAR(field->timeMoveBtnStart, 3 * 480 / 1380.0, 1e-3);
}

TEST_F(Scroll, EntriesReachTheTapLineInStepWithTheSongAndRunOut) {
  Play(PlainEntries(8), 1);  // startpos 1..8 over 12 s
  const float speed = field->_speedLevel;
  EXPECT_NEAR(speed, 8 * 320 / 12.0, 1e-3);
  EXPECT_FLOAT_EQ(field->_timeEnd, 4 * 320 / speed);
  EXPECT_FLOAT_EQ(field->_PosEnd, field->_posSongDone - 4 * 320);
  // Entry 3 (startpos 4) arrives 12 x 4 / 8 = 6 s after the 0.5 s lead-in: its lower edge
  // half a node below the tap line.
  Seconds(0.5 + 6.0);
  EXPECT_NEAR(Main(3)->LowerEdge(), field->_posLineTap - 160, speed * kFrame * 1.01);
  EXPECT_EQ(field->_speedNode, speed);
  // The last node leaves during the run-out, which stops 4S below the last entry's arrival.
  ASSERT_TRUE(RunUntil([&] { return Won(); }, 20));
  Seconds(1.5);
  EXPECT_FLOAT_EQ(FieldY(), field->_PosEnd);
}

TEST_F(Scroll, TheStartTapSendsTheButtonsAway) {
  StartLevel(PlainEntries(8));
  EXPECT_TRUE(field->ButtonADSLive->gameObject()->activeSelf());
  field->ButtonStart_Click();
  EXPECT_TRUE(field->isGameRuning);
  EXPECT_FALSE(field->ButtonStart->interactable);
  EXPECT_FALSE(field->ButtonADSLive->gameObject()->activeSelf());
  Seconds(field->timeMoveBtnStart + 0.05);
  EXPECT_FALSE(field->ButtonStart->gameObject()->activeSelf());
  // The field waits out the lead-in before it moves.
  EXPECT_LT(FieldY(), field->_yDownSpawn);
}

// A finite song is won once every main node dealt has left after the chart ran out.
class ScrollEntries : public Scroll, public ::testing::WithParamInterface<int> {};

TEST_P(ScrollEntries, WinCountsEveryDealtMainNode) {
  const int count = GetParam();
  Play(PlainEntries(count), 1);
  const int dealt = std::min(count, 8);
  ASSERT_TRUE(RunUntil([&] { return Won(); }, 30)) << count << " entries";
  EXPECT_EQ(Events("win"), 1);
  EXPECT_EQ(field->_idNodeShowed, count + dealt);
  EXPECT_FALSE(field->gameObject()->activeSelf());
  for (int k = 0; k < 8; ++k) EXPECT_FALSE(Shown(Main(k))) << k;
}

INSTANTIATE_TEST_SUITE_P(Counts, ScrollEntries, ::testing::Values(8, 3, 20),
                         [](const auto& info) { return "Entries" + std::to_string(info.param); });

TEST_F(Scroll, TheWinWaitsForTheLastNodeToLeave) {
  Play(PlainEntries(3), 1);
  ASSERT_TRUE(RunUntil([&] { return field->_idNodeShowed == 5; }, 30));
  EXPECT_FALSE(Won());
  EXPECT_TRUE(Shown(Main(2)));
  ASSERT_TRUE(RunUntil([&] { return Won(); }, 5));
}

// The run-out carries the highest reach of the chart past the bottom line, also when a long
// node ends above the last entry or the entries are out of order.
struct RunOutCase {
  const char* name;
  std::vector<Entry> chart;
};

void PrintTo(const RunOutCase& c, std::ostream* out) { *out << c.name; }

class ScrollRunOut : public Scroll, public ::testing::WithParamInterface<RunOutCase> {};

TEST_P(ScrollRunOut, RunOutCarriesEveryNodeOut) {
  Play(GetParam().chart, 1);
  EXPECT_TRUE(RunUntil([&] { return Won(); }, 120));
}

INSTANTIATE_TEST_SUITE_P(
    Charts, ScrollRunOut,
    ::testing::Values(RunOutCase{"ALongNodeEndsAboveTheLastEntry", {{0, 1, 0}, {0, 2, 0}, {0, 3, 8}, {0, 5, 0}}},
                      RunOutCase{"TheEntriesAreOutOfOrder", {{0, 4, 0}, {0, 1, 0}, {0, 6, 2}, {0, 2, 0}}}),
    CaseName());

// An unknown mode (the menu never offers one, the command line may) plays once at pitch 1,
// saying so in one line.
class ScrollOtherMode : public Scroll, public ::testing::WithParamInterface<int> {};

TEST_P(ScrollOtherMode, OtherModeIdsPlayFiniteAtPitchOne) {
  const int mode = GetParam();
  Log::Clear();
  Play(PlainEntries(8), mode);
  EXPECT_EQ(field->_pitch, 1.0f);
  EXPECT_TRUE(Log::Contains("mode " + std::to_string(mode) + " is not one of modes 1 to 4"));
  EXPECT_TRUE(RunUntil([&] { return Won(); }, 30));
}

INSTANTIATE_TEST_SUITE_P(Modes, ScrollOtherMode, ::testing::Values(0, 5),
                         [](const auto& info) { return "Mode" + std::to_string(info.param); });

// Endless with six legs a pass: 1.00 then 1.02..1.10, 1.12..1.22, 1.24..1.34.
TEST_F(Scroll, EndlessPitchLadder) {
  timesong = 6;
  TearDown();
  Build();
  Play(PlainEntries(8), 4);
  std::vector<float> pitches{field->_pitch};
  RunUntil(
      [&] {
        if (field->_pitch != pitches.back()) pitches.push_back(field->_pitch);
        EXPECT_FLOAT_EQ(field->_speedNode, field->_speedLevel * field->_pitch);
        return pitches.size() == 18 && field->_countEL > 6;
      },
      60);
  ASSERT_EQ(pitches.size(), 18u);
  for (size_t i = 0; i < pitches.size(); ++i) EXPECT_NEAR(pitches[i], 1.0 + 0.02 * i, 1e-4) << "leg " << i;
  EXPECT_TRUE(field->gameObject()->activeSelf());
  EXPECT_EQ(Events("win"), 0);
}

TEST_F(Scroll, EndlessRestartDealsOnlyTheEntriesThereAre) {
  timesong = 3;
  TearDown();
  Build();
  Play(PlainEntries(3), 4);
  ASSERT_TRUE(RunUntil([&] { return field->_countEL > 6; }, 20));
  const float runOutEnd = field->_PosEnd;
  ASSERT_TRUE(RunUntil([&] { return field->_countEL == 1; }, 20));  // the pass ended
  EXPECT_NEAR(FieldY(), field->_yDownSpawn, 1e-3);
  EXPECT_LT(runOutEnd, field->_yDownSpawn);
  Seconds(1.6);
  EXPECT_EQ(field->_idNodeShowed, 3);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(Shown(Main(k)), k < 3) << k;
  EXPECT_EQ(Main(2)->transform()->LocalPosition().y, 3 * S());
  EXPECT_GT(field->_pitch, 1.10f);
}

}  // namespace
}  // namespace tiles::testing
