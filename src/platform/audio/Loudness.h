// Loudness: brings sampled sound to the loudness every song is played at, its peaks bent down
// smoothly below full scale.
//
// A song is brought to about -14 dB RMS of full scale (a gain of at most 8, so a near-silent
// sound is not blown up into noise); what the gain takes above -4 dB is bent down smoothly so
// nothing reaches -1 dB. Works on one sample at a time, so a long song can be shaped in blocks.
#pragma once

#include <vector>

namespace tiles {

class Loudness {
 public:
  static constexpr double kSongRms = 0.2;  // -14 dB of full scale
  static constexpr double kMaxGain = 8;

  // The gain that brings sound of RMS `rms` to kSongRms (1 for silence).
  static float GainFor(double rms);
  // One sample with `gain` applied and its peak bent down.
  static float Shape(float sample, float gain);
  // The RMS of `samples`, then every sample shaped with the gain that brings it to kSongRms.
  static void Master(std::vector<float>& samples);
};

}  // namespace tiles
