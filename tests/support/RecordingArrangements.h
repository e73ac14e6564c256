// RecordingArrangements: recordings of different kinds, played through the build's SoundFont from
// level sources written for them, with their tiles' times as the ground truth of an import
// (bench_recording): solo piano, a band with drums (and a little noise, as a room recording
// has), a slow ballad on a piano over strings, and a song whose tempo changes half way (a MIDI
// file made a level).
#pragma once

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "lib/LevelChart.h"
#include "lib/LevelSource.h"
#include "lib/MidiFile.h"
#include "lib/MidiImport.h"
#include "lib/SongFile.h"
#include "lib/SongSynth.h"
#include "support/MidiBytes.h"

namespace tiles::testing {

struct Arrangement {
  const char* name;
  std::string source;   // a level source, or empty for the tempo change (made from a MIDI file)
  float noise = 0;      // RMS of white noise mixed in
};

inline const std::vector<Arrangement>& Arrangements() {
  static const std::string header = "singer: Test\nrow: 1/2\nstatus: none\nstart: classic\nprices: 0 0 0 0\n";
  static const std::vector<Arrangement> all = {
      {"solo_piano",
       "title: Solo piano\ntempo: 96\n" + header +
           "instrument lead: acoustic-grand-piano\ninstrument hand: acoustic-grand-piano volume 0.6\n"
           "play: A B A B A+5 B+5\n"
           "[A]\nE4:1 G4:1/2 A4 C5:1 B4:1/2 A4 | G4:1 E4 D4:2_ | E4:1/2 F#4 G4 A4 B4:1 A4 | G4:3_ -:1\n"
           "chords: C:4 G:4 Am:4 G:4\n"
           "[B]\nC5:1 B4:1/2 A4 G4:1 E4 | F4:1/2 G4 A4:1 G4:2_ | E4:1 D4:1/2 E4 F4:1 G4 | C4:4_\n"
           "chords: F:4 C:4 Dm:4 C:4\n",
       0},
      {"band_with_drums",
       "title: Band\ntempo: 120\n" + header +
           "instrument lead: electric-guitar-clean\ninstrument hand: electric-piano-1 volume 0.5\n"
           "instrument bass: electric-bass-finger volume 0.7\ninstrument kit: standard-kit volume 0.6\n"
           "play: A A A+2 A\n"
           "[A]\nA4:1/2 A4 C5 A4 D5:1 C5 | A4:1/2 G4 E4:1 G4:2_ | A4:1/2 A4 C5 D5 E5:1 D5 | C5:1/2 A4 G4:1 A4:2_\n"
           "chords: Am:4 F:2 G:2 Am:4 F:2 G:2\n"
           "part bass: A2:1 A2 A2 A2 F2 F2 G2 G2 A2 A2 A2 A2 F2 G2 A2:2\n"
           "part kit: C2+F#2:1/2 F#2 D2+F#2 F#2 C2+F#2 F#2 D2+F#2 F#2 C2+F#2 F#2 D2+F#2 F#2 C2+F#2 F#2 D2+F#2 F#2 "
           "C2+F#2 F#2 D2+F#2 F#2 C2+F#2 F#2 D2+F#2 F#2 C2+F#2 F#2 D2+F#2 F#2 C2+F#2 F#2 D2+F#2 F#2\n",
       0.01f},
      {"slow_ballad",
       "title: Ballad\ntempo: 63\nrow: 1\nstatus: none\nstart: classic\nprices: 0 0 0 0\nsinger: Test\n"
           "instrument lead: acoustic-grand-piano\ninstrument hand: acoustic-grand-piano volume 0.5\n"
           "instrument hold: string-ensemble-1 volume 0.4\nplay: A B A\n"
           "[A]\nC5:2_ D5:1 E5 | G5:3_ E5:1 | D5:2_ C5:1 A4 | C5:4_\nchords: C:4 Em:4 F:4 C:4\n"
           "[B]\nA4:2_ G4:1 E4 | F4:3_ A4:1 | G4:2_ E4:1 D4 | C4:4_\nchords: Am:4 Dm:4 G:4 C:4\n",
       0},
      {"tempo_change", "", 0},
  };
  return all;
}

// A MIDI file of a tune in eighth notes at 100 beats a minute that speeds up to 132 half way.
inline std::string TempoChangeMidi() {
  const int steps[] = {0, 2, 4, 5, 7, 5, 4, 2, 0, 4, 7, 12, 7, 4, 2, 0};
  std::string melody = Variable(0) + "\xFF\x51\x03" + Be(600000, 3);  // 100 beats a minute
  for (int n = 0; n < 160; ++n) {
    if (n == 80) melody += Variable(0) + "\xFF\x51\x03" + Be(454545, 3);  // 132 beats a minute
    const char key = static_cast<char>(67 + steps[n % 16]);
    melody += Variable(0) + "\x90" + key + "\x60" + Variable(240) + key + '\0';
  }
  melody += Variable(0) + "\xFF\x2F" + '\0';
  return Chunk("MThd", Be(0, 2) + Be(1, 2) + Be(480, 2)) + Chunk("MTrk", melody);
}

// The arrangement's level: its source read, or the tempo change's MIDI file made a level.
inline bool ArrangementLevel(const Arrangement& arrangement, const std::string& dir, LevelSource& source,
                             std::string& error) {
  std::string text = arrangement.source;
  if (text.empty()) {
    const std::string path = dir + "/tempo.mid";
    FILE* file = std::fopen(path.c_str(), "wb");
    const std::string bytes = TempoChangeMidi();
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) return false;
    std::fclose(file);
    MidiFile midi;
    MidiImport::Options options;
    options.difficulty = MidiImport::Difficulty::Hard;
    if (!MidiFile::Load(path, midi, error) || !MidiImport::ToLevel(midi, path, options, text, error)) return false;
  }
  return LevelSource::Parse(dir + "/21-" + arrangement.name + ".level", text, source, error);
}

// The arrangement played and written as an OGG file at `songPath`; `notes` its tiles' times.
inline bool RenderArrangement(const Arrangement& arrangement, const std::string& dir, const std::string& songPath,
                              std::vector<double>& notes, std::string& error) {
  LevelSource source;
  if (!ArrangementLevel(arrangement, dir, source, error)) return false;
  const LevelChart chart = LevelChart::FromSource(source);
  std::vector<float> song;
  if (!SongSynth::Render(source, chart, TILES_SOUNDFONT, song, error)) return false;
  std::mt19937 random(3);
  std::normal_distribution<float> noise(0, arrangement.noise);
  if (arrangement.noise > 0) {
    for (float& s : song) s += noise(random);
  }
  notes.clear();
  for (size_t k = 0; k < chart.entries.size(); ++k) notes.push_back(chart.EntrySongTime(k, chart.timesong));
  return SongFile::Write(songPath, std::move(song), error);
}

}  // namespace tiles::testing
