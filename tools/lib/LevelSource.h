// LevelSource: the text source of one level, read into notes on a beat grid.
//
// A source has a header of `key: value` lines (title, singer, tempo, status, start, prices, play,
// and optionally row, lead, sound and `instrument PART:` lines, the song's instrument table), then
// named sections of notes, each `[Name]` followed by note lines, optional `chords:` lines and
// optional `part NAME:` lines (accompaniment written out note by note). A `recording:` line makes
// a recording the song instead of the notes (compose --from-audio writes such sources). `play:` lists the sections in order, each optionally
// transposed (`A+12`, `B-5`). docs/content.md describes the format in full.
//
// Reading is strict: every fault is reported as "file:line: message" and nothing is returned.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "GeneralMidi.h"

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

  // The sound of one part of the song. The arrangement plays "lead" (the tiles), "hand" (the
  // chords, in the classic style), "hold" (under held tiles), and in the EDM style "edm-lead",
  // "edm-pad", "edm-bass" and "drums"; any other part is one the sections write out.
  struct Instrument {
    std::string part;
    GeneralMidi::Program program;
    double pan = 0;     // -1 left .. 1 right
    double volume = 1;  // 0..1
    int line = 0;       // 0: the default of the level's `sound`
  };

  // One note (or several struck together) of a written-out part, in beats like the tiles. Its
  // pitches are keys of the part's instrument (for a drum kit, its drums).
  struct PartNote {
    std::string part;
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
  std::vector<Instrument> instruments;  // every part, from the table or the sound's defaults
  std::vector<PartNote> partNotes;      // in play order, part by part within a section
  // A level whose song is a recording (`recording: FILE from S to E gain G`): the file (as the
  // source names it, relative to the source's dir), the part of it that is the song and its
  // gain in dB; the song is that part itself, not played from the notes.
  std::string recording;
  double recordingFrom = 0, recordingTo = 0, recordingGainDb = 0;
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
  // The instrument of a part; every part the arrangement plays has one.
  const Instrument& instrument(const std::string& part) const;
};

}  // namespace tiles
