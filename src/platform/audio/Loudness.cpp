/*
 * Measures a whole buffer once, then shapes each sample with the one gain that gives.
 */
#include "platform/audio/Loudness.h"

#include <algorithm>
#include <cmath>

namespace tiles {

float Loudness::GainFor(double rms) {
  // Written as a negated test so NaN gets gain 1 too.
  if (!(rms > 0)) return 1.0f;
  return static_cast<float>(std::min(kSongRms / rms, kMaxGain));
}

float Loudness::Shape(float sample, float gain) {
  constexpr float kKnee = 0.63f, kRoom = 0.89f - kKnee;
  const float x = std::fabs(sample * gain);
  // Sample 0.5 at gain 2: x is 1.0, y about 0.861.
  const float y = x < kKnee ? x : kKnee + kRoom * std::tanh((x - kKnee) / kRoom);
  return std::copysign(y, sample);
}

void Loudness::Master(std::vector<float>& samples) {
  double energy = 0;
  for (float s : samples) energy += static_cast<double>(s) * s;
  const double rms = std::sqrt(energy / static_cast<double>(std::max<size_t>(samples.size(), 1)));
  if (rms <= 0) return;
  const float gain = GainFor(rms);
  for (float& s : samples) s = Shape(s, gain);
}

}  // namespace tiles
