// The level check: a level is refused with its line when its chart, its song time or its
// song could not make a play that starts, scrolls and ends; every shipped level passes.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "app/PlayLauncher.h"
#include "content/DataManager.h"
#include "gameplay/LevelCheck.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/core/Log.h"
#include "platform/io/Files.h"

namespace tiles {
namespace {

// Drives LevelCheck::Check from both sides. Chart() builds a sound level in memory; the first test
// spoils a copy of it in one way per Case and expects a refusal, the second passes it whole or
// with harmless changes. The last test loads the real catalogue, charts and songs and puts each
// through the same call. Check answers in three places, its return value, the entries and the
// error text, and the tests read them together.
constexpr float kS = 320;  // the play field's node height on the 1280-unit canvas

// 100 tiles, one a node height apart, over a song time of 100 s: one node height a second.
nlohmann::json Chart() {
  nlohmann::json list = nlohmann::json::array();
  // Pairs that begin with a string make nlohmann build an object here, not a nested array. Index i
  // holds startpos i + 1, so l[50] starts at 51 until a case changes it.
  for (int k = 1; k <= 100; ++k) list.push_back({{"typenode", 0}, {"startpos", k}, {"longnode", 1}});
  return {{"ListNote", list}};
}

struct Case {
  const char* what;
  // Edits the ListNote array in place, before the chart is turned into text.
  std::function<void(nlohmann::json& list)> spoil;
  float timesong = 100;
  double song = 104;
  // A piece of the expected error, so a level refused for some other reason still fails its case.
  const char* says;
};

TEST(LevelCheck, LevelsThatCouldNeverPlayThroughAreRefusedWithTheirLine) {
  const Case cases[] = {
      {"a start beyond any float at the real node size", [](auto& l) { l.back()["startpos"] = 3e38; }, 100, 104,
       "beyond the reach"},
      {"a start the real node size scrolls too fast", [](auto& l) { l.back()["startpos"] = 1e30; }, 100, 104,
       "node heights a second"},
      {"entries in reverse order", [](auto& l) { std::reverse(l.begin(), l.end()); }, 100, 104,
       "starts before"},
      {"one entry out of order", [](auto& l) { l[50]["startpos"] = 10; }, 100, 104, "entry 50 starts before entry 49"},
      {"a long tile of negative length", [](auto& l) { l[30]["longnode"] = -2; }, 100, 104,
       "entry 30 is a long tile of negative length"},
      {"a song time of 1e-300", [](auto&) {}, static_cast<float>(1e-300), 104, "outside 1 s to 1 hour"},
      {"a song time of 1e-44", [](auto&) {}, 1e-44f, 104, "outside 1 s to 1 hour"},
      {"a song time of 1e30", [](auto&) {}, 1e30f, 104, "outside 1 s to 1 hour"},
      {"a song time of half a second", [](auto&) {}, 0.5f, 104, "outside 1 s to 1 hour"},
      {"a song time over an hour", [](auto&) {}, 3601, 104, "outside 1 s to 1 hour"},
      {"a long tile of a million node heights", [](auto& l) { l[0]["longnode"] = 1e6; }, 100, 104,
       "runs on"},
      {"long tiles of 1e5 node heights everywhere",
       [](auto& l) {
         // All 100 tiles become long, 1e7 node heights together, where the case above stretches a
         // single tile.
         for (auto& e : l) e["longnode"] = 1e5;
       },
       100, 104, "runs on"},
      {"a song far shorter than its time", [](auto&) {}, 100, 20, "far from"},
      {"a song far longer than its time", [](auto&) {}, 100, 400, "far from"},
      {"no entries", [](auto& l) { l.clear(); }, 100, 104, "no entry"},
  };
  for (const Case& c : cases) {
    nlohmann::json chart = Chart();
    // operator[] returns a reference into chart, so the dump below carries the spoiled list.
    c.spoil(chart["ListNote"]);
    std::vector<InfoDataNode> entries;
    std::string error;
    EXPECT_FALSE(LevelCheck::Check(7, chart.dump(), c.timesong, c.song, kS, entries, error)) << c.what;
    EXPECT_NE(error.find("level 7 is refused"), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    // Most charts here hold many readable tiles, yet a refusal must hand none of them back.
    EXPECT_TRUE(entries.empty()) << c.what;
  }
}

TEST(LevelCheck, SoundLevelsPassWithTheirEntries) {
  std::vector<InfoDataNode> entries;
  std::string error;
  ASSERT_TRUE(LevelCheck::Check(7, Chart().dump(), 100, 104, kS, entries, error)) << error;
  // Stops the test on a wrong count, since back() on an empty vector is undefined.
  ASSERT_EQ(entries.size(), 100u);
  EXPECT_FLOAT_EQ(entries.back().posnode, 100 * kS) << "read at the real node size";
  EXPECT_TRUE(LevelCheck::Check(7, Chart().dump(), 100, -1, kS, entries, error)) << "a song of unknown length";
  nlohmann::json same = Chart();
  // Index 3 started at 4 and now equals index 2. Equal starts pass; only a smaller one, like 10
  // after 50, is out of order.
  same["ListNote"][3]["startpos"] = 3;  // two tiles at one place: a double node's way
  EXPECT_TRUE(LevelCheck::Check(7, same.dump(), 100, 95, kS, entries, error)) << error;
}

TEST(LevelCheck, EveryShippedLevelPasses) {
  Log::SetEcho(false);
  std::string text, error;
  ASSERT_TRUE(Files::ReadTextFile(TILES_BINARY_DIR "/data/levels.json", text));
  std::vector<InfoDataLevel> catalogue;
  ASSERT_TRUE(DataManager::ReadCatalogue(text, catalogue, error)) << error;
  for (const InfoDataLevel& level : catalogue) {
    PlayLauncher::LevelData data;
    // Must stop on failure, because data.song is dereferenced below.
    ASSERT_TRUE(PlayLauncher::LoadLevel(level.idLevel, TILES_BINARY_DIR "/data", TILES_BINARY_DIR "/content", data,
                                        error))
        << error;
    std::vector<InfoDataNode> entries;
    EXPECT_TRUE(LevelCheck::Check(level.idLevel, data.chart, level.timesong, data.song->length(), kS, entries, error))
        << error;
  }
  // Each level's data has gone out of scope by now, so the loop holds no song when the library is
  // emptied.
  AudioLibrary::Clear();
}

}  // namespace
}  // namespace tiles
