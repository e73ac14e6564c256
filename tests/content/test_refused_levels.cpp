// Levels the level check refuses, along the road a player takes: the failure notice instead
// of a play that never starts or never ends, one line naming the level and the fault, and
// through --play the end of the run with that line.
#include <gtest/gtest.h>

#include "flow/AssetBundles.h"
#include "gameplay/PlayScreen.h"
#include "platform/scene/TypeRegistry.h"
#include "support/TestNames.h"

namespace tiles::testing {
namespace {

class RefusedLevel : public PlayScreen {
 protected:
  // Level 1 with its built-in chart's text and its catalogue entry changed.
  void PlayLevel1(const std::string& chartFrom, const std::string& chartTo, const std::string& speed = "") {
    chart_ = {"level_1", BuiltInChart()};
    if (!chartFrom.empty()) chart_.text.replace(chart_.text.find(chartFrom), chartFrom.size(), chartTo);
    AssetBundles::instance->Level_1 = &chart_;
    if (!speed.empty()) {
      std::string& catalogue = DataManager::strData;
      const size_t at = catalogue.find("\"speed\":");
      catalogue.replace(at, catalogue.find(',', at) - at, "\"speed\":" + speed);
    }
    Play(1, 1, Autoplayer::Style::Perfect, 30);
  }
  TextAsset chart_;
};

struct RefusedCase {
  const char* name;
  std::string from, to, speed;
  const char* says;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

const RefusedCase kRefused[] = {
    {"ALongTileOfAMillionNodeHeights", "\"longnode\":0}", "\"longnode\":1000000}", "", "runs on"},
    {"AStartAt3e38", "\"startpos\":254", "\"startpos\":3e38", "", "beyond the reach"},
    {"AnEntryGoingBack", "\"startpos\":12,", "\"startpos\":1,", "", "starts before"},
    {"ALongTileOfNegativeLength", "\"longnode\":0}", "\"longnode\":-3}", "", "negative length"},
    {"ASongTimeOf1em300", "", "", "1e-300", "outside 1 s to 1 hour"},
    {"ASongTimeOf1e30", "", "", "1e30", "outside 1 s to 1 hour"},
    {"ASongTimeFarFromTheSongsLength", "", "", "300", "far from"},
};

class RefusedChart : public RefusedLevel, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedChart, ShowsTheFailureNoticeAndEndsTheShortcutRunWithItsLine) {
  const RefusedCase& c = GetParam();
  Log::Clear();
  PlayLevel1(c.from, c.to, c.speed);
  EXPECT_EQ(PlayLauncher::outcome(), PlayLauncher::Outcome::Failed);
  EXPECT_NE(PlayLauncher::failure().find("level 1 is refused"), std::string::npos) << PlayLauncher::failure();
  EXPECT_NE(PlayLauncher::failure().find(c.says), std::string::npos) << PlayLauncher::failure();
  EXPECT_LT(Time::time(), 5) << "refused on its load, not after a wait";
  // The menu's road goes on to the failure notice, whose button leads home.
  for (int frame = 0; frame < 60; ++frame) Frame();
  EXPECT_TRUE(ScreenShown("download_failed"));
  EXPECT_TRUE(Events("judge").empty()) << "nothing of the level was dealt";
}

INSTANTIATE_TEST_SUITE_P(Charts, RefusedChart, ::testing::ValuesIn(kRefused), CaseName());

TEST_F(RefusedLevel, TheShippedLevelStillPlays) {
  PlayLevel1("", "");
  EXPECT_NE(PlayLauncher::outcome(), PlayLauncher::Outcome::Failed) << PlayLauncher::failure();
  EXPECT_FALSE(Events("judge").empty());
}

}  // namespace
}  // namespace tiles::testing
