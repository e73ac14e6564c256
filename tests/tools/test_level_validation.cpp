// The tools refuse bad input with a message naming the file and the line at fault: level
// sources (what the composer writes) and chart texts (what the packer and the game read).
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "gameplay/LevelCheck.h"
#include "lib/GeneralMidi.h"
#include "lib/LevelChart.h"
#include "lib/LevelSource.h"
#include "support/BadInputs.h"

namespace tiles {
namespace {

// A valid source with one line to replace: its header takes lines 1-8, its one section 9-10.
std::string Source(const std::string& replaceWhat = "", const std::string& with = "") {
  // The refusal cases below count lines in this text, so adding or moving one here shifts their
  // expected numbers. The section lasts 8 beats: four tiles of 1, G4 of 2, then two of 1, with
  // chords of 4 + 2 + 2 to match. It has seven tiles, so it must be played twice to reach the
  // minimum of eight.
  std::string text =
      "title: Test\n"                         // 1
      "singer: Tester\n"                      // 2
      "tempo: 120\n"                          // 3
      "row: 1/2\n"                            // 4
      "status: new\n"                         // 5
      "start: classic\n"                      // 6
      "prices: 0 100 200 300\n"               // 7
      "play: A A\n"                           // 8
      "[A]\n"                                 // 9
      "C4:1 D4 E4 F4 | G4:2_ E4:1 C4\n"       // 10
      "chords: C:4 G:2 C:2\n";                // 11
  if (!replaceWhat.empty()) {
    // The first match is the one replaced. A search text that is absent fails the test here, since
    // otherwise a case would run on the valid source; the check before replace avoids the
    // exception it throws for npos.
    const size_t at = text.find(replaceWhat);
    EXPECT_NE(at, std::string::npos) << replaceWhat;
    if (at != std::string::npos) text.replace(at, replaceWhat.size(), with);
  }
  return text;
}

TEST(LevelSourceTest, AValidSourceReadsIntoTilesOnABeatGrid) {
  LevelSource source;
  std::string error;
  ASSERT_TRUE(LevelSource::Parse("content/levels/07-test.level", Source(), source, error)) << error;
  // The id is read from the digits that open the file name, after the directory: 07 gives 7.
  EXPECT_EQ(source.id, 7);
  EXPECT_EQ(source.status, 1);
  EXPECT_EQ(source.prices, (std::array<int, 4>{0, 100, 200, 300}));
  // Seven tiles in the section, played twice; the three chords become six in the same way.
  ASSERT_EQ(source.notes.size(), 14u);
  EXPECT_EQ(source.notes[4].pitches, std::vector<int>{67});  // G4
  EXPECT_TRUE(source.notes[4].isLong);
  EXPECT_DOUBLE_EQ(source.notes[7].beat, 8.0);  // the second A starts after 8 beats
  EXPECT_EQ(source.chords.size(), 6u);

  const LevelChart chart = LevelChart::FromSource(source);
  // Two rows of lead, then half a beat a row: beat 4 is row 10; the held G lasts 4 rows.
  EXPECT_FLOAT_EQ(chart.entries[4].startpos, 10.0f);
  EXPECT_FLOAT_EQ(chart.entries[4].longnode, 4.0f);
  // F4 lasts a beat, which is two rows, but without the long mark its tile gets no length.
  EXPECT_FLOAT_EQ(chart.entries[3].longnode, 0.0f);
  // The last tile starts at row 2 + 15 × 2 = 32, a quarter second a row: 8 s of scroll.
  EXPECT_FLOAT_EQ(chart.timesong, 8.0f);
}

TEST(LevelSourceTest, MarksMakeDoubleLongAndConvertTiles) {
  LevelSource source;
  std::string error;
  ASSERT_TRUE(LevelSource::Parse("x.level", Source("C4:1 D4 E4 F4", "C4+E4:1 D4 E4 F#4:2!"), source, error))
      << error;
  const LevelChart chart = LevelChart::FromSource(source);
  // Pitches joined by '+' share one tile, so the later marks keep their places in the entries: D4
  // is entry 1 and F#4 entry 3.
  EXPECT_EQ(chart.entries[0].typenode, LevelChart::kDouble);
  EXPECT_EQ(chart.entries[1].typenode, 0);
  EXPECT_EQ(chart.entries[3].typenode, LevelChart::kConvert);
  // F#4 is held for 2 beats, so its convert tile is long as well.
  EXPECT_TRUE(LevelChart::IsLong(chart.entries[3]));
  EXPECT_EQ(source.notes[3].pitches, std::vector<int>{66});  // a '#' in a word is a sharp
}

// The instrument table names each part's sound; the parts it leaves out take the defaults of
// the level's sound. Written-out parts lie on the section's beat grid, voices from its start,
// transposed with it except on a drum kit.
TEST(LevelSourceTest, TheInstrumentTableAndWrittenOutPartsReadOntoTheBeatGrid) {
  // The header lines go in after the prices, while the parts are appended to the text and so
  // belong to its last section, [A].
  const std::string text = Source("prices: 0 100 200 300",
                                  "prices: 0 100 200 300\n"
                                  "sound: pluck\n"
                                  "instrument lead: acoustic-grand-piano pan 0.25 volume 0.5\n"
                                  "instrument bass: acoustic-bass pan -0.5\n"
                                  "instrument kit: standard-kit") +
                           "part bass: C2:2 -:2 G2:4\n"
                           "part kit: C2+F#2:1/2 F#2\n"
                           "part kit/2: -:7 C#3:3\n";
  LevelSource source;
  std::string error;
  ASSERT_TRUE(LevelSource::Parse("x.level", text, source, error)) << error;
  const auto& lead = source.instrument("lead");
  EXPECT_EQ(lead.program.number, 0);
  EXPECT_DOUBLE_EQ(lead.pan, 0.25);
  EXPECT_DOUBLE_EQ(lead.volume, 0.5);
  // No line of the table names hand, so its guitar comes from the pluck sound.
  EXPECT_EQ(source.instrument("hand").program.number, GeneralMidi::Find("acoustic-guitar-nylon")->number);
  EXPECT_TRUE(source.instrument("kit").program.drums());
  EXPECT_DOUBLE_EQ(source.instrument("bass").pan, -0.5);

  std::vector<std::tuple<std::string, std::vector<int>, double, double>> notes;
  for (const auto& n : source.partNotes) notes.emplace_back(n.part, n.pitches, n.beat, n.length);
  using Row = std::tuple<std::string, std::vector<int>, double, double>;
  // A rest moves the beat on without adding a note, so G2 lands at 2 + 2 = 4. The second F#2 gives
  // no length and keeps the 1/2 before it. Voice kit/2 counts from the section's start and is
  // listed under kit. The last five rows are the first five moved on by the section's 8 beats.
  const std::vector<Row> expected = {
      {"bass", {36}, 0, 2}, {"bass", {43}, 4, 4}, {"kit", {36, 42}, 0, 0.5}, {"kit", {42}, 0.5, 0.5},
      {"kit", {49}, 7, 3},  // rings on past the section's 8 beats
      {"bass", {36}, 8, 2}, {"bass", {43}, 12, 4}, {"kit", {36, 42}, 8, 0.5}, {"kit", {42}, 8.5, 0.5},
      {"kit", {49}, 15, 3},
  };
  EXPECT_EQ(notes, expected);
}

TEST(LevelSourceTest, ATransposedSectionMovesItsPartsButNotItsDrums) {
  const std::string text = Source("prices: 0 100 200 300",
                                  "prices: 0 100 200 300\ninstrument bass: acoustic-bass\n"
                                  "instrument kit: standard-kit") +
                           "part bass: C2:8\npart kit: C2:8\n";
  LevelSource source;
  std::string error;
  const size_t play = text.find("play: A A");
  // Source makes a single replacement, already spent on the instruments, so the play line is
  // exchanged by hand; 9 is the length of "play: A A". Notes come out section by section, bass
  // then kit, which puts the transposed pair at 2 and 3.
  ASSERT_TRUE(LevelSource::Parse("x.level", text.substr(0, play) + "play: A A+12" + text.substr(play + 9), source, error))
      << error;
  ASSERT_EQ(source.partNotes.size(), 4u);
  EXPECT_EQ(source.partNotes[2].pitches, std::vector<int>{48});  // the bass an octave up
  EXPECT_EQ(source.partNotes[3].pitches, std::vector<int>{36});  // the kick stays the kick
}

TEST(LevelSourceTest, BadSourcesNameTheFileAndLine) {
  // Each row holds a name, the text, the line to be blamed and a piece of the message. Faults of
  // the whole source, such as a missing title or too few tiles, are reported at its last line;
  // without the title that is 10. Some edits keep the beats level so that one rule alone is
  // broken: 1/4 + 7/4 puts D4 half a row after C4 but leaves E4 on beat 2. A part may ring past
  // its section, but C2 after a rest of 8 starts at its end and is refused.
  const std::vector<testing::BadInput> cases = {
      {"tempo not a number", Source("tempo: 120", "tempo: fast"), 3, "tempo"},
      {"tempo not finite", Source("tempo: 120", "tempo: inf"), 3, "tempo"},
      {"tempo overflowing", Source("tempo: 120", "tempo: 1e999"), 3, "tempo"},
      {"row of zero", Source("row: 1/2", "row: 1/0"), 4, "row"},
      {"unknown status", Source("status: new", "status: cold"), 5, "status"},
      {"three prices", Source("prices: 0 100 200 300", "prices: 0 100 200"), 7, "four"},
      {"negative price", Source("prices: 0 100 200 300", "prices: 0 -1 200 300"), 7, "price"},
      {"unknown key", Source("row: 1/2", "speed: 3"), 4, "unknown key"},
      {"key given twice", Source("row: 1/2", "tempo: 90"), 4, "twice"},
      {"missing title", Source("title: Test\n", ""), 10, "title"},
      {"unknown section played", Source("play: A A", "play: A B"), 8, "no section named 'B'"},
      {"bad pitch", Source("D4 E4", "H4 E4"), 10, "bad pitch"},
      {"zero length", Source("C4:1", "C4:0"), 10, "length"},
      {"length not finite", Source("C4:1", "C4:nan"), 10, "length"},
      {"tiles closer than a row", Source("C4:1 D4 E4", "C4:1/4 D4:7/4 E4:1"), 10, "one row"},
      {"long tile of one row", Source("G4:2_", "G4:1/2_ -:3/2"), 10, "long note"},
      {"double convert tile", Source("G4:2_", "G4+B4:2!"), 10, "convert"},
      {"chords past the notes", Source("chords: C:4 G:2 C:2", "chords: C:4 G:2 C:4"), 11, "chords run past"},
      {"bad chord", Source("chords: C:4", "chords: Cx:4"), 11, "bad chord"},
      {"section twice", Source() + "[A]\nC4:1\n", 12, "twice"},
      {"fewer than 8 tiles", Source("play: A A", "play: A"), 11, "at least 8"},
      {"unknown instrument", Source("row: 1/2", "instrument lead: grand-piano"), 4, "General MIDI"},
      {"pan out of range", Source("row: 1/2", "instrument lead: celesta pan 2"), 4, "pan"},
      {"bad instrument option", Source("row: 1/2", "instrument lead: celesta loud 1"), 4, "'pan N' or 'volume N'"},
      {"bad part name", Source("row: 1/2", "instrument Bass: acoustic-bass"), 4, "part name"},
      {"part without an instrument", Source() + "part bass: C2:4\n", 12, "no instrument"},
      {"part after the tiles", Source("row: 1/2", "instrument bass: acoustic-bass") + "part bass: -:8 C2:1\n", 12,
       "after the section's tiles"},
      {"part with a bad pitch", Source("row: 1/2", "instrument bass: acoustic-bass") + "part bass: C2+X2:1\n", 12,
       "bad pitch"},
  };
  // The prefix is what stands before the line number in a message, so it must match the path given
  // to Parse.
  testing::ExpectEachRefused(cases, "content/levels/03-bad.level:", [](const std::string& text, std::string& error) {
    LevelSource source;
    return LevelSource::Parse("content/levels/03-bad.level", text, source, error);
  });
}

// A valid chart of `count` entries, one a line (the first entry on line 2).
std::string Chart(int count, const std::string& replaceWhat = "", const std::string& with = "") {
  std::string text = "{\"ListNote\":[\n";
  for (int k = 0; k < count; ++k) {
    text += "{\"typenode\":0,\"startpos\":" + std::to_string(2 * k + 2) + ",\"longnode\":0}" +
            (k + 1 < count ? ",\n" : "\n");
  }
  text += "]}\n";
  if (!replaceWhat.empty()) {
    const size_t at = text.find(replaceWhat);
    EXPECT_NE(at, std::string::npos) << replaceWhat;
    if (at != std::string::npos) text.replace(at, replaceWhat.size(), with);
  }
  return text;
}

TEST(LevelChartTest, ChartTextRoundTripsAndGivesTheSongTimesOfItsEntries) {
  LevelSource source;
  std::string error;
  ASSERT_TRUE(LevelSource::Parse("x.level", Source(), source, error)) << error;
  const LevelChart composed = LevelChart::FromSource(source);
  LevelChart read;
  ASSERT_TRUE(LevelChart::Parse("level_x", composed.ToJson(), read, error)) << error;
  ASSERT_EQ(read.entries.size(), composed.entries.size());
  for (size_t k = 0; k < read.entries.size(); ++k) {
    // Equality is exact, so the JSON has to carry enough digits to give back the same float.
    EXPECT_EQ(read.entries[k].startpos, composed.entries[k].startpos);
    EXPECT_EQ(read.entries[k].longnode, composed.entries[k].longnode);
    // ToJson must put one entry on a line, starting at the second, or the lines named in refusals
    // would not lead to the entry.
    EXPECT_EQ(read.entries[k].line, static_cast<int>(k) + 2);
  }
  // 0.1 s of song before the scroll, then startpos in proportion to the last entry's.
  EXPECT_DOUBLE_EQ(read.EntrySongTime(0, 8.0f), 0.1 + 8.0 * 2 / 32);
  // The last entry's proportion is 32 / 32, so it falls at 0.1 s plus the whole scroll time given.
  EXPECT_DOUBLE_EQ(read.EntrySongTime(read.entries.size() - 1, 8.0f), 8.1);
}

TEST(LevelChartTest, BadChartsNameTheFileAndLine) {
  const std::vector<testing::BadInput> cases = {
      {"not JSON", Chart(8, "\"startpos\":8,", "\"startpos\":8"), 5, "not JSON"},
      {"no ListNote", "{\"Notes\":[]}\n", 1, "ListNote"},
      {"seven entries", Chart(7), 10, "at least 8"},
      {"missing startpos", Chart(8, "\"startpos\":6,", ""), 4, "missing \"startpos\""},
      {"startpos a string", Chart(8, "\"startpos\":6", "\"startpos\":\"6\""), 4, "not a number"},
      {"startpos too large for a float", Chart(8, "\"startpos\":16", "\"startpos\":1e39"), 9, "finite"},
      {"startpos too large for a double", Chart(8, "\"startpos\":16", "\"startpos\":1e999"), 1, "not JSON"},
      {"typenode not whole", Chart(8, "{\"typenode\":0,\"startpos\":4", "{\"typenode\":1.5,\"startpos\":4"), 3,
       "whole number"},
      {"negative length", Chart(8, "\"startpos\":4,\"longnode\":0", "\"startpos\":4,\"longnode\":-2"), 3,
       "negative"},
      {"out of order", Chart(8, "\"startpos\":10", "\"startpos\":5"), 6, "not after"},
      {"inside a long tile", Chart(8, "\"startpos\":4,\"longnode\":0", "\"startpos\":4,\"longnode\":3"), 4,
       "inside the previous tile"},
      {"entry not an object", Chart(8, "{\"typenode\":0,\"startpos\":8,\"longnode\":0}", "8"), 5, "not an object"},
  };
  // As with the sources, this prefix has to agree with the name passed to Parse; a new chart for
  // each call keeps entries from carrying over.
  testing::ExpectEachRefused(cases, "build/level_9:", [](const std::string& text, std::string& error) {
    LevelChart chart;
    return LevelChart::Parse("build/level_9", text, chart, error);
  });
}

// The pack tool and the game read a chart alike: every chart the tool takes, the game plays,
// and what both must refuse (a long tile of negative length, a tile going back) neither takes.
// The tool is the stricter: it also asks for eight tiles and no overlapping ones, which the game
// could deal.
TEST(LevelChartTest, TheGamePlaysEveryChartThePackToolTakes) {
  struct Case {
    const char* what;
    std::string chart;
    bool tool, game;  // taken by each
  } cases[] = {
      {"eight plain tiles", Chart(8), true, true},
      {"a long tile", Chart(8, "\"startpos\":4,\"longnode\":0", "\"startpos\":4,\"longnode\":2"), true, true},
      {"a double and a convert tile",
       Chart(8, "{\"typenode\":0,\"startpos\":4", "{\"typenode\":1,\"startpos\":4"), true, true},
      {"a long tile of negative length", Chart(8, "\"startpos\":4,\"longnode\":0", "\"startpos\":4,\"longnode\":-2"),
       false, false},
      {"a tile going back", Chart(8, "\"startpos\":10", "\"startpos\":5"), false, false},
      {"seven tiles", Chart(7), false, true},
      {"a tile inside a long one", Chart(8, "\"startpos\":4,\"longnode\":0", "\"startpos\":4,\"longnode\":3"), false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LevelChart chart;
    std::string error;
    EXPECT_EQ(LevelChart::Parse("level_9", c.chart, chart, error), c.tool) << error;
    std::vector<InfoDataNode> entries;
    // Level 9's song time on the 1280-unit canvas, with a song as long as it.
    EXPECT_EQ(LevelCheck::Check(9, c.chart, 8, 8, 320, entries, error), c.game) << error;
  }
}

}  // namespace
}  // namespace tiles
