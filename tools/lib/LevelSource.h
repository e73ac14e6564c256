// LevelSource: the text source of one level, read into notes on a beat grid.
//
// A source has a header of `key: value` lines (title, singer, tempo, status, start, prices, play,
// and optionally row, lead, sound), then named sections of notes, each `[Name]` followed by note
// lines and optional `chords:` lines. `play:` lists the sections in order, each optionally
// transposed (`A+12`, `B-5`). docs/content.md describes the format in full.
//
// Reading is strict: every fault is reported as "file:line: message" and nothing is returned.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace tiles {

class LevelSource {
 public:
  enum class Sound { Piano, Pluck };

  // One tile of the chart: its pitches (MIDI note numbers; two make a double node), where it
  // starts and how long its note lasts, in beats from the first beat of the first section.
  struct Note {
    std::vector<int> pitches;
    double beat = 0;
    double length = 0;
    bool isLong = false;
    bool isConvert = false;  // a long note that switches the style (normal <-> EDM)
    int line = 0;
  };

  // One chord of the accompaniment: its pitches from the root up, in beats like the notes.
  struct Chord {
    std::vector<int> pitches;
    double beat = 0;
    double length = 0;
    int line = 0;
  };

  std::string path;
  int id = 0;  // from the file name: "07-greensleeves.level" is level 7
  std::string title;
  std::string singer;
  double tempo = 0;   // beats per minute
  double row = 1;     // beats per node height
  double lead = 2;    // node heights before the first beat
  int status = 0;     // 0 none, 1 new, 2 hot
  bool startEdm = false;
  std::array<int, 4> prices{};
  Sound sound = Sound::Piano;
  std::vector<Note> notes;    // in play order, no two at one beat
  std::vector<Chord> chords;  // in play order
  double lengthBeats = 0;     // beats from the first beat to the end of the last section

  // Reads `text` as the source at `path`. On failure returns false and sets `error` to
  // "path:line: message".
  static bool Parse(const std::string& path, const std::string& text, LevelSource& out,
                    std::string& error);
  // Reads the file at `path` and parses it.
  static bool Load(const std::string& path, LevelSource& out, std::string& error);

  // The level id a source file name starts with ("12-name.level" -> 12), or 0 if none.
  static int IdFromFileName(const std::string& path);

  double beatSeconds() const { return 60.0 / tempo; }
};

}  // namespace tiles
