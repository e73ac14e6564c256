#include "platform/audio/SongClock.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

#include "platform/audio/AudioSource.h"
#include "platform/core/Time.h"

namespace tiles {
namespace {

constexpr double kShare = 0.3;         // of the gap closed each frame
constexpr double kSlowest = 0.25;      // of the game's step, at the least
constexpr double kFastest = 1.75;      // of the game's step, at the most
// A lead is the least of the last few seconds' reads: the device's over more seconds, as a
// read just after a mix made on time is rarer (OpenAL Soft's null driver mixes up to half a
// period late), at most some 0.4 ms off a sound card's clock that drifts by 50 parts per million.
constexpr int kDeviceLeadSeconds = 8;
constexpr int kReadLagSeconds = 4;
constexpr double kSettled = 1e-5;      // a gap this small is closed at once
constexpr double kMostTrail = 1.0;     // a larger gap is no song being followed (a loop's wrap)

// The least of a value read over the last `Seconds` seconds (by whole second of the steady
// clock), so a clock that drifts is followed within a few seconds.
template <int Seconds>
class Least {
 public:
  double Add(double at, double value) {
    const auto second = static_cast<int64_t>(std::floor(at));
    if (!any_ || second < second_ || second - second_ >= Seconds) {
      bySecond_.fill(value);
      second_ = second;
      any_ = true;
    }
    for (; second_ < second; ++second_) bySecond_[Slot(second_ + 1)] = value;
    double& slot = bySecond_[Slot(second)];
    slot = std::min(slot, value);
    return *std::min_element(bySecond_.begin(), bySecond_.end());
  }
  void Clear() { any_ = false; }

 private:
  static size_t Slot(int64_t second) { return static_cast<size_t>(((second % Seconds) + Seconds) % Seconds); }
  std::array<double, Seconds> bySecond_{};
  int64_t second_ = 0;
  bool any_ = false;
};

struct State {
  AudioSource* source = nullptr;
  SongClock::Reader reader;
  double offset = 0;
  bool realTime = true;
  double trail = 0;
  bool moving = false;    // the last frame heard the sound moving
  bool catchUp = false;   // heard moving again: the gap closes as fast as the steps allow
  // A mix at `clock` on the device's clock was done by `clock + deviceLead` on the steady
  // clock: the least of (read moment - clock), seen in reads just after a mix. Both clocks
  // run on while the app is in the background, so this holds across it.
  Least<kDeviceLeadSeconds> deviceLead;
  // A frame's read comes a little after the frame's moment on the game clock; the least of
  // (read moment - game clock) is that of a read made as the frame began. The game clock
  // stands still in the background, so this is measured afresh after it.
  Least<kReadLagSeconds> readLag;
};

State& S() {
  static State state;
  return state;
}

bool Read(AudioVoice::Heard& h) {
  if (S().reader) return S().reader(h);
  return S().source && S().source->ReadHeard(h);
}

// What a frame's read of the followed source says.
struct Reading {
  bool heard = false;     // something plays
  bool moving = false;    // the device has mixed it since it last started
  bool measured = false;  // and how far it trails the game clock is known:
  double trail = 0;       // seconds of game time the sound trails the game clock by now
};

Reading ReadTrail() {
  Reading r;
  AudioVoice::Heard h;
  if (!Read(h)) return r;
  r.heard = true;
  r.moving = h.mixed;
  if (h.exact) {
    r.measured = true;
    return r;
  }
  if (!S().realTime || h.pace <= 0) return r;
  const double now = Time::time();
  // The game-clock moment of the mix the read shows.
  const double mixedAt =
      h.clock + S().deviceLead.Add(h.readAt, h.readAt - h.clock) - S().readLag.Add(h.readAt, h.readAt - now);
  // Not yet mixed since it started: it starts at the next mix at the earliest.
  const double sinceMix = h.mixed ? std::max(0.0, now - mixedAt) : 0.0;
  const double heard = h.position + h.pace * (sinceMix - h.latency);
  const double trail = (h.expected - heard) / h.pace;
  if (!std::isfinite(trail) || std::fabs(trail) > kMostTrail) return r;
  r.measured = true;
  r.trail = trail;
  return r;
}

}  // namespace

void SongClock::Follow(AudioSource* source) {
  S().source = source;
  S().reader = nullptr;
}

void SongClock::FollowReader(Reader reader) {
  S().source = nullptr;
  S().reader = std::move(reader);
}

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
  const Reading r = ReadTrail();
  // Nothing plays (paused, between songs): the clock keeps its gap, so what stood still with
  // the song (the field at a loss) goes on with it in step.
  if (!r.heard) {
    S().moving = false;
    return;
  }
  // Heard moving again after a spell (a start, a pause, the background): the sound may have
  // moved by up to a mix against the pictures, and is caught up with in a frame or two.
  if (r.moving && !S().moving) S().catchUp = true;
  S().moving = r.moving;
  if (r.measured) S().trail = r.trail;
  const double gap = -S().trail - S().offset - (Time::songTime() - Time::time());
  if (gap == 0) {
    S().catchUp = false;
    return;
  }
  const double share = S().catchUp || std::fabs(gap) < kSettled ? gap : gap * kShare;
  const double change = std::clamp(share, (kSlowest - 1) * step, (kFastest - 1) * step);
  if (change == share) S().catchUp = false;
  Time::BendSongStep(step + change);
}

void SongClock::DeviceClockRead(double readAt, double clock) { S().deviceLead.Add(readAt, readAt - clock); }

void SongClock::DeviceGone() {
  S().deviceLead.Clear();
  S().readLag.Clear();
}

void SongClock::ClocksParted() { S().readLag.Clear(); }

void SongClock::Reset() { S() = State{}; }

}  // namespace tiles
