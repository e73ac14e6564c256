// A packed level bundle opens in the game's package reader and holds the chart and the song
// under their exact names; the packer refuses a bad chart or a song that is not Ogg.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TempDir.h"
#include "lib/LevelBundle.h"
#include "lib/LevelChart.h"
#include "lib/LevelSource.h"
#include "lib/SongFile.h"
#include "lib/SongSynth.h"
#include "platform/audio/AudioClip.h"
#include "platform/io/ContentPackage.h"

namespace tiles {
namespace {

// Packs a small level into a bundle and checks the result by its bytes, by reading it back, and by
// what is refused. The fixture parses the source below, derives its chart, renders and encodes the
// song, and leaves both as files in a temporary directory. The tests hand those paths to the
// packer, then compare bundles or open them with the package reader. The source has exactly eight
// tiles, the fewest the parser takes, and its chords add up to 4+2+2+2 = 10 beats, which must not
// run past the notes.
const char* kSource =
    "title: Bundle\nsinger: Tester\ntempo: 150\nstatus: none\nstart: edm\nprices: 0 1 2 3\n"
    "play: A\n[A]\nC4 D4 E4 F4 G4:2_ A4:1 B4 C5+E5:2_\nchords: C:4 F:2 G:2 C:2\n";

class LevelBundleTest : public ::testing::Test {
 protected:
  // A failed ASSERT here makes GoogleTest skip the test body, so the tests can rely on both files
  // being there.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(LevelSource::Parse("12-bundle.level", kSource, source_, error)) << error;
    const LevelChart chart = LevelChart::FromSource(source_);
    chartText_ = chart.ToJson();
    testing::WriteFile(dir_ / "level_12", chartText_);
    std::vector<float> song;
    ASSERT_TRUE(SongSynth::Render(source_, chart, TILES_SOUNDFONT, song, error)) << error;
    ASSERT_TRUE(SongFile::Write(dir_ / "song_12.ogg", song, error)) << error;
    // The last entry's startpos is divided by itself, so this is timesong plus the 0.1 s before
    // the scroll: when the last tile starts, not when the song ends.
    songSeconds_ = chart.EntrySongTime(chart.entries.size() - 1, chart.timesong);
  }

  testing::TempDir dir_;
  LevelSource source_;
  std::string chartText_;
  double songSeconds_ = 0;
};

// The same source built twice, song and all, gives the same bundle bytes, so a server can tell a
// changed level from a rebuilt one.
TEST_F(LevelBundleTest, ALevelBuiltTwiceIsTheSameBytes) {
  std::string error;
  std::vector<float> song;
  // Chart, synthesis and encoding are all repeated; an Ogg stream serial number picked at random,
  // for one, would make the bytes differ.
  ASSERT_TRUE(SongSynth::Render(source_, LevelChart::FromSource(source_), TILES_SOUNDFONT, song, error)) << error;
  ASSERT_TRUE(SongFile::Write(dir_ / "again.ogg", song, error)) << error;
  ASSERT_TRUE(LevelBundle::Pack(12, dir_ / "level_12", dir_ / "song_12.ogg", dir_ / "first", error)) << error;
  ASSERT_TRUE(LevelBundle::Pack(12, dir_ / "level_12", dir_ / "again.ogg", dir_ / "second", error)) << error;
  EXPECT_EQ(testing::ReadFile(dir_ / "first"), testing::ReadFile(dir_ / "second"));
}

TEST_F(LevelBundleTest, PackedBundleOpensAndHoldsLevelAndSongByName) {
  std::string error;
  ASSERT_TRUE(LevelBundle::Pack(12, dir_ / "level_12", dir_ / "song_12.ogg", dir_ / "datalevel_12", error))
      << error;
  ContentPackage package;
  ASSERT_TRUE(package.Open(dir_ / "datalevel_12")) << package.error();
  std::string chart;
  std::vector<std::uint8_t> song;
  EXPECT_TRUE(package.LoadText("level_12", chart)) << package.error();
  EXPECT_TRUE(package.LoadAudio("song_12", song)) << package.error();
  EXPECT_FALSE(package.Contains("song_12.ogg"));
  package.Close();
  EXPECT_EQ(chart, chartText_);
  // The vector owns its bytes, so the clip can be decoded although the package is closed.
  auto clip = AudioClip::LoadMemory("song_12", song, error);
  ASSERT_NE(clip, nullptr) << error;
  EXPECT_EQ(clip->channels(), 2);
  // The last tile is held for two beats, so the song has to outlast its start.
  EXPECT_GT(clip->length(), songSeconds_);
}

TEST_F(LevelBundleTest, PackRefusesABadChartABadSongAndABadId) {
  std::string error;
  // The single entry is well formed, which leaves the count as the only reason to refuse.
  testing::WriteFile(dir_ / "level_bad", "{\"ListNote\":[\n{\"typenode\":0,\"startpos\":1,\"longnode\":0}\n]}\n");
  EXPECT_FALSE(LevelBundle::Pack(12, dir_ / "level_bad", dir_ / "song_12.ogg", dir_ / "datalevel_12", error));
  EXPECT_NE(error.find(dir_ / "level_bad" + ":"), std::string::npos) << error;
  EXPECT_NE(error.find("at least 8"), std::string::npos) << error;

  testing::WriteFile(dir_ / "song.wav", "RIFF....WAVE");
  EXPECT_FALSE(LevelBundle::Pack(12, dir_ / "level_12", dir_ / "song.wav", dir_ / "datalevel_12", error));
  EXPECT_NE(error.find("not an Ogg file"), std::string::npos) << error;

  EXPECT_FALSE(LevelBundle::Pack(12, dir_ / "missing", dir_ / "song_12.ogg", dir_ / "datalevel_12", error));
  EXPECT_NE(error.find("missing:0: cannot read"), std::string::npos) << error;

  // The output name still begins with "datalevel", so the loop below would find it too.
  EXPECT_FALSE(LevelBundle::Pack(0, dir_ / "level_12", dir_ / "song_12.ogg", dir_ / "datalevel_0", error));
  // Nothing half-written is left behind by the refusals.
  for (const std::string& name : dir_.Names()) EXPECT_EQ(name.rfind("datalevel", 0), std::string::npos) << name;
}

TEST_F(LevelBundleTest, ARepackReplacesTheBundleWhole) {
  std::string error;
  ASSERT_TRUE(LevelBundle::Pack(12, dir_ / "level_12", dir_ / "song_12.ogg", dir_ / "datalevel_12", error)) << error;
  // JSON allows trailing whitespace, so the chart stays valid while its text differs by one
  // character, enough to tell the new bundle from the old.
  testing::WriteFile(dir_ / "level_12", chartText_ + " ");
  ASSERT_TRUE(LevelBundle::Pack(12, dir_ / "level_12", dir_ / "song_12.ogg", dir_ / "datalevel_12", error)) << error;
  ContentPackage package;
  ASSERT_TRUE(package.Open(dir_ / "datalevel_12")) << package.error();
  std::string chart;
  EXPECT_TRUE(package.LoadText("level_12", chart));
  EXPECT_EQ(chart, chartText_ + " ");
}

}  // namespace
}  // namespace tiles
