// The player's own levels on disk: a bundle and an entry of the list for each, ids never given
// twice, a run killed between the two writes leaving no half level, and lists this game did
// not write read without harm.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "content/PlayerLevels.h"
#include "platform/core/Log.h"
#include "platform/io/ContentPackage.h"
#include "platform/io/Files.h"
#include "support/TempDir.h"
#include "support/TestNames.h"

namespace tiles {
namespace {

using testing::TempDir;

class PlayerLevelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    Log::Clear();
    Files::SetPrivateDir(storage.path());
    PlayerLevels::Load();
  }
  void TearDown() override {
    PlayerLevels::Forget();
    Files::SetPrivateDir("");
  }
  static PlayerLevels::Made Tune(const std::string& title) {
    PlayerLevels::Made made;
    made.title = title;
    made.singer = "Me";
    made.timesong = 31.5f;
    made.chart = R"({"ListNote":[]})";
    made.song = {'O', 'g', 'g', 'S'};
    return made;
  }
  int Add(const std::string& title) {
    std::string error;
    const InfoDataLevel* level = PlayerLevels::Add(Tune(title), error);
    EXPECT_NE(level, nullptr) << error;
    return level ? level->idLevel : 0;
  }
  void WriteList(const std::string& text) { std::ofstream(storage / PlayerLevels::kList) << text; }

  TempDir storage;
};

TEST_F(PlayerLevelsTest, ALevelIsABundleAndAnEntryThatTheNextRunReads) {
  const int id = Add("My Song");
  EXPECT_EQ(id, PlayerLevels::kFirstId);
  ContentPackage bundle;
  ASSERT_TRUE(bundle.Open(storage / ("minelevel_" + std::to_string(id))));
  std::string chart;
  std::vector<std::uint8_t> song;
  EXPECT_TRUE(bundle.LoadText("level_" + std::to_string(id), chart));
  EXPECT_TRUE(bundle.LoadAudio("song_" + std::to_string(id), song));
  EXPECT_EQ(song, Tune("").song);

  PlayerLevels::Load();
  const InfoDataLevel* level = PlayerLevels::Find(id);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->nameLevel, "My Song");
  EXPECT_EQ(level->singer, "Me");
  EXPECT_FLOAT_EQ(level->timesong, 31.5f);
  EXPECT_EQ(level->lstPrice, PlayerLevels::Prices());
}

TEST_F(PlayerLevelsTest, IdsAreNeverGivenTwiceAfterARemovalOrARestart) {
  const int first = Add("One"), second = Add("Two");
  EXPECT_EQ(second, first + 1);
  ASSERT_TRUE(PlayerLevels::Remove(second));
  EXPECT_FALSE(Files::Exists(PlayerLevels::FileName(second)));
  EXPECT_FALSE(PlayerLevels::Remove(second));
  PlayerLevels::Load();
  EXPECT_EQ(PlayerLevels::List().size(), 1u);
  EXPECT_EQ(Add("Three"), second + 1);
}

// The bundle is written, then the list: a run that died between them left a bundle no list
// names; it is not listed, and its id is not given again.
TEST_F(PlayerLevelsTest, ABundleWithoutItsEntryIsNotListedAndKeepsItsId) {
  std::ofstream(storage / PlayerLevels::FileName(PlayerLevels::kFirstId)) << "bundle";
  PlayerLevels::Load();
  EXPECT_TRUE(PlayerLevels::List().empty());
  EXPECT_EQ(Add("After"), PlayerLevels::kFirstId + 1);
}

struct BadList {
  const char* name;
  const char* text;
  size_t kept;
};

void PrintTo(const BadList& list, std::ostream* out) { *out << list.name; }

class UnreadList : public PlayerLevelsTest, public ::testing::WithParamInterface<BadList> {};

// A list this game did not write is read as far as it can be, said in the log, and left as it
// is for the player (nothing is overwritten before a level is added).
TEST_P(UnreadList, IsReadWithoutHarm) {
  WriteList(GetParam().text);
  PlayerLevels::Load();
  EXPECT_EQ(PlayerLevels::List().size(), GetParam().kept);
  EXPECT_TRUE(Log::Contains(PlayerLevels::kList));
  std::ifstream in(storage / PlayerLevels::kList);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), GetParam().text);
}

const BadList kBadLists[] = {
    {"NotJson", "{\"Level\": [", 0},
    {"NoList", "{\"next\": 5}", 0},
    {"ACatalogueId", R"({"Level":[{"id":3,"name":"x","speed":10}]})", 0},
    {"NoSongTime", R"({"Level":[{"id":1000001,"name":"x"}]})", 0},
    {"OneGoodOneTwice",
     R"({"Level":[{"id":1000001,"name":"x","speed":10},{"id":1000001,"name":"y","speed":10}]})", 1},
};

INSTANTIATE_TEST_SUITE_P(Lists, UnreadList, ::testing::ValuesIn(kBadLists), testing::CaseName());

TEST_F(PlayerLevelsTest, WithoutStorageNothingIsSavedAndTheReasonIsGiven) {
  Files::SetPrivateDir(storage / "file");
  std::ofstream(storage / "file") << "not a dir";
  std::string error;
  EXPECT_EQ(PlayerLevels::Add(Tune("x"), error), nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(PlayerLevels::List().empty());
}

}  // namespace
}  // namespace tiles
