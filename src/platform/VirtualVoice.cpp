/*
 * Tracks where a clip's playback would be by arithmetic on a clock. position_ holds the place
 * reached at time base_, and Settle brings both up to date, then wraps or stops at the clip's end.
 * The queries and most setters settle first, so elapsed time is counted under the old settings.
 */
#include "platform/VirtualVoice.h"

#include <algorithm>
#include <cmath>

#include "platform/AudioClip.h"
#include "platform/Time.h"

namespace tiles {

VirtualVoice::VirtualVoice(const AudioClip& clip, bool clockRuns) : AudioVoice(clip), clockRuns_(clockRuns) {}

// With the clock off, time stands still and a playing voice never advances.
double VirtualVoice::Now() const { return clockRuns_ ? Time::time() : 0.0; }

void VirtualVoice::Rebase() {
  if (state_ == State::Playing) position_ += (Now() - base_) * pitch_;
  base_ = Now();
}

void VirtualVoice::Settle() {
  if (state_ != State::Playing) return;
  Rebase();
  const double length = clip().length();
  if (position_ < length) return;
  if (loop_ && length > 0) {
    // A 2 second loop that reached 4.5 resumes at 0.5.
    position_ = std::fmod(position_, length);
  } else {
    state_ = State::Stopped;
    position_ = 0;
  }
}

void VirtualVoice::Play() {
  Settle();
  if (state_ != State::Paused) position_ = 0;  // stopped, finished or playing: from the start
  state_ = State::Playing;
  base_ = Now();
}

void VirtualVoice::Pause() {
  Settle();
  if (state_ == State::Playing) state_ = State::Paused;
}

void VirtualVoice::Stop() {
  state_ = State::Stopped;
  position_ = 0;
}

AudioVoice::State VirtualVoice::state() {
  Settle();
  return state_;
}

double VirtualVoice::time() {
  Settle();
  return position_;
}

void VirtualVoice::SetTime(double seconds) {
  Settle();
  if (state_ == State::Stopped) return;  // a stopped voice stays rewound
  position_ = std::clamp(seconds, 0.0, clip().length());
  base_ = Now();
  // Seeking a playing voice to the very end wraps or stops it at once.
  Settle();
}

void VirtualVoice::SetPitch(float pitch) {
  Settle();
  pitch_ = std::max(0.0f, pitch);
}

void VirtualVoice::SetLooping(bool loop) {
  Settle();
  // Set after settling, so a voice that already ran out stays stopped.
  loop_ = loop;
}

}  // namespace tiles
