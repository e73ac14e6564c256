// ClickTrack: the calibration screen's metronome, a looping clip of kBeats ticks, one every
// kBeat seconds from its very start, made in memory from the wood-block tick of the effects.
//
// At 100 beats a minute the nearest click is never more than 300 ms from a tap, the whole range
// of the audio offset. The track is several beats long so that a read of the sound taken across
// the loop's wrap is a jump of seconds, which the song clock refuses, never a beat's worth.
#pragma once

namespace tiles {

class AudioClip;

class ClickTrack {
 public:
  static constexpr double kBeat = 0.6;
  static constexpr int kBeats = 4;

  // The track, made on first use and kept by the audio library for the run; nullptr, with
  // one log line, when the tick cannot be had.
  static AudioClip* Clip();
};

}  // namespace tiles
