// SongSynth: renders a level's song from its source and chart, in step with the chart.
//
// Each tile's note starts at the moment the tile reaches the tap line (LevelChart::EntrySongTime),
// so the song and the scroll agree by construction. The lead plays the tiles' notes (piano or
// plucked string; a bright pluck in the EDM style); the chords are an arpeggiated accompaniment,
// or in the EDM style a pad, an off-beat bass and a beat (kick, clap, hat). The style switches at
// the end of every convert tile.
#pragma once

#include <vector>

namespace tiles {

class LevelChart;
class LevelSource;

class SongSynth {
 public:
  static constexpr int kChannels = 2;

  // Interleaved stereo samples in -1..1 at Instruments::kSampleRate.
  static std::vector<float> Render(const LevelSource& source, const LevelChart& chart);
};

}  // namespace tiles
