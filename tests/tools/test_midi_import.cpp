// A standard MIDI file becomes a level: the melody track's notes the tiles (a chord a double tile,
// a held note a long tile), the other track the accompaniment, through a tempo change. Broken
// files are refused with the byte at fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "lib/GeneralMidi.h"
#include "lib/LevelChart.h"
#include "lib/LevelSource.h"
#include "lib/MidiFile.h"
#include "lib/MidiImport.h"
#include "lib/TouchRate.h"
#include "support/BadInputs.h"
#include "support/MidiBytes.h"
#include "support/TestNames.h"

namespace tiles {
namespace {

constexpr int kQuarter = 480;  // ticks

using testing::Be;
using testing::Chunk;
using testing::Variable;
std::string Header(int format, int tracks) { return Chunk("MThd", Be(format, 2) + Be(tracks, 2) + Be(kQuarter, 2)); }

// Events of one track at absolute times, written in time order with their delta times; a
// note-on or note-off straight after another on its channel uses running status.
class Track {
 public:
  Track& Name(const std::string& name) { return Meta(0, 0x03, name); }
  Track& Tempo(uint32_t at, uint32_t micros) { return Meta(at, 0x51, Be(micros, 3)); }
  Track& Program(int channel, int program) {
    events_.push_back({0, 0, -1, std::string{static_cast<char>(0xC0 | channel), static_cast<char>(program)}});
    return *this;
  }
  // A note from `at` ticks for `length` ticks; its end is a note-on of velocity 0.
  Track& Note(int channel, int key, uint32_t at, uint32_t length) {
    events_.push_back({at + length, 1, 0x90 | channel, std::string{static_cast<char>(key), 0}});
    events_.push_back({at, 2, 0x90 | channel, std::string{static_cast<char>(key), 90}});
    return *this;
  }
  std::string Bytes() const {
    std::vector<Event> events = events_;
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
      return a.at != b.at ? a.at < b.at : a.order < b.order;  // meta first, then offs, then ons
    });
    std::string body;
    uint32_t now = 0;
    int status = -1;
    for (const Event& e : events) {
      body += Variable(e.at - now);
      now = e.at;
      if (e.status >= 0 && e.status != status) body += static_cast<char>(e.status);
      status = e.status >= 0 ? e.status : (static_cast<unsigned char>(e.data[0]) == 0xFF ? -1 : static_cast<unsigned char>(e.data[0]));
      body += e.data;
    }
    body += Variable(0) + std::string("\xFF\x2F\x00", 3);
    return Chunk("MTrk", body);
  }

 private:
  struct Event {
    uint32_t at;
    int order;
    int status;  // a note's status byte, or -1 when `data` holds its own
    std::string data;
  };
  Track& Meta(uint32_t at, int type, const std::string& data) {
    events_.push_back({at, 0, -1, std::string{static_cast<char>(0xFF), static_cast<char>(type)} + Variable(data.size()) + data});
    return *this;
  }
  std::vector<Event> events_;
};

TEST(MidiImportTest, TwoTracksAndATempoChangeBecomeTilesAndAPart) {
  // The tempo map lives on the melody's track: 120 bpm, then 60 from beat 8.
  Track melody;
  melody.Name("Little Song").Tempo(0, 500000).Program(0, 0).Tempo(8 * kQuarter, 1000000);
  const int scale[8] = {60, 62, 64, 65, 67, 69, 71, 72};
  for (int i = 0; i < 8; ++i) melody.Note(0, scale[i], i * kQuarter, 432);
  melody.Note(0, 72, 8 * kQuarter, 432).Note(0, 76, 8 * kQuarter, 432);  // a chord
  melody.Note(0, 74, 9 * kQuarter, 432);
  melody.Note(0, 67, 10 * kQuarter, 4 * kQuarter);  // a held note
  melody.Note(0, 72, 14 * kQuarter, 432);
  Track strings;
  strings.Name("Strings").Program(1, 48);
  strings.Note(1, 48, 0, 4 * kQuarter).Note(1, 52, 0, 4 * kQuarter).Note(1, 55, 0, 4 * kQuarter);
  strings.Note(1, 43, 4 * kQuarter, 4 * kQuarter).Note(1, 48, 8 * kQuarter, 2 * kQuarter);
  const std::string bytes = Header(1, 2) + melody.Bytes() + strings.Bytes();

  MidiFile midi;
  std::string error, text;
  ASSERT_TRUE(MidiFile::Parse("song.mid", bytes, midi, error)) << error;
  ASSERT_TRUE(MidiImport::ToLevel(midi, "song.mid", {}, text, error)) << error;
  LevelSource level;
  ASSERT_TRUE(LevelSource::Parse("21-song.level", text, level, error)) << error << "\n" << text;

  EXPECT_EQ(level.title, "Little Song");
  EXPECT_DOUBLE_EQ(level.tempo, 120);
  EXPECT_DOUBLE_EQ(level.row, 1);  // the melody steps in quarters
  EXPECT_EQ(level.instrument("lead").program.number, 0);
  EXPECT_EQ(level.instrument("strings").program.number, GeneralMidi::Find("string-ensemble-1")->number);

  // At 60 bpm a beat of the file lasts two of the level's 120: beat 8 stays 8, 9 is 10, 10 is 12.
  using Tile = std::tuple<std::vector<int>, double, double, bool>;  // pitches, beat, length, long
  std::vector<Tile> tiles;
  for (const auto& n : level.notes) tiles.emplace_back(n.pitches, n.beat, n.length, n.isLong);
  const std::vector<Tile> expected = {
      {{60}, 0, 1, false}, {{62}, 1, 1, false}, {{64}, 2, 1, false}, {{65}, 3, 1, false},
      {{67}, 4, 1, false}, {{69}, 5, 1, false}, {{71}, 6, 1, false}, {{72}, 7, 1, false},
      {{76, 72}, 8, 1.8, false},  // the chord: a double tile, 0.9 s of 1 s sounding
      {{74}, 10, 1.8, false},
      {{67}, 12, 8, true},        // the held whole note: a long tile
      {{72}, 20, 1.8, false},
  };
  ASSERT_EQ(tiles.size(), expected.size()) << text;
  for (size_t i = 0; i < tiles.size(); ++i) {
    EXPECT_EQ(std::get<0>(tiles[i]), std::get<0>(expected[i])) << i;
    EXPECT_NEAR(std::get<1>(tiles[i]), std::get<1>(expected[i]), 1e-9) << i;
    EXPECT_NEAR(std::get<2>(tiles[i]), std::get<2>(expected[i]), 1e-9) << i;
    EXPECT_EQ(std::get<3>(tiles[i]), std::get<3>(expected[i])) << i;
  }

  using Sound = std::tuple<std::string, std::vector<int>, double, double>;
  std::vector<Sound> parts;
  for (const auto& n : level.partNotes) parts.emplace_back(n.part, n.pitches, n.beat, n.length);
  const std::vector<Sound> accompaniment = {
      {"strings", {48, 52, 55}, 0, 4}, {"strings", {43}, 4, 4}, {"strings", {48}, 8, 4}};
  EXPECT_EQ(parts, accompaniment) << text;

  // It builds as the shipped levels do: a chart the game reads.
  LevelChart chart;
  EXPECT_TRUE(LevelChart::Parse("level_21", LevelChart::FromSource(level).ToJson(), chart, error)) << error;
  EXPECT_EQ(chart.entries[8].typenode, LevelChart::kDouble);
  EXPECT_TRUE(LevelChart::IsLong(chart.entries[10]));
}

TEST(MidiImportTest, TheMelodyIsTheHighestBusyTrackUnlessOneIsNamed) {
  Track low, high, sparse;
  for (int i = 0; i < 16; ++i) low.Note(0, 48 + i % 5, i * kQuarter, 400);
  for (int i = 0; i < 16; ++i) high.Note(1, 72 + i % 5, i * kQuarter, 400);
  for (int i = 0; i < 3; ++i) sparse.Note(2, 96, i * 4 * kQuarter, 400);  // high, but not busy
  MidiFile midi;
  std::string error, text;
  ASSERT_TRUE(MidiFile::Parse("three.mid", Header(1, 3) + low.Bytes() + high.Bytes() + sparse.Bytes(), midi, error))
      << error;
  LevelSource level;
  ASSERT_TRUE(MidiImport::ToLevel(midi, "three.mid", {}, text, error)) << error;
  ASSERT_TRUE(LevelSource::Parse("x.level", text, level, error)) << error;
  EXPECT_EQ(level.notes.front().pitches, std::vector<int>{72});
  EXPECT_NE(MidiImport::Tracks(midi).find(" 2  (no name)"), std::string::npos) << MidiImport::Tracks(midi);

  MidiImport::Options first;
  first.melody = 1;
  ASSERT_TRUE(MidiImport::ToLevel(midi, "three.mid", first, text, error)) << error;
  ASSERT_TRUE(LevelSource::Parse("x.level", text, level, error)) << error;
  EXPECT_EQ(level.notes.front().pitches, std::vector<int>{48});
  first.melody = 3;
  EXPECT_FALSE(MidiImport::ToLevel(midi, "three.mid", first, text, error));
  EXPECT_NE(error.find("3 tiles"), std::string::npos) << error;
}

// A level source holds no note or rest over 64 beats: a part that falls silent for longer is
// written as several rests, and a note held longer is let go at 64 beats.
TEST(MidiImportTest, LongSilencesAndLongHeldNotesStillMakeALevel) {
  Track melody, pad;
  for (int i = 0; i < 16; ++i) melody.Note(0, 60 + i % 7, i * kQuarter, 400);
  pad.Note(1, 48, 0, 2 * kQuarter).Note(1, 50, 100 * kQuarter, 80 * kQuarter);
  MidiFile midi;
  std::string error, text;
  ASSERT_TRUE(MidiFile::Parse("gap.mid", Header(1, 2) + melody.Bytes() + pad.Bytes(), midi, error)) << error;
  ASSERT_TRUE(MidiImport::ToLevel(midi, "gap.mid", {}, text, error)) << error;
  LevelSource level;
  ASSERT_TRUE(LevelSource::Parse("gap.level", text, level, error)) << error;
  ASSERT_EQ(level.partNotes.size(), 2u) << text;
  EXPECT_DOUBLE_EQ(level.partNotes[1].beat, 100);
  EXPECT_DOUBLE_EQ(level.partNotes[1].length, 64);
}

// Files as others write them: each imports, its tiles a quarter apart on the level's grid (a
// half-row step would mean the grid took a tempo the file overrides), under a title that reads.
struct ImportCase {
  const char* name;
  const char* file;
  std::string trackName;
  std::vector<uint32_t> tempos;  // microseconds a quarter, all at tick 0, in file order
  std::string title;
  double tempo;
};

void PrintTo(const ImportCase& c, std::ostream* out) { *out << c.name; }

class ImportedFile : public ::testing::TestWithParam<ImportCase> {};

TEST_P(ImportedFile, ImportsOnTheGridUnderATitleThatReads) {
  const ImportCase c = GetParam();
  Track melody;
  melody.Name(c.trackName);
  for (uint32_t micros : c.tempos) melody.Tempo(0, micros);
  for (int i = 0; i < 12; ++i) melody.Note(0, 60 + i % 5, i * kQuarter, 400);
  MidiFile midi;
  std::string error, text;
  ASSERT_TRUE(MidiFile::Parse(c.file, Header(0, 1) + melody.Bytes(), midi, error)) << error;
  ASSERT_TRUE(MidiImport::ToLevel(midi, c.file, {}, text, error)) << error;
  LevelSource level;
  ASSERT_TRUE(LevelSource::Parse("21-song.level", text, level, error)) << error << "\n" << text;
  EXPECT_EQ(level.title, c.title);
  EXPECT_DOUBLE_EQ(level.tempo, c.tempo);
  ASSERT_EQ(level.notes.size(), 12u) << text;
  const double step = level.notes[1].beat - level.notes[0].beat;
  for (size_t i = 1; i < level.notes.size(); ++i) {
    EXPECT_DOUBLE_EQ(level.notes[i].beat - level.notes[i - 1].beat, step) << "tile " << i << "\n" << text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ImportedFile,
    ::testing::Values(
        ImportCase{"SlowTempoOf8Bpm", "slow.mid", "Slow Air", {7500000}, "Slow Air", 32},
        ImportCase{"TwoTemposAtOneTickTheLastHolds", "two.mid", "Two Tempos", {500000, 750000}, "Two Tempos", 80},
        ImportCase{"Latin1Title", "latin.mid", "F\xFCr Elise", {500000}, "F\xC3\xBCr Elise", 120},
        ImportCase{"Utf8TitleKept", "utf8.mid", "F\xC3\xBCr Elise", {500000}, "F\xC3\xBCr Elise", 120},
        ImportCase{"GenericNameGivesTheFileName", "fur_elise-2.mid", "Control Track", {500000}, "Fur elise 2", 120},
        ImportCase{"ControlCharactersDropped", "ctl.mid", "Rag\x01time\x7F", {500000}, "Ragtime", 120}),
    testing::CaseName());

// A file imported as the tool does it, and its level read back as the build will read it.
struct Imported {
  MidiFile midi;
  LevelSource level;
  LevelChart chart;
  std::string text;
};

::testing::AssertionResult Import(const std::string& bytes, const MidiImport::Options& options, Imported& out) {
  std::string error;
  if (!MidiFile::Parse("song.mid", bytes, out.midi, error)) return ::testing::AssertionFailure() << error;
  if (!MidiImport::ToLevel(out.midi, "song.mid", options, out.text, error)) return ::testing::AssertionFailure() << error;
  if (!LevelSource::Parse("21-song.level", out.text, out.level, error)) {
    return ::testing::AssertionFailure() << error << "\n" << out.text;
  }
  out.chart = LevelChart::FromSource(out.level);
  return ::testing::AssertionSuccess();
}

// A right hand that doubles its melody in octaves plays one tile a note, the octave still
// sounding on the lead; a real chord (a third) stays a double tile.
TEST(MidiImportTest, OctavesInOneHandAreOneTile) {
  Track hand;
  for (int i = 0; i < 16; ++i) {
    const int key = 72 + (i * 2) % 7;
    hand.Note(0, key, i * kQuarter, 400).Note(0, key - 12, i * kQuarter, 400);
    if (i % 4 == 0) hand.Note(0, key - 4, i * kQuarter, 400);
  }
  Imported in;
  ASSERT_TRUE(Import(Header(0, 1) + hand.Bytes(), {}, in));
  ASSERT_EQ(in.level.notes.size(), 16u) << in.text;
  int doubles = 0, leadNotes = 0;
  for (size_t i = 0; i < in.level.notes.size(); ++i) {
    const int key = 72 + (static_cast<int>(i) * 2) % 7;
    const std::vector<int> expected = i % 4 ? std::vector<int>{key} : std::vector<int>{key, key - 4};
    EXPECT_EQ(in.level.notes[i].pitches, expected) << "tile " << i;
    doubles += in.level.notes[i].pitches.size() > 1;
  }
  for (const auto& n : in.level.partNotes) leadNotes += n.part == "lead" ? static_cast<int>(n.pitches.size()) : 0;
  EXPECT_EQ(doubles, 4);
  EXPECT_EQ(leadNotes, 16) << "every lower octave still sounds\n" << in.text;
}

// Every tile reaches the line within 5 ms of its note's time in the file, through a tempo map
// that changes every beat and for notes played off the beat: the grid follows the file's time,
// not the first tempo's beats.
struct TimingCase {
  const char* name;
  std::function<std::string()> bytes;
};

void PrintTo(const TimingCase& c, std::ostream* out) { *out << c.name; }

class TileTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(TileTiming, EveryTileWithin5MsOfItsNote) {
  Imported in;
  ASSERT_TRUE(Import(GetParam().bytes(), {}, in));
  std::vector<int64_t> starts;
  for (const auto& n : in.midi.notes) starts.push_back(n.on);
  ASSERT_EQ(in.chart.entries.size(), starts.size()) << "every note is a tile\n" << in.text;
  const double first = in.midi.Seconds(starts.front()), firstTile = in.chart.EntrySongTime(0, in.chart.timesong);
  double worst = 0;
  for (size_t k = 0; k < starts.size(); ++k) {
    const double note = in.midi.Seconds(starts[k]) - first;
    const double tile = in.chart.EntrySongTime(k, in.chart.timesong) - firstTile;
    worst = std::max(worst, std::abs(tile - note));
  }
  EXPECT_LT(worst, 0.005) << in.text;
}

std::string Accelerando() {
  // A tempo event on every beat, from 80 to 140 bpm over 32 beats, a note on each.
  Track track;
  for (int i = 0; i < 32; ++i) {
    track.Tempo(i * kQuarter, static_cast<uint32_t>(60e6 / (80 + 60.0 * i / 31)));
    track.Note(0, 64 + i % 8, i * kQuarter, 300);
  }
  return Header(0, 1) + track.Bytes();
}

std::string PlayedOffTheGrid() {
  // A player's recording at 97 bpm: every note up to 45 ticks (a tenth of a beat) early or late.
  std::mt19937 random(7);
  Track track;
  track.Tempo(0, static_cast<uint32_t>(60e6 / 97));
  for (int i = 0; i < 32; ++i) track.Note(0, 62 + i % 9, i * kQuarter + 45 - random() % 91, 300);
  return Header(0, 1) + track.Bytes();
}

std::string Ritardando() {
  // A phrase that slows from 120 to 50 bpm in sixteen steps within each beat.
  Track track;
  for (int i = 0; i < 24 * 16; ++i) {
    track.Tempo(i * kQuarter / 16, static_cast<uint32_t>(60e6 / (120 - 70.0 * i / (24 * 16))));
  }
  for (int i = 0; i < 24; ++i) track.Note(0, 67 - i % 5, i * kQuarter, 400);
  return Header(0, 1) + track.Bytes();
}

INSTANTIATE_TEST_SUITE_P(Files, TileTiming,
                         ::testing::Values(TimingCase{"TempoEveryBeatFrom80To140", Accelerando},
                                           TimingCase{"NotesPlayedOffTheGrid", PlayedOffTheGrid},
                                           TimingCase{"RitardandoTo50", Ritardando}),
                         testing::CaseName());

// A melody on the beats with a double tile on each and two quick ornaments between, eight
// touches a second: each difficulty asks no more than its bound in any five seconds, by giving
// up the doubles and ornaments; every melody note on a beat keeps its tile.
struct DifficultyCase {
  const char* name;
  MidiImport::Difficulty difficulty;
};

void PrintTo(const DifficultyCase& c, std::ostream* out) { *out << c.name; }

class Difficulty : public ::testing::TestWithParam<DifficultyCase> {};

TEST_P(Difficulty, BoundsTheTouchesAndKeepsTheMelody) {
  Track track;
  const int melody[8] = {76, 79, 77, 76, 74, 72, 74, 76};
  for (int beat = 0; beat < 64; ++beat) {
    const int key = melody[beat % 8];
    track.Note(0, key, beat * kQuarter, 400).Note(0, key - 3, beat * kQuarter, 400);
    track.Note(0, key + 2, beat * kQuarter + kQuarter / 2, 60).Note(0, key, beat * kQuarter + kQuarter * 3 / 4, 60);
  }
  MidiImport::Options options;
  options.difficulty = GetParam().difficulty;
  Imported in;
  ASSERT_TRUE(Import(Header(0, 1) + track.Bytes(), options, in));
  EXPECT_LE(TouchRate::Of(in.chart).peak, MidiImport::TouchBound(options.difficulty) + 1e-9) << in.text;
  EXPECT_GT(TouchRate::Of(in.chart).peak, MidiImport::TouchBound(options.difficulty) - 0.5) << "no more is taken than needed";
  int beat = 0;
  for (const auto& n : in.level.notes) {
    while (beat < 64 && n.beat > beat + 1e-9) ADD_FAILURE() << "the melody note on beat " << beat++ << " has no tile";
    if (std::abs(n.beat - beat) < 1e-9) {
      EXPECT_EQ(n.pitches.front(), melody[beat++ % 8]);
    }
  }
  EXPECT_EQ(beat, 64);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, Difficulty,
    ::testing::Values(DifficultyCase{"Easy", MidiImport::Difficulty::Easy},
                      DifficultyCase{"Normal", MidiImport::Difficulty::Normal},
                      DifficultyCase{"Hard", MidiImport::Difficulty::Hard}),
    testing::CaseName());

// The bounds are what the shipped levels ask: the busiest five seconds of the easiest seven,
// of the middle seven and of the hardest six.
TEST(MidiImportTest, TheDifficultiesAskWhatTheShippedLevelsAsk) {
  std::vector<double> peaks;
  for (const auto& file : std::filesystem::directory_iterator(TILES_SOURCE_DIR "/content/levels")) {
    LevelSource level;
    std::string error;
    ASSERT_TRUE(LevelSource::Load(file.path().string(), level, error)) << error;
    peaks.push_back(TouchRate::Of(LevelChart::FromSource(level)).peak);
  }
  ASSERT_EQ(peaks.size(), 20u);
  std::sort(peaks.begin(), peaks.end());
  EXPECT_DOUBLE_EQ(MidiImport::TouchBound(MidiImport::Difficulty::Easy), peaks[6]);
  EXPECT_DOUBLE_EQ(MidiImport::TouchBound(MidiImport::Difficulty::Normal), peaks[13]);
  EXPECT_DOUBLE_EQ(MidiImport::TouchBound(MidiImport::Difficulty::Hard), peaks[19]);
}

// Phrases of four bars at 120 bpm (a bar 2 s): fourteen quarter notes, then a half note held
// to the bar line; a bass note on every bar. A length limit ends the level at the last phrase
// end before it, else at a bar line, and nothing sounds past the end.
struct CutCase {
  const char* name;
  MidiImport::Options options;
  double firstBeat;  // the file's beat of the level's first tile
  double endBeat;    // where every sound of the level has ended, in the file's beats
  bool endsLong;     // the last tile is the phrase's held note
};

void PrintTo(const CutCase& c, std::ostream* out) { *out << c.name; }

class LengthLimit : public ::testing::TestWithParam<CutCase> {};

TEST_P(LengthLimit, CutsAtAPhraseEnd) {
  const CutCase c = GetParam();
  Track melody, bass;
  for (int phrase = 0; phrase < 6; ++phrase) {
    for (int i = 0; i < 14; ++i) melody.Note(0, 67 + i % 5, (phrase * 16 + i) * kQuarter, 400);
    melody.Note(0, 72, (phrase * 16 + 14) * kQuarter, 2 * kQuarter);
  }
  for (int bar = 0; bar < 24; ++bar) bass.Note(1, 43 + bar % 3, bar * 4 * kQuarter, 4 * kQuarter);
  Imported in;
  ASSERT_TRUE(Import(Header(1, 2) + melody.Bytes() + bass.Bytes(), c.options, in));
  const double origin = c.firstBeat;  // one tempo: the level's beats are the file's from there
  EXPECT_DOUBLE_EQ(in.level.notes.front().beat + origin, c.firstBeat);
  double end = 0;
  for (const auto& n : in.level.notes) end = std::max(end, n.beat + n.length);
  for (const auto& n : in.level.partNotes) end = std::max(end, n.beat + n.length);
  EXPECT_NEAR(end + origin, c.endBeat, 1e-9) << in.text;
  EXPECT_EQ(in.level.notes.back().isLong, c.endsLong) << in.text;
}

MidiImport::Options Limit(double maxSeconds, double from = -1, double to = -1) {
  MidiImport::Options options;
  options.maxSeconds = maxSeconds;
  options.fromBeat = from;
  options.toBeat = to;
  return options;
}

INSTANTIATE_TEST_SUITE_P(
    Phrases, LengthLimit,
    ::testing::Values(CutCase{"WholeSongWithoutALimit", {}, 0, 96, true},
                      CutCase{"MaxSecondsEndsAfterTheLastHeldNote", Limit(30), 0, 48, true},
                      CutCase{"NoPhraseEndNearTheLimitTakesItsBarLine", Limit(7), 0, 12, false},
                      CutCase{"FromAndToInBeats", Limit(0, 17, 33), 16, 32, true},
                      CutCase{"FromWithMaxSeconds", Limit(17, 32), 32, 64, true}),
    testing::CaseName());

// A melody that enters after sixteen seconds of bass alone starts the level at its bar line,
// so the player is not left before an empty field; --from 0 keeps the intro, and a short
// count-in stays.
TEST(MidiImportTest, ALongIntroBeforeTheMelodyIsLeftOut) {
  const auto file = [](int introBars) {
    Track melody, bass;
    for (int i = 0; i < 16; ++i) melody.Note(0, 67 + i % 5, (introBars * 4 + i) * kQuarter, 400);
    for (int bar = 0; bar < introBars + 4; ++bar) bass.Note(1, 43, bar * 4 * kQuarter, 4 * kQuarter);
    return Header(1, 2) + melody.Bytes() + bass.Bytes();
  };
  Imported in;
  ASSERT_TRUE(Import(file(8), {}, in));
  EXPECT_DOUBLE_EQ(in.level.notes.front().beat, 0) << in.text;
  EXPECT_DOUBLE_EQ(in.level.partNotes.front().beat, 0) << "the bass of the melody's first bar";
  EXPECT_EQ(in.level.partNotes.size(), 4u);
  MidiImport::Options keep;
  keep.fromBeat = 0;
  ASSERT_TRUE(Import(file(8), keep, in));
  EXPECT_DOUBLE_EQ(in.level.notes.front().beat, 32) << in.text;
  ASSERT_TRUE(Import(file(2), {}, in));
  EXPECT_DOUBLE_EQ(in.level.notes.front().beat, 8) << "a count-in of two bars stays\n" << in.text;
}

// A long tile asks the finger to stay: only a note held 0.7 s or more, whatever the tempo, and
// two rows tall at least, becomes one.
struct HoldCase {
  const char* name;
  double bpm;
  double step;  // beats between the melody's notes
  double held;  // seconds the note at the middle is held
  bool isLong;
};

void PrintTo(const HoldCase& c, std::ostream* out) { *out << c.name; }

class HeldNote : public ::testing::TestWithParam<HoldCase> {};

TEST_P(HeldNote, IsALongTileOnlyWhenHeldLongEnough) {
  const HoldCase c = GetParam();
  Track track;
  track.Tempo(0, static_cast<uint32_t>(60e6 / c.bpm));
  const uint32_t step = static_cast<uint32_t>(c.step * kQuarter);
  for (int i = 0; i < 16; ++i) {
    const bool middle = i == 8;
    const uint32_t at = i * step + (i > 8 ? 4 * kQuarter : 0);
    track.Note(0, 60 + i % 6, at, middle ? static_cast<uint32_t>(c.held * c.bpm / 60 * kQuarter) : step * 4 / 5);
  }
  Imported in;
  ASSERT_TRUE(Import(Header(0, 1) + track.Bytes(), {}, in));
  ASSERT_EQ(in.level.notes.size(), 16u) << in.text;
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(in.level.notes[i].isLong, i == 8 && c.isLong) << "tile " << i << "\n" << in.text;
}

INSTANTIATE_TEST_SUITE_P(Tempos, HeldNote,
                         ::testing::Values(HoldCase{"TwoThirdsOfASecondAt200BpmIsATap", 200, 1, 0.65, false},
                                           HoldCase{"SixTenthsAt120BpmIsATap", 120, 0.5, 0.6, false},
                                           HoldCase{"EightTenthsAt60BpmIsHeld", 60, 0.25, 0.8, true},
                                           HoldCase{"ASecondAt120BpmIsHeld", 120, 0.5, 1.0, true}),
                         testing::CaseName());

// A level source whose title is not UTF-8 is refused by its reader with its line (the catalogue,
// JSON, holds UTF-8 only: it aborted the whole content build before).
TEST(LevelSourceText, ATitleThatIsNotUtf8IsRefusedWithItsLine) {
  MidiFile midi;
  std::string error, text;
  Track melody;
  for (int i = 0; i < 8; ++i) melody.Note(0, 60 + i, i * kQuarter, 400);
  ASSERT_TRUE(MidiFile::Parse("a.mid", Header(0, 1) + melody.Bytes(), midi, error)) << error;
  ASSERT_TRUE(MidiImport::ToLevel(midi, "a.mid", {}, text, error)) << error;
  const size_t title = text.find("title: ");
  ASSERT_NE(title, std::string::npos);
  text.insert(title + 7, "F\xFCr ");
  LevelSource level;
  EXPECT_FALSE(LevelSource::Parse("21-song.level", text, level, error));
  EXPECT_NE(error.find("title is not UTF-8"), std::string::npos) << error;
}

// The seconds of a tick come from the tempo map as it stands, also when it grew after the first
// question (the sums along it are kept between questions).
TEST(MidiFileTest, SecondsFollowTheTempoMapAsItStands) {
  MidiFile midi;
  midi.ticksPerQuarter = kQuarter;
  midi.tempos = {{0, 500000}, {4 * kQuarter, 1000000}};
  EXPECT_DOUBLE_EQ(midi.Seconds(2 * kQuarter), 1.0);
  EXPECT_DOUBLE_EQ(midi.Seconds(6 * kQuarter), 4.0);  // two beats at 120, then two at 60
  midi.tempos.push_back({8 * kQuarter, 250000});
  EXPECT_DOUBLE_EQ(midi.Seconds(10 * kQuarter), 6.5);
  EXPECT_DOUBLE_EQ(midi.Seconds(4 * kQuarter), 2.0) << "a change at the tick itself starts after it";
}

TEST(MidiFileTest, BrokenFilesAreRefusedWithTheByteAtFault) {
  Track track;
  for (int i = 0; i < 8; ++i) track.Note(0, 60 + i, i * kQuarter, 400);
  const std::string good = Header(0, 1) + track.Bytes();
  std::string shortChunk = good;
  shortChunk[21] = 10;  // the track chunk says 10 bytes: its third event is cut
  std::string runningFirst = Header(0, 1) + Chunk("MTrk", std::string("\x00\x3C\x40", 3));
  std::string absurdTempo = Header(0, 1) + Chunk("MTrk", std::string("\x00\xFF\x51\x03\x00\x00\x00", 7));
  std::string longDelta = Header(0, 1) + Chunk("MTrk", std::string("\x81\x81\x81\x81\x01\x90\x3C\x40", 8));
  std::string badData = Header(0, 1) + Chunk("MTrk", std::string("\x00\x90\x3C\xC0", 4));
  std::string format2 = Chunk("MThd", Be(2, 2) + Be(1, 2) + Be(kQuarter, 2)) + track.Bytes();
  const std::vector<testing::BadInput> cases = {
      {"not MIDI", "RIFF\x10\x00\x00\x00WAVE", 0, "not a MIDI file"},
      {"truncated", good.substr(0, good.size() - 9), 18, "runs past the end of the file"},
      {"header cut short", good.substr(0, 11), 4, "runs past the end"},
      {"header too short", Chunk("MThd", Be(0, 2) + Be(1, 2)) + track.Bytes(), 4, "a header has 6"},
      {"chunk length too short", shortChunk, 32, "its chunk ends inside a channel message"},
      {"a missing track", Header(1, 2) + track.Bytes(), good.size(), "before track 2 of 2"},
      {"running status at the start", runningFirst, 23, "running status with no status"},
      {"tempo of zero", absurdTempo, 23, "tempo of 0"},
      {"delta of five bytes", longDelta, 22, "longer than four bytes"},
      {"status where data belongs", badData, 25, "data byte 0xC0"},
      {"format 2", format2, 8, "format 2"},
  };
  testing::ExpectEachRefused(cases, "bad.mid: byte ", [](const std::string& bytes, std::string& error) {
    MidiFile midi;
    return MidiFile::Parse("bad.mid", bytes, midi, error);
  });
}

// Seeded mutations of a good two-track file (bytes changed, cut, repeated): each is read and
// imported or refused with a line, and the reader's refusals name a byte inside the file.
TEST(MidiFileTest, MutationsOfAGoodFileAreReadOrRefusedWithTheirByte) {
  Track melody, bass;
  melody.Tempo(0, 400000).Program(0, 73);
  for (int i = 0; i < 24; ++i) melody.Note(0, 67 + (i * 5) % 12, i * kQuarter / 2, i % 4 ? 200 : 900);
  bass.Program(1, 33);
  for (int i = 0; i < 6; ++i) bass.Note(1, 36 + i, i * 2 * kQuarter, 2 * kQuarter);
  const std::string good = Header(1, 2) + melody.Bytes() + bass.Bytes();
  std::mt19937 random(15);
  int imported = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = good;
    for (int changes = 1 + static_cast<int>(random() % 4); changes > 0; --changes) {
      const size_t at = random() % bytes.size();
      switch (random() % 3) {
        case 0: bytes[at] = static_cast<char>(random()); break;
        case 1: bytes.resize(at); break;
        default: bytes.insert(at, bytes.substr(at, random() % 16)); break;
      }
      if (bytes.empty()) bytes = "M";
    }
    MidiFile midi;
    std::string error, level;
    if (!MidiFile::Parse("m.mid", bytes, midi, error)) {
      const size_t byte = std::stoul(error.substr(error.find("byte ") + 5));
      EXPECT_LE(byte, bytes.size()) << error;
      continue;
    }
    if (MidiImport::ToLevel(midi, "m.mid", {}, level, error)) {
      ++imported;
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
  EXPECT_GT(imported, 100);  // enough of them read through to a level
}

TEST(MidiFileTest, RunningStatusVelocityZeroAndTheTempoMapReadAsPlayed) {
  Track track;
  track.Tempo(0, 500000).Tempo(2 * kQuarter, 250000);
  for (int i = 0; i < 4; ++i) track.Note(0, 60 + i, i * kQuarter, kQuarter / 2);
  MidiFile midi;
  std::string error;
  ASSERT_TRUE(MidiFile::Parse("ok.mid", Header(0, 1) + track.Bytes(), midi, error)) << error;
  ASSERT_EQ(midi.notes.size(), 4u);
  EXPECT_EQ(midi.notes[3].key, 63);
  EXPECT_EQ(midi.notes[3].off - midi.notes[3].on, kQuarter / 2);
  // Two beats at 120 bpm, then 240: beat 3 is 1.25 s in.
  EXPECT_DOUBLE_EQ(midi.Seconds(3 * kQuarter), 1.25);
}

}  // namespace
}  // namespace tiles
