// MidiImport: a standard MIDI file made into the text of a level source.
//
// The melody track gives the tiles (two notes struck together make a double tile, a note held
// long enough a long tile; notes closer than a row to the tile before still sound, on the lead,
// without a tile of their own), the other tracks the written-out accompaniment, each on its own
// General MIDI instrument. Time is kept in seconds through the file's tempo changes and laid on
// the level's one tempo (the file's first), on a grid of twelfths of a beat; the row is the
// melody's most common step.
#pragma once

#include <string>

namespace tiles {

class MidiFile;

class MidiImport {
 public:
  struct Options {
    int melody = 0;  // the track of the tiles, counted from 1 as Tracks() lists them; 0 picks one
    std::string title;   // default: the first track's name unless it is a generic one ("control
                         // track"), else the file's name tidied; texts read as UTF-8 or Latin-1
    std::string singer;  // default: "Unknown"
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
