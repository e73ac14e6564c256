#include "platform/audio/SongClock.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "platform/audio/AudioSource.h"
#include "platform/core/Time.h"

namespace tiles {
namespace {

constexpr double kShare = 0.3;         // of the gap closed each frame
constexpr double kSlowest = 0.25;      // of the game's step, at the least
constexpr double kFastest = 1.75;      // of the game's step, at the most
constexpr int kLeadSeconds = 4;        // the lead is the least of the last few seconds' reads
constexpr double kSettled = 1e-5;      // a gap this small is closed at once
constexpr double kMostTrail = 1.0;     // a larger gap is no song being followed (a loop's wrap)

struct State {
  AudioSource* source = nullptr;
  double offset = 0;
  bool realTime = true;
  double trail = 0;
  bool haveLead = false;
  // The least lead of the game clock over the device clock read in each of the last seconds
  // (by whole game second), so a device clock that drifts is followed within a few seconds.
  std::array<double, kLeadSeconds> leastBySecond{};
  int64_t second = 0;
};

double LeadOf(State& s, double now, double read) {
  const auto second = static_cast<int64_t>(std::floor(now));
  if (!s.haveLead) {
    s.leastBySecond.fill(read);
    s.second = second;
    s.haveLead = true;
  }
  for (; s.second < second; ++s.second) {
    s.leastBySecond[static_cast<size_t>((s.second + 1) % kLeadSeconds)] = read;
  }
  double& slot = s.leastBySecond[static_cast<size_t>(second % kLeadSeconds)];
  slot = std::min(slot, read);
  return *std::min_element(s.leastBySecond.begin(), s.leastBySecond.end());
}
State& S() {
  static State state;
  return state;
}

// Seconds of game time the sound trails the game clock by now; false when it cannot be told.
bool MeasureTrail(double& trail) {
  AudioVoice::Heard h;
  if (!S().source || !S().source->ReadHeard(h)) return false;
  if (h.exact) {
    trail = 0;
    return true;
  }
  if (!S().realTime || h.pace <= 0) return false;
  const double now = Time::time();
  const double lead = LeadOf(S(), now, now - h.clock);
  // Not yet mixed since it started: it starts at the next mix at the earliest.
  const double sinceMix = h.mixed ? std::max(0.0, now - lead - h.clock) : 0.0;
  const double heard = h.position + h.pace * (sinceMix - h.latency);
  const double measured = (h.expected - heard) / h.pace;
  if (!std::isfinite(measured) || std::fabs(measured) > kMostTrail) return false;
  trail = measured;
  return true;
}

}  // namespace

void SongClock::Follow(AudioSource* source) { S().source = source; }

const AudioSource* SongClock::followed() { return S().source; }

void SongClock::Forget(const AudioSource* source) {
  if (S().source == source) S().source = nullptr;
}

void SongClock::SetOffset(double seconds) { S().offset = std::isfinite(seconds) ? seconds : 0.0; }

double SongClock::offset() { return S().offset; }

void SongClock::SetRealTime(bool realTime) { S().realTime = realTime; }

double SongClock::trail() { return S().trail; }

void SongClock::Update() {
  const double step = Time::deltaTime();
  if (step <= 0) return;
  double measured = 0;
  if (MeasureTrail(measured)) S().trail = measured;
  const double gap = -S().trail - S().offset - (Time::songTime() - Time::time());
  if (gap == 0) return;
  const double share = std::fabs(gap) < kSettled ? gap : gap * kShare;
  const double change = std::clamp(share, (kSlowest - 1) * step, (kFastest - 1) * step);
  Time::BendSongStep(step + change);
}

void SongClock::DeviceGone() { S().haveLead = false; }

void SongClock::ClocksParted() { S().haveLead = false; }

void SongClock::Reset() { S() = State{}; }

}  // namespace tiles
