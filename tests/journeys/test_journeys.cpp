// Journeys through the whole game from boot, along roads a seed draws (journeys/Explorer.h):
// a few hundred of them in blocks, each checked after every step, and a sample run twice to
// show that a seed gives the same event log, ads and downloads included.
#include <gtest/gtest.h>

#include "journeys/Explorer.h"

namespace tiles::journeys {
namespace {

constexpr int kJourneysPerBlock = 30;

class Journeys : public ::testing::TestWithParam<int> {};

TEST_P(Journeys, HoldEveryInvariantAlongTheirRoads) {
  Explorer explorer;
  for (int i = 0; i < kJourneysPerBlock; ++i) {
    const uint64_t seed = static_cast<uint64_t>(GetParam()) * kJourneysPerBlock + i + 1;
    const JourneyReport report = explorer.Run(seed, JourneySettings{});
    ASSERT_TRUE(report.ok) << report.Describe();
  }
}

INSTANTIATE_TEST_SUITE_P(Blocks, Journeys, ::testing::Range(0, 10),
                         [](const ::testing::TestParamInfo<int>& info) { return "Block" + std::to_string(info.param); });

TEST(JourneyReplay, TheSameSeedGivesTheSameEventLog) {
  Explorer explorer;
  JourneySettings settings;
  settings.checkReplay = true;
  int replayed = 0;
  for (uint64_t seed = 1000; replayed < 6; ++seed) {
    const JourneyReport report = explorer.Run(seed, settings);
    ASSERT_TRUE(report.ok) << report.Describe();
    replayed += report.deterministic;
  }
}

}  // namespace
}  // namespace tiles::journeys
