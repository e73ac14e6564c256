// The levels the game ships: every source reads, composes to a chart the strict reader takes,
// lasts at least a minute, and together they give the mix the game needs. The catalogue and
// level 1's chart committed in data/ are exactly what the tools make from content/.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "content/DataManager.h"
#include "support/TempDir.h"
#include "lib/LevelCatalogue.h"
#include "lib/LevelChart.h"
#include "lib/LevelSource.h"

namespace tiles {
namespace {

// Each test that needs the shipped levels loads them afresh through ShippedLevels and composes
// their charts with LevelChart::FromSource, so the tests share no state here but this path. They
// rely on the list being in level order: an index stands for id minus one, for a row of the
// committed catalogue, and the front for level 1. The last test works on made-up catalogue entries
// and reads no files.
const std::string kSourceDir = std::string(TILES_SOURCE_DIR) + "/content/levels";

std::vector<LevelSource> ShippedLevels() {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(kSourceDir)) {
    if (entry.path().extension() == ".level") paths.push_back(entry.path().string());
  }
  // Directory iteration has no promised order. File names start with a two-digit number, so text
  // order is level order; without the leading zero, "10-" would sort before "2-".
  std::sort(paths.begin(), paths.end());
  std::vector<LevelSource> levels;
  for (const std::string& path : paths) {
    LevelSource source;
    std::string error;
    // An ASSERT can't be used in a function that returns a value, so a failed load is recorded and
    // its source is still added, which keeps later levels at their own index.
    EXPECT_TRUE(LevelSource::Load(path, source, error)) << error;
    levels.push_back(source);
  }
  return levels;
}

TEST(ShippedLevels, TwentyLevelsNumberedInOrderEachAMinuteOrLongerAndValid) {
  const std::vector<LevelSource> levels = ShippedLevels();
  ASSERT_EQ(levels.size(), 20u);
  for (size_t i = 0; i < levels.size(); ++i) {
    const LevelSource& level = levels[i];
    // Catches a gap that the count misses: with files 01 to 06 and 08 to 21 there are 20 levels,
    // but index 6 expects id 7 and gets 8.
    EXPECT_EQ(level.id, static_cast<int>(i) + 1) << level.path;
    const LevelChart chart = LevelChart::FromSource(level);
    LevelChart read;
    std::string error;
    EXPECT_TRUE(LevelChart::Parse(level.path, chart.ToJson(), read, error)) << error;
    EXPECT_GE(chart.timesong, 60.0f) << level.path;
    EXPECT_GE(chart.entries.size(), LevelChart::kMinEntries) << level.path;
    // Mode prices never fall from one mode to the next.
    EXPECT_TRUE(std::is_sorted(level.prices.begin(), level.prices.end())) << level.path;
  }
}

TEST(ShippedLevels, TheSetMixesTileKindsStylesBadgesAndPrices) {
  int withDouble = 0, withLong = 0, withConvert = 0, edmStarts = 0, fresh = 0, hot = 0, freeFirst = 0;
  for (const LevelSource& level : ShippedLevels()) {
    const LevelChart chart = LevelChart::FromSource(level);
    // Gives a bool, so each sum below grows by at most one per level: it counts levels, not tiles.
    const auto has = [&](auto predicate) { return std::any_of(chart.entries.begin(), chart.entries.end(), predicate); };
    withDouble += has([](const LevelChart::Entry& e) { return e.typenode == LevelChart::kDouble; });
    withLong += has([](const LevelChart::Entry& e) { return LevelChart::IsLong(e); });
    // One entry must be both kinds at once; a short convert tile beside a separate long tile
    // doesn't count.
    withConvert += has([](const LevelChart::Entry& e) { return e.typenode == LevelChart::kConvert && LevelChart::IsLong(e); });
    edmStarts += level.startEdm;
    fresh += level.status == 1;
    hot += level.status == 2;
    freeFirst += level.prices[0] == 0;
  }
  // This and the next check mean every level, so they change together with the level count
  // asserted above.
  EXPECT_EQ(withDouble, 20);
  EXPECT_EQ(withLong, 20);
  EXPECT_GE(withConvert, 3);
  EXPECT_GE(edmStarts, 2);
  EXPECT_LE(edmStarts, 3);
  EXPECT_GE(fresh, 2);
  EXPECT_GE(hot, 2);
  EXPECT_GE(freeFirst, 15);
}

TEST(ShippedLevels, CommittedCatalogueAndBuiltInChartMatchWhatTheToolsMake) {
  const std::vector<LevelSource> levels = ShippedLevels();
  std::vector<LevelCatalogue::Level> entries;
  for (const LevelSource& level : levels) {
    entries.push_back(LevelCatalogue::FromSource(level, LevelChart::FromSource(level)));
  }
  std::string error;
  ASSERT_TRUE(LevelCatalogue::Check(entries, error)) << error;
  const std::string data = std::string(TILES_SOURCE_DIR) + "/data/";
  // Compares the whole text, so the committed file must also have been written with this
  // TILES_CONTENT_VERSION.
  EXPECT_EQ(testing::ReadFile(data + "levels.json"), LevelCatalogue::ToJson(entries, TILES_CONTENT_VERSION))
      << "data/levels.json is stale: rebuild and copy the build's data/levels.json";
  EXPECT_EQ(testing::ReadFile(data + "level_1"), LevelChart::FromSource(levels.front()).ToJson())
      << "data/level_1 is stale: rebuild and copy the build's data/level_1";
}

TEST(ShippedLevels, TheGameReadsTheCatalogueWithTheChartsSongTimes) {
  std::vector<InfoDataLevel> read;
  std::string error;
  ASSERT_TRUE(DataManager::ReadCatalogue(testing::ReadFile(std::string(TILES_SOURCE_DIR) + "/data/levels.json"),
                                         read, error))
      << error;
  const std::vector<LevelSource> levels = ShippedLevels();
  // The loop indexes both lists by the catalogue's size, so a longer catalogue must stop here.
  ASSERT_EQ(read.size(), levels.size());
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].idLevel, levels[i].id);
    EXPECT_EQ(read[i].nameLevel, levels[i].title);
    // Exact equality: the time must survive being written as text and read back without rounding.
    EXPECT_EQ(read[i].timesong, LevelChart::FromSource(levels[i]).timesong) << levels[i].path;
    EXPECT_EQ(read[i].lstPrice, std::vector<int>(levels[i].prices.begin(), levels[i].prices.end()));
  }
}

TEST(LevelCatalogueTest, IdsMustRunFromOneWithoutGaps) {
  std::vector<LevelCatalogue::Level> levels(3);
  for (int i = 0; i < 3; ++i) levels[i] = {i + 1, "Song", "Singer", 60.0f, 0, 0, {0, 1, 2, 3}};
  std::string error;
  EXPECT_TRUE(LevelCatalogue::Check(levels, error)) << error;
  // Ids are now 1, 2, 4; the error counts entries from one, so index 2 is reported as entry 3.
  levels[2].id = 4;
  EXPECT_FALSE(LevelCatalogue::Check(levels, error));
  EXPECT_NE(error.find("catalogue entry 3: id 4"), std::string::npos) << error;
  // Restores the valid id, so that the next refusal can come only from the speed.
  levels[2].id = 3;
  levels[1].speed = 0;
  EXPECT_FALSE(LevelCatalogue::Check(levels, error));
  EXPECT_NE(error.find("catalogue entry 2"), std::string::npos) << error;
}

}  // namespace
}  // namespace tiles
