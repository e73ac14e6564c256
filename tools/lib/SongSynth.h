// SongSynth: renders a level's song from its source and chart, in step with the chart.
//
// Each tile's note is heard at the moment the tile reaches the tap line (LevelChart::EntrySongTime),
// as the onset detector (OnsetDetector) hears the finished mix, so the song and the scroll agree:
// every note is started early by the time it takes to speak alone, then each tile's notes are
// moved by what the detector still hears off in the mix (under the notes ringing on and the
// chords struck with it), up to twice, each tile keeping the place where it was heard best. The lead plays the tiles' notes; the chords
// are a broken left hand, or in the EDM style a pad, an off-beat bass and a beat (kick, clap,
// hat); the parts the sections write out play as written. The style switches at the end of
// every convert tile. Every part sounds through the instrument the level's table gives it, from
// a General MIDI SoundFont.
#pragma once

#include <string>
#include <vector>

namespace tiles {

class LevelChart;
class LevelSource;

class SongSynth {
 public:
  static constexpr int kChannels = 2;
  static constexpr int kSampleRate = 44100;

  // Interleaved stereo samples in -1..1 at kSampleRate. Fails with a message naming the file when
  // the SoundFont does not load or lacks an instrument of the level.
  static bool Render(const LevelSource& source, const LevelChart& chart, const std::string& soundFont,
                     std::vector<float>& song, std::string& error);
};

}  // namespace tiles
