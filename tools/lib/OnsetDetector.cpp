/*
 * Runs a mono recording through aubio hop by hop, and measures how far a given time lies from the
 * nearest onset found. Find gives sample positions; Offset takes such a list, which must be rising
 * for its binary search, and answers in seconds.
 */
#include "OnsetDetector.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>

namespace tiles {

std::vector<int64_t> OnsetDetector::Find(const std::vector<float>& mono, int sampleRate) {
  aubio_onset_t* onset = new_aubio_onset("default", kWindow, kHop, static_cast<uint_t>(sampleRate));
  // Two notes 20 ms apart are two onsets: a tile struck just after a chord keeps its own.
  if (onset != nullptr) aubio_onset_set_minioi_ms(onset, 5);
  fvec_t* in = new_fvec(kHop);
  fvec_t* found = new_fvec(1);
  std::vector<int64_t> onsets;
  if (onset != nullptr && in != nullptr && found != nullptr) {
    for (size_t start = 0; start < mono.size(); start += kHop) {
      // Zeros pad the last hop, so a length that is no multiple of kHop is still read to its end.
      for (size_t i = 0; i < kHop; ++i) in->data[i] = start + i < mono.size() ? mono[start + i] : 0.0f;
      aubio_onset_do(onset, in, found);
      if (found->data[0] != 0) onsets.push_back(aubio_onset_get_last(onset));
    }
  }
  if (found != nullptr) del_fvec(found);
  if (in != nullptr) del_fvec(in);
  if (onset != nullptr) del_aubio_onset(onset);
  return onsets;
}

double OnsetDetector::Offset(const std::vector<int64_t>& onsets, int sampleRate, double time) {
  const double at = time * sampleRate;
  const auto after = std::lower_bound(onsets.begin(), onsets.end(), static_cast<int64_t>(std::ceil(at)));
  // With no onsets this stands, giving a huge offset. Onsets 100 and 200 at rate 1000, time 0.14:
  // 60 ahead loses to 40 behind, so -0.04.
  double best = 1e9;
  if (after != onsets.end()) best = static_cast<double>(*after) - at;
  if (after != onsets.begin() && at - static_cast<double>(*(after - 1)) < std::fabs(best)) {
    best = static_cast<double>(*(after - 1)) - at;
  }
  return best / sampleRate;
}

}  // namespace tiles
