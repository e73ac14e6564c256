// Every shipped level played whole by the perfect autoplayer, in-process and without drawing:
// level 1 from its built-in chart, the others from their bundles in the build's content dir,
// through the loader --play uses. A level that is not won perfectly has a fault in its chart,
// its tools or the game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameplay/PlayScreen.h"
#include "scoring/OnGameEffect.h"
#include "support/Sanitized.h"

namespace tiles::testing {
namespace {

// The sanitizer build plays a sample, so the program stays quick there too.
std::vector<int> LevelsToPlay() {
  if (kSanitized) return {1, 10, 17, 20};
  std::vector<int> levels;
  for (int level = 1; level <= 20; ++level) levels.push_back(level);
  return levels;
}

struct LevelMode {
  int level;
  int mode;
};

void PrintTo(const LevelMode& m, std::ostream* out) { *out << "level " << m.level << " mode " << m.mode; }

class LevelPlay : public PlayScreen {
 protected:
  // The chart of `level` as the launcher reads it.
  static std::string ChartOf(int level) {
    PlayLauncher::LevelData data;
    std::string error;
    EXPECT_TRUE(PlayLauncher::LoadLevel(level, DataDir(), ContentDir(), data, error)) << error;
    return data.chart;
  }

  // A perfect finite play: won, every node perfect, 3 points each, three stars, no heart lost.
  void ExpectPerfectWin(int level, int mode, Autoplayer::Style style = Autoplayer::Style::Perfect) {
    const int nodes = NodesOf(ChartOf(level));
    ASSERT_GT(nodes, 0) << "level " << level;
    Play(level, mode, style, 300);
    const std::string where = "level " + std::to_string(level) + " mode " + std::to_string(mode);
    ASSERT_EQ(Events("end").size(), 1u) << where << ": " << PlayLauncher::failure();
    EXPECT_EQ(Events("end")[0].value("stars", 0), 3) << where;
    const auto judged = Events("judge");
    EXPECT_EQ(static_cast<int>(judged.size()), nodes) << where;
    for (const auto& j : judged) {
      EXPECT_EQ(j.value("result", ""), "perfect") << where << " at t=" << j.value("t", 0.0) << " lane "
                                                  << j.value("lane", -1) << " d=" << j.value("d", 0.0);
    }
    EXPECT_EQ(Events("end")[0].value("score", -1), 3 * nodes) << where;
    EXPECT_TRUE(Events("heart").empty()) << where;
    EXPECT_TRUE(Events("lost").empty()) << where;
    // The win comes after the whole song has scrolled by, not before.
    const auto won = Events("win");
    ASSERT_EQ(won.size(), 1u) << where;
    const double pitch = mode == 2 ? 1.15 : mode == 3 ? 1.3 : 1.0;
    EXPECT_GT(won.front().value("t", 0.0), DataManager::listLevels[level - 1].timesong / pitch) << where;
  }
};

class EveryLevel : public LevelPlay, public ::testing::WithParamInterface<int> {};

TEST_P(EveryLevel, IsWonPerfectlyInModeOne) { ExpectPerfectWin(GetParam(), 1); }

INSTANTIATE_TEST_SUITE_P(Shipped, EveryLevel, ::testing::ValuesIn(LevelsToPlay()),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

// The lane keys reach a tile only where it meets the tap line: a player of the keys still
// takes every tile of every level at its moment.
class EveryLevelByKeys : public LevelPlay, public ::testing::WithParamInterface<int> {};

TEST_P(EveryLevelByKeys, IsWonPerfectlyInModeOne) { ExpectPerfectWin(GetParam(), 1, Autoplayer::Style::Keys); }

INSTANTIATE_TEST_SUITE_P(Shipped, EveryLevelByKeys, ::testing::ValuesIn(LevelsToPlay()),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

// The faster modes on levels with many long nodes (10) and many double nodes (20).
class FasterMode : public LevelPlay, public ::testing::WithParamInterface<LevelMode> {};

TEST_P(FasterMode, IsWonPerfectly) { ExpectPerfectWin(GetParam().level, GetParam().mode); }

INSTANTIATE_TEST_SUITE_P(LongAndDouble, FasterMode,
                         ::testing::Values(LevelMode{10, 2}, LevelMode{10, 3}, LevelMode{20, 2}, LevelMode{20, 3}),
                         [](const auto& info) {
                           return "Level" + std::to_string(info.param.level) + "Mode" + std::to_string(info.param.mode);
                         });

// Endless mode for a while: nothing lost, every touch perfect, the pitch climbing by 0.02 a leg.
class Endless : public LevelPlay, public ::testing::WithParamInterface<int> {};

TEST_P(Endless, PlaysPerfectlyWhileThePitchRises) {
  const int level = GetParam();
  Play(level, 4, Autoplayer::Style::Perfect, 40);
  EXPECT_EQ(PlayLauncher::outcome(), PlayLauncher::Outcome::Running) << PlayLauncher::failure();
  const auto judged = Events("judge");
  EXPECT_GT(judged.size(), 40u);
  for (const auto& j : judged) EXPECT_EQ(j.value("result", ""), "perfect") << "t=" << j.value("t", 0.0);
  EXPECT_TRUE(Events("heart").empty());
  double last = 0;
  int legs = 0;
  for (const auto& e : Events("pitch")) {
    const double value = e.value("value", 0.0);
    if (value == last) continue;
    EXPECT_NEAR(value, 1.0 + 0.02 * legs, 1e-4);
    last = value;
    ++legs;
  }
  EXPECT_GE(legs, 2);
}

INSTANTIATE_TEST_SUITE_P(LongAndDouble, Endless, ::testing::Values(10, 20),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
}  // namespace tiles::testing
