// CalibrationTaps: the player's taps on the calibration screen, each kept as its distance from
// the nearest click, and the audio offset they propose.
//
// A tap heard late (after its click) counts positive: a player whose sound reaches the ear late
// taps late, and needs the tiles shown later, which is a positive audio offset. The last kKept
// taps are kept; from kEnough on, their median (rounded to the millisecond, clamped to the
// offset's range) is the proposal, so a stray tap or two moves nothing.
#pragma once

#include <array>
#include <optional>

namespace tiles {

class CalibrationTaps {
 public:
  static constexpr int kKept = 8;
  static constexpr int kEnough = 4;

  // Milliseconds from the nearest click to a tap `position` seconds into a track with a click
  // every `beat` seconds from 0: in [-beat/2, beat/2), positive when the tap came after it.
  static double ErrorMs(double position, double beat);
  // The median of `count` values (rounded half away from zero), clamped to the offset's range.
  static int MedianMs(const double* errorsMs, int count);

  // Keeps a tap's error, forgetting the oldest beyond kKept.
  void Add(double errorMs);
  void Clear() { count_ = 0; }
  int count() const { return count_; }
  double error(int index) const { return errors_[static_cast<size_t>(index)]; }  // oldest first
  // The median of the kept taps; nullopt before kEnough taps.
  std::optional<int> Proposed() const;

 private:
  std::array<double, kKept> errors_{};
  int count_ = 0;
};

}  // namespace tiles
