// compose --from-audio: a recording's level written as a level source, which builds (chart,
// catalogue entry and song) into the level the game's own import makes of the recording, and
// whose `recording:` line is read strictly.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "content/RecordingImport.h"
#include "content/RecordingSong.h"
#include "lib/LevelCatalogue.h"
#include "lib/LevelChart.h"
#include "lib/LevelSource.h"
#include "lib/RecordingSource.h"
#include "platform/audio/AudioWriter.h"
#include "support/RecordingTruth.h"
#include "support/TempDir.h"

namespace tiles {
namespace {

// A shipped song (level 5, with held notes) written out as a recording of its own, imported once
// for the suite.
class RecordingSourceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing::TempDir();
    ASSERT_TRUE(testing::LoadLevelTruth(5, *dir_ / "lullaby.ogg", truth_));
    import_ = new RecordingImport(*dir_ / "lullaby.ogg", {});
    import_->Run();
    ASSERT_FALSE(import_->IsRefused()) << import_->refusal();
    text_ = RecordingSource::ToLevel(import_->result(), "lullaby.ogg");
  }
  static void TearDownTestSuite() {
    delete import_;
    delete dir_;
  }
  void SetUp() override {
    ASSERT_NE(import_, nullptr);
    std::string error;
    ASSERT_TRUE(LevelSource::Parse(*dir_ / "21-lullaby.level", text_, source_, error)) << error << "\n" << text_;
  }

  static inline testing::TempDir* dir_ = nullptr;
  static inline testing::LevelTruth truth_;
  static inline RecordingImport* import_ = nullptr;
  static inline std::string text_;
  LevelSource source_;
};

// The source's chart is the import's, entry by entry, and so is its song time.
TEST_F(RecordingSourceTest, BuildsTheChartTheImportMade) {
  LevelChart imported;
  std::string error;
  ASSERT_TRUE(LevelChart::Parse("imported", import_->result().chart, imported, error)) << error;
  const LevelChart built = LevelChart::FromSource(source_);
  ASSERT_EQ(built.entries.size(), imported.entries.size());
  for (size_t k = 0; k < built.entries.size(); ++k) {
    EXPECT_EQ(built.entries[k].typenode, imported.entries[k].typenode) << "entry " << k;
    EXPECT_NEAR(built.entries[k].startpos, imported.entries[k].startpos, 2e-4) << "entry " << k;
    EXPECT_NEAR(built.entries[k].longnode, imported.entries[k].longnode, 2e-4) << "entry " << k;
  }
  EXPECT_NEAR(built.timesong, import_->result().timesong, 1e-3);
  // The pack tool reads the chart text as strictly as the game.
  LevelChart reread;
  EXPECT_TRUE(LevelChart::Parse("built", built.ToJson(), reread, error)) << error;
  EXPECT_GT(std::count_if(built.entries.begin(), built.entries.end(), [](const auto& e) { return e.longnode > 0; }), 0);
}

// The catalogue takes the source as any other: its title, singer and song time.
TEST_F(RecordingSourceTest, TakesItsPlaceInTheCatalogue) {
  const LevelChart chart = LevelChart::FromSource(source_);
  const LevelCatalogue::Level entry = LevelCatalogue::FromSource(source_, chart);
  EXPECT_EQ(entry.id, 21);
  EXPECT_EQ(entry.name, "Lullaby");
  EXPECT_EQ(entry.singer, "Unknown");
  EXPECT_FLOAT_EQ(entry.speed, chart.timesong);
}

// The song built from the source's `recording:` line is the import's song, byte for byte.
TEST_F(RecordingSourceTest, BuildsTheSongTheImportMade) {
  EXPECT_EQ(source_.recording, "lullaby.ogg");
  RecordingSong::Part part;
  part.from = source_.recordingFrom;
  part.to = source_.recordingTo;
  part.gainDb = source_.recordingGainDb;
  std::vector<uint8_t> song;
  std::string error;
  ASSERT_TRUE(RecordingSong::Make(*dir_ / source_.recording, part, song, error)) << error;
  EXPECT_EQ(song, import_->result().song);
}

struct BadLine {
  const char* name;
  const char* line;
};

void PrintTo(const BadLine& line, std::ostream* out) { *out << line.name; }

class RecordingLines : public ::testing::TestWithParam<BadLine> {};

TEST_P(RecordingLines, AreRefusedWithTheirLine) {
  const std::string text = std::string("title: T\nsinger: S\n") + GetParam().line +
                           "\ntempo: 120\nstatus: none\nstart: classic\nprices: 0 0 0 0\nplay: A\n[A]\n"
                           "C4 D4 E4 F4 G4 A4 B4 C5\n";
  LevelSource source;
  std::string error;
  ASSERT_FALSE(LevelSource::Parse("21-x.level", text, source, error));
  EXPECT_EQ(error.rfind("21-x.level:3: recording", 0), 0u) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Sources, RecordingLines,
    ::testing::Values(BadLine{"NoPart", "recording: song.flac"},
                      BadLine{"EndBeforeStart", "recording: song.flac from 30 to 20 gain 0"},
                      BadLine{"NoGain", "recording: song.flac from 0 to 20"},
                      BadLine{"GainTooHigh", "recording: song.flac from 0 to 20 gain 60"},
                      BadLine{"NotANumber", "recording: song.flac from zero to 20 gain 0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordingLine, NamesAFileWithSpacesInIt) {
  const std::string text = "title: T\nsinger: S\nrecording: my song from the radio.flac from -0.25 to 20.5 gain -3.5\n"
                           "tempo: 120\nstatus: none\nstart: classic\nprices: 0 0 0 0\nplay: A\n[A]\n"
                           "C4 D4 E4 F4 G4 A4 B4 C5\n";
  LevelSource source;
  std::string error;
  ASSERT_TRUE(LevelSource::Parse("21-x.level", text, source, error)) << error;
  EXPECT_EQ(source.recording, "my song from the radio.flac");
  EXPECT_DOUBLE_EQ(source.recordingFrom, -0.25);
  EXPECT_DOUBLE_EQ(source.recordingTo, 20.5);
  EXPECT_DOUBLE_EQ(source.recordingGainDb, -3.5);
}

}  // namespace
}  // namespace tiles
