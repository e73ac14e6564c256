// A recording made into a level: what is refused (one line naming the file), a shipped song
// imported as a recording and its tiles found on the notes it was composed to, the level it
// gives read as the game reads a level, and an import stepped, cancelled and run in slices.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "gameplay/LevelCheck.h"
#include "content/RecordingImport.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioWriter.h"
#include "support/RecordingTruth.h"
#include "support/TempDir.h"

namespace tiles {
namespace {

constexpr int kRate = 44100;

// A plucked note: a decaying tone with two overtones.
void Pluck(std::vector<float>& mono, double at, double midi, double seconds, float loudness = 0.4f) {
  const double hz = 440 * std::pow(2.0, (midi - 69) / 12);
  const auto first = static_cast<size_t>(at * kRate);
  for (size_t i = 0; i < static_cast<size_t>(seconds * kRate) && first + i < mono.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double wave = std::sin(2 * M_PI * hz * t) + 0.4 * std::sin(4 * M_PI * hz * t) + 0.2 * std::sin(6 * M_PI * hz * t);
    mono[first + i] += static_cast<float>(loudness * wave * std::exp(-3 * t) * std::min(1.0, t * 2000));
  }
}

// `seconds` of a melody at 120 beats a minute: a note on every beat, up and down a scale.
std::vector<float> Melody(double seconds) {
  std::vector<float> mono(static_cast<size_t>(seconds * kRate), 0.0f);
  const int scale[] = {60, 62, 64, 65, 67, 69, 71, 72, 71, 69, 67, 65, 64, 62};
  int k = 0;
  for (double t = 1; t + 0.5 < seconds; t += 0.5, ++k) Pluck(mono, t, scale[k % 14], 0.45);
  return mono;
}

std::string WriteSound(const testing::TempDir& dir, const std::string& name, const std::vector<float>& mono,
                       AudioWriter::Format format = AudioWriter::Format::Wav, int channels = 1) {
  AudioWriter::Options options;
  options.sampleRate = kRate;
  options.channels = channels;
  options.format = format;
  std::vector<float> samples;
  for (float s : mono) samples.insert(samples.end(), static_cast<size_t>(channels), s);
  std::string error;
  const std::string path = dir / name;
  EXPECT_TRUE(AudioWriter::WriteFile(path, samples, options, error)) << error;
  return path;
}

std::string WriteWav(const testing::TempDir& dir, const std::string& name, const std::vector<float>& mono) {
  return WriteSound(dir, name, mono);
}

// The notes of Melody(seconds).
std::vector<double> MelodyNotes(double seconds) {
  std::vector<double> notes;
  for (double t = 1; t + 0.5 < seconds; t += 0.5) notes.push_back(t);
  return notes;
}

RecordingImport Imported(const std::string& path, RecordingImport::Options options = {}) {
  RecordingImport import(path, options);
  import.Run();
  return import;
}

struct Refusal {
  const char* name;
  std::vector<float> (*sound)();
  const char* why;
};

void PrintTo(const Refusal& r, std::ostream* out) { *out << r.name; }

class RefusedRecordings : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedRecordings, AreRefusedWithOneLineNamingTheFile) {
  testing::TempDir dir;
  const std::string path = WriteWav(dir, std::string(GetParam().name) + ".wav", GetParam().sound());
  const RecordingImport import = Imported(path);
  ASSERT_TRUE(import.IsDone());
  ASSERT_TRUE(import.IsRefused());
  EXPECT_EQ(import.refusal().rfind(path + ": ", 0), 0u) << import.refusal();
  EXPECT_NE(import.refusal().find(GetParam().why), std::string::npos) << import.refusal();
  EXPECT_EQ(import.refusal().find('\n'), std::string::npos);
  EXPECT_TRUE(import.result().song.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, RefusedRecordings,
    ::testing::Values(
        Refusal{"silent", [] { return std::vector<float>(40 * kRate, 0.0f); }, "silent"},
        Refusal{"short", [] { return Melody(15); }, "at least 20 s"},
        // 25 s of sound, but the music is 12 s of it: the silence at the ends does not count.
        Refusal{"short_music", [] {
          std::vector<float> mono(25 * kRate, 0.0f);
          const std::vector<float> melody = Melody(12);
          std::copy(melody.begin(), melody.end(), mono.begin() + 6 * kRate);
          return mono;
        }, "at least 20 s"},
        Refusal{"eleven_minutes", [] { return Melody(660); }, "at most 10 minutes"},
        Refusal{"steady_tone", [] {
          std::vector<float> mono(30 * kRate);
          for (size_t i = 0; i < mono.size(); ++i) mono[i] = 0.3f * static_cast<float>(std::sin(2 * M_PI * 220 * i / kRate));
          return mono;
        }, "no rhythm"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordingImport, RefusesAFileThatIsNotSound) {
  testing::TempDir dir;
  testing::WriteFile(dir / "notes.ogg", "these are my notes, not a song\n");
  const RecordingImport import = Imported(dir / "notes.ogg");
  ASSERT_TRUE(import.IsRefused());
  EXPECT_EQ(import.refusal().rfind(dir / "notes.ogg: not a sound file", 0), 0u) << import.refusal();
  EXPECT_EQ(Imported(dir / "gone.flac").refusal(), dir / "gone.flac: no such file");
}

TEST(RecordingImport, RefusesAPartOutsideTheRecording) {
  testing::TempDir dir;
  RecordingImport::Options options;
  options.from = 50;
  options.to = 80;
  const RecordingImport import = Imported(WriteWav(dir, "melody.wav", Melody(40)), options);
  ASSERT_TRUE(import.IsRefused());
  EXPECT_NE(import.refusal().find("not within the recording"), std::string::npos) << import.refusal();
}

// The import's level is one the game plays: the level check passes its chart, song time and
// song, and every tile is on a note of the melody.
TEST(RecordingImport, MakesALevelTheGameReads) {
  testing::TempDir dir;
  const RecordingImport import = Imported(WriteWav(dir, "my_song-01.wav", Melody(40)));
  ASSERT_FALSE(import.IsRefused()) << import.refusal();
  const RecordingImport::Result& level = import.result();
  EXPECT_EQ(level.title, "My song 01");
  EXPECT_EQ(level.singer, "Unknown");
  EXPECT_NEAR(level.tempo, 120, 2);
  std::string error;
  auto song = AudioClip::LoadMemory("song", level.song, error);
  ASSERT_NE(song, nullptr) << error;
  EXPECT_NEAR(song->length(), level.songSeconds, 0.05);
  std::vector<InfoDataNode> entries;
  ASSERT_TRUE(LevelCheck::Check(21, level.chart, level.timesong, song->length(), 320, entries, error)) << error;
  EXPECT_EQ(entries.size(), level.tiles.size());
  const testing::ImportScore score = testing::ScoreImport(MelodyNotes(40), testing::TilesInRecording(level));
  EXPECT_EQ(score.falseTiles, 0);
  EXPECT_LT(score.worst, 0.005);
}

// Applause: claps at random, sixty a second, each a short burst of noise.
std::vector<float> Applause(double seconds, std::mt19937& random) {
  std::vector<float> mono(static_cast<size_t>(seconds * kRate), 0.0f);
  std::uniform_real_distribution<float> noise(-1, 1), at(0, static_cast<float>(seconds));
  for (int clap = 0; clap < static_cast<int>(60 * seconds); ++clap) {
    const auto start = static_cast<size_t>(at(random) * kRate);
    const float loudness = 0.05f + 0.1f * std::fabs(noise(random));
    for (size_t i = 0; i < kRate / 50 && start + i < mono.size(); ++i) {
      mono[start + i] += loudness * noise(random) * std::exp(-static_cast<float>(i) / (kRate / 400.0f));
    }
  }
  return mono;
}

// A live recording: applause before and after the music is no part of the level.
TEST(RecordingImport, LeavesOutTheApplauseAtTheEnds) {
  std::mt19937 random(5);
  std::vector<float> live = Applause(4, random);
  const std::vector<float> melody = Melody(30), after = Applause(8, random);
  live.insert(live.end(), melody.begin(), melody.end());
  live.insert(live.end(), after.begin(), after.end());
  testing::TempDir dir;
  const RecordingImport import = Imported(WriteWav(dir, "live.wav", live));
  ASSERT_FALSE(import.IsRefused()) << import.refusal();
  std::vector<double> notes = MelodyNotes(30);
  for (double& n : notes) n += 4;
  const testing::ImportScore score = testing::ScoreImport(notes, testing::TilesInRecording(import.result()));
  EXPECT_GE(score.found, 0.95);
  EXPECT_EQ(score.falseTiles, 0);
  // The song ends within a second and a half of the melody's last note fading, not 8 s later.
  EXPECT_LT(import.result().end, 4 + 30 + 1.5);
  EXPECT_GT(import.result().start, 3.0);
}

struct Format {
  const char* name;
  AudioWriter::Format format;
  int channels;
};

void PrintTo(const Format& f, std::ostream* out) { *out << f.name; }

class RecordingFormats : public ::testing::TestWithParam<Format> {};

// Every format a player's music comes in is read, and its tiles land on the melody's notes.
TEST_P(RecordingFormats, GiveTilesOnTheNotes) {
  testing::TempDir dir;
  const Format& f = GetParam();
  const std::string path = WriteSound(dir, std::string("melody.") + f.name, Melody(30), f.format, f.channels);
  const RecordingImport import = Imported(path);
  ASSERT_FALSE(import.IsRefused()) << import.refusal();
  const testing::ImportScore score = testing::ScoreImport(MelodyNotes(30), testing::TilesInRecording(import.result()));
  EXPECT_GE(score.found, 0.95);
  EXPECT_EQ(score.falseTiles, 0);
  EXPECT_LT(score.worst, 0.005);
}

INSTANTIATE_TEST_SUITE_P(Recordings, RecordingFormats,
                         ::testing::Values(Format{"wav", AudioWriter::Format::Wav, 2},
                                           Format{"flac", AudioWriter::Format::Flac, 1},
                                           Format{"ogg", AudioWriter::Format::OggVorbis, 2},
                                           Format{"mp3", AudioWriter::Format::Mp3, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A shipped song heard as a recording: nine notes in ten found, few tiles on no note, and every
// matched tile within 5 ms of its note.
TEST(RecordingImport, FindsAShippedSongsNotes) {
  testing::TempDir dir;
  testing::LevelTruth truth;
  ASSERT_TRUE(testing::LoadLevelTruth(7, dir / "song_7.ogg", truth));
  RecordingImport::Options options;
  options.difficulty = RecordingImport::Difficulty::Hard;
  const RecordingImport import = Imported(truth.songPath, options);
  ASSERT_FALSE(import.IsRefused()) << import.refusal();
  const testing::ImportScore score = testing::ScoreImport(truth.notes, testing::TilesInRecording(import.result()));
  EXPECT_GE(score.found, 0.9);
  EXPECT_LE(score.falseTiles, 0.1);
  EXPECT_LT(score.worst, 0.005);
}

TEST(RecordingImport, ReportsRisingProgressAndStopsWhenCancelled) {
  testing::TempDir dir;
  const std::string path = WriteWav(dir, "melody.wav", Melody(60));
  std::vector<double> seen;
  RecordingImport whole(path, {});
  whole.Run([&](double p) { seen.push_back(p); });
  ASSERT_FALSE(whole.IsRefused()) << whole.refusal();
  ASSERT_GT(seen.size(), 4u);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 1.0);

  std::atomic<bool> cancel{false};
  RecordingImport cancelled(path, {});
  cancelled.Run([&](double p) { cancel = p > 0.3; }, &cancel);
  EXPECT_EQ(cancelled.refusal(), path + ": cancelled");
  EXPECT_LT(cancelled.progress(), 1.0);
  EXPECT_TRUE(cancelled.result().song.empty());
}

// Stepped slice by slice (as a web page does between frames), an import makes the same level.
TEST(RecordingImport, StepsToTheSameLevelAsARun) {
  testing::TempDir dir;
  const std::string path = WriteWav(dir, "melody.wav", Melody(30));
  RecordingImport stepped(path, {});
  int steps = 0;
  while (stepped.Step()) ++steps;
  EXPECT_GT(steps, 4);
  const RecordingImport run = Imported(path);
  EXPECT_EQ(stepped.result().chart, run.result().chart);
  EXPECT_EQ(stepped.result().song, run.result().song);
}

}  // namespace
}  // namespace tiles
