// RecordingImportChart: where a recording's tiles go, from what the analyser heard in it.
//
// The onsets of the leading part are the candidates: an onset counts for more the louder it
// rises and when the melody's pitch changes with it (the accompaniment under a held note rises
// little and leaves the melody's pitch as it was), and a little more on the beat grid where
// the beat tracker holds the music to one. The strongest are taken first, each at least one row
// from the tiles already taken and within the difficulty's density, so every tile stays on the
// time its onset was heard. Then a note whose pitch and sound hold on for a beat and a half (and
// two rows) becomes a long tile, and a few of the strongest accents on the beat double tiles.
#pragma once

#include <vector>

#include "content/RecordingImport.h"

namespace tiles {

class AudioAnalyser;

class RecordingImportChart {
 public:
  struct Plan {
    std::vector<RecordingImport::Tile> tiles;  // times in seconds of what the analyser was fed
    double tempo = 0;  // beats a minute the beat tracker held most (0: no beat found)
    double row = 0;    // seconds of one node height
  };

  // The tiles between `begin` and `end` (seconds of what `heard` was fed).
  static Plan Make(const AudioAnalyser& heard, double begin, double end, RecordingImport::Difficulty difficulty);
};

}  // namespace tiles
