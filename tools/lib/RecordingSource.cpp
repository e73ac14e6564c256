/*
 * Turns an imported recording's tiles into the text of a level source: a header, a play line
 * naming the sections, then the tiles as note words, sixteen to a section. Times in seconds become
 * beats counted from the first tile, and the lead in rows carries the wait before it. Gaps between
 * tiles are written out as lengths and rests, so the words add up to the tiles' positions. The
 * level must have at least one tile and a row above zero.
 */
#include "RecordingSource.h"

#include <cmath>
#include <cstdio>

namespace tiles {

namespace {

constexpr double kSongLeadsScroll = 0.1;  // seconds: the song starts this long before the scroll
constexpr size_t kTilesPerSection = 16;
constexpr double kLongestWord = 64;       // beats a note or rest of a source may last

std::string Decimal(double value, int digits) {
  char text[64];
  std::snprintf(text, sizeof(text), "%.*f", digits, value);
  std::string s = text;
  // Only digits after a point are trimmed: 2.500000 becomes 2.5 and 3.000000 becomes 3, while 120
  // printed with no decimals keeps its zero.
  while (s.find('.') != std::string::npos && (s.back() == '0' || s.back() == '.')) {
    const bool dot = s.back() == '.';
    s.pop_back();
    if (dot) break;
  }
  return s == "-0" ? "0" : s;
}

std::string PitchName(int midi) {
  static const char* kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  // A pitch of 0 or less falls back to 60, C4; Word repeats the fallback so a double's second note
  // lies an octave below.
  if (midi <= 0) midi = 60;
  return std::string(kNames[midi % 12]) + std::to_string(midi / 12 - 1);
}

std::string Word(const RecordingImport::Tile& tile) {
  std::string word = PitchName(tile.pitch);
  if (tile.isDouble) word += "+" + PitchName((tile.pitch > 0 ? tile.pitch : 60) - 12);
  return word;
}

// Rests filling `beats`, none longer than a source allows.
std::string Rests(double beats) {
  std::string words;
  // Anything smaller is floating-point residue and would print as a rest of 0.
  while (beats > 1e-7) {
    const double rest = std::min(beats, kLongestWord);
    words += " -:" + Decimal(rest, 6);
    beats -= rest;
  }
  return words;
}

}  // namespace

std::string RecordingSource::ToLevel(const RecordingImport::Result& level, const std::string& recording) {
  const double tempo = level.tempo > 0 ? level.tempo : 120;
  const double beat = 60 / tempo;
  const double rowBeats = level.row / beat;
  // Whole rows before the first tile. With a row of 0.125 s and a first tile at 2.1 s, lead is 16;
  // a tile at 2.35 s is then 2 rows on, beat 0.5 at tempo 120.
  const double lead = std::round((level.tiles.front().time - kSongLeadsScroll) / level.row);
  // Every tile's beat from the first, to a millionth of a beat.
  std::vector<double> beats;
  for (const auto& tile : level.tiles) {
    // Positions are rounded, not the steps between them, so rounding errors do not pile up along
    // the song.
    beats.push_back(std::round(((tile.time - kSongLeadsScroll) / level.row - lead) * rowBeats * 1e6) / 1e6);
  }
  std::string text =
      "# Made from the recording " + recording + " by compose --from-audio: the song is the recording\n"
      "# itself, the tiles where its melody's notes are heard. Move, remove or add tiles, then build\n"
      "# it again (docs/content.md, A level from a recording).\n"
      "title: " + level.title + "\nsinger: " + level.singer + "\n"
      "recording: " + recording + " from " + Decimal(level.start, 6) + " to " + Decimal(level.end, 6) +
      " gain " + Decimal(level.gainDb, 2) + "\n"
      "tempo: " + Decimal(tempo, 2) + "\nrow: " + Decimal(rowBeats, 12) + "\nlead: " + Decimal(lead, 0) + "\n"
      "status: new\nstart: classic\nprices: 0 100 200 300\nplay:";
  const size_t sections = (level.tiles.size() + kTilesPerSection - 1) / kTilesPerSection;
  for (size_t s = 0; s < sections; ++s) text += " S" + std::to_string(s + 1);
  text += "\n";
  for (size_t k = 0; k < level.tiles.size(); ++k) {
    if (k % kTilesPerSection == 0) text += "\n[S" + std::to_string(k / kTilesPerSection + 1) + "]\n";
    const auto& tile = level.tiles[k];
    // The last tile lasts a row; every other lasts until the next, held for its length if long.
    const double step = k + 1 < level.tiles.size() ? beats[k + 1] - beats[k] : rowBeats;
    // The hold is cut at the next tile. At tempo 120, 0.6 s held in a step of 2 beats gives 1.2
    // beats and a rest of 0.8.
    const double held = tile.length > 0 ? std::min(step, std::round(tile.length / beat * 1e6) / 1e6) : 0;
    if (held > 0) {
      text += Word(tile) + ":" + Decimal(held, 6) + "_" + Rests(step - held);
    } else {
      // A step of 70 beats is written as a note of 64 and a rest of 6.
      text += Word(tile) + ":" + Decimal(std::min(step, kLongestWord), 6) + Rests(step - std::min(step, kLongestWord));
    }
    text += (k % 4 == 3 || k + 1 == level.tiles.size() || (k + 1) % kTilesPerSection == 0) ? "\n" : " ";
  }
  return text;
}

}  // namespace tiles
