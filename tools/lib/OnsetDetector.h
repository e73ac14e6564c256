// OnsetDetector: where a recording's notes are heard to start, by aubio's onset detector.
//
// The measure is aubio's default detection function (high-frequency content) over its usual
// 512-sample window, stepped every 64 samples (1.45 ms at 44.1 kHz, one synthesiser block) with
// aubio's own delay taken back. It is the outside measure the songs are placed by: the composer
// starts every tile's note early by the time this detector takes to hear that note alone, and the
// content check finds every tile of every song on its time by it.
#pragma once

#include <cstdint>
#include <vector>

namespace tiles {

class OnsetDetector {
 public:
  static constexpr int kWindow = 512;
  static constexpr int kHop = 64;

  // The onsets of `mono` (samples in -1..1 at `sampleRate`), in samples from its start, rising.
  static std::vector<int64_t> Find(const std::vector<float>& mono, int sampleRate);

  // Seconds from `time` to the onset nearest it (positive: heard late); `onsets` in samples.
  static double Offset(const std::vector<int64_t>& onsets, int sampleRate, double time);
};

}  // namespace tiles
