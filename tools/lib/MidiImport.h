// MidiImport: a standard MIDI file made into the text of a level source.
//
// The melody track gives the tiles (two notes struck together make a double tile, an octave or
// a unison in one hand one tile, a note held long enough a long tile; notes closer than a row to
// the tile before still sound, on the lead, without a tile of their own), the other tracks the
// written-out accompaniment, each on its own General MIDI instrument. Every note is laid at its
// time through the file's tempo map, on a grid fine enough (960 steps a beat of the level's one
// tempo) that no tile is more than a couple of milliseconds from its note, rubato included. The
// difficulty bounds the touches in any five seconds; a length limit cuts at a phrase end.
#pragma once

#include <string>

#include "content/ChartDensity.h"

namespace tiles {

class MidiFile;

class MidiImport {
 public:
  using Difficulty = ChartDensity::Difficulty;

  // The most touches a second, in any five seconds, each difficulty asks: the busiest shipped
  // levels of the easiest, middle and hardest seven (docs/content.md has the figures).
  static double TouchBound(Difficulty difficulty);

  struct Options {
    int melody = 0;  // the track of the tiles, counted from 1 as Tracks() lists them; 0 picks one
    std::string title;   // default: the first track's name unless it is a generic one ("control
                         // track"), else the file's name tidied; texts read as UTF-8 or Latin-1
    std::string singer;  // default: "Unknown"
    Difficulty difficulty = Difficulty::Normal;
    double maxSeconds = 0;  // above 0: the level ends at the last phrase end within this long
    double fromBeat = -1;   // 0 or more: the level starts at the bar line at or before this beat
    double toBeat = -1;     // 0 or more: it ends at the last phrase end at or before this beat
                            // (beats are the file's quarter notes from its start)
  };

  // The level source text for the file read from `path`. Fails with one line when the file has
  // no melody to make tiles of, or when the level it gives would not read.
  static bool ToLevel(const MidiFile& midi, const std::string& path, const Options& options,
                      std::string& level, std::string& error);

  // One line per track with notes (a format-0 file's channels count as tracks): its number,
  // name, instrument, how many notes and how high on average; the melody chosen by default marked.
  static std::string Tracks(const MidiFile& midi);
};

}  // namespace tiles
