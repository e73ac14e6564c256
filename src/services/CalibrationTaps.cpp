/*
 * Turns tap positions into signed distances from the nearest click and takes the median of the
 * newest ones as the offset to propose.
 */
#include "services/CalibrationTaps.h"

#include <algorithm>
#include <cmath>

#include "audio/AudioOffset.h"
#include "platform/core/Assert.h"

namespace tiles {

double CalibrationTaps::ErrorMs(double position, double beat) {
  if (!(beat > 0) || !std::isfinite(position)) return 0;
  // Shifted by half a beat, the remainder puts the nearest click at the middle.
  const double fromClick = std::fmod(position + 0.5 * beat, beat);
  // fmod keeps its first operand's sign, so a negative remainder is raised by one beat. At a 0.6 s
  // beat, 1.25 s gives 0.35 - 0.3, or 50 ms late.
  return ((fromClick < 0 ? fromClick + beat : fromClick) - 0.5 * beat) * 1000.0;
}

int CalibrationTaps::MedianMs(const double* errorsMs, int count) {
  if (count <= 0) return 0;
  std::array<double, kKept> sorted{};
  const int n = std::min(count, kKept);
  std::copy(errorsMs, errorsMs + n, sorted.begin());
  std::sort(sorted.begin(), sorted.begin() + n);
  const double median = n % 2 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
  const long rounded = std::lround(median);
  return static_cast<int>(std::clamp<long>(rounded, -AudioOffset::kMost, AudioOffset::kMost));
}

void CalibrationTaps::Add(double errorMs) {
  if (count_ == kKept) {
    // The oldest error moves to the last slot, which the write below then replaces.
    std::rotate(errors_.begin(), errors_.begin() + 1, errors_.end());
    --count_;
  }
  TILES_ASSERT(count_ < kKept);
  errors_[static_cast<size_t>(count_++)] = errorMs;
}

std::optional<int> CalibrationTaps::Proposed() const {
  if (count_ < kEnough) return std::nullopt;
  return MedianMs(errors_.data(), count_);
}

}  // namespace tiles
