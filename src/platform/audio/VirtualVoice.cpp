/*
 * Works out a voice's place in its clip from the game clock instead of playing anything. The
 * state, the position and the game time it was taken at form an anchor, and Current projects that
 * anchor to now; state(), time() and ReadHeard answer from the projection alone. Play, Pause,
 * SetTime, SetPitch and SetLooping first call Settle, which moves the anchor to now, so a change
 * leaves the time already played as it was.
 */
#include "platform/audio/VirtualVoice.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioClip.h"
#include "platform/core/Time.h"

namespace tiles {

VirtualVoice::VirtualVoice(const AudioClip& clip, bool clockRuns) : AudioVoice(clip), clockRuns_(clockRuns) {}

VirtualVoice::VirtualVoice(bool clockRuns) : clockRuns_(clockRuns) {}

void VirtualVoice::Bind(const AudioClip& clip) {
  AudioVoice::Bind(clip);
  Reset();
}

void VirtualVoice::Unbind() {
  Reset();
  AudioVoice::Unbind();
}

void VirtualVoice::Reset() {
  state_ = State::Stopped;
  position_ = 0;
  base_ = 0;
  pitch_ = 1;
  loop_ = false;
  gain_ = 1;
}

double VirtualVoice::Now() const { return clockRuns_ ? Time::time() : 0.0; }

void VirtualVoice::Current(State& state, double& position) const {
  state = state_;
  position = position_;
  if (state_ != State::Playing) return;
  position += (Now() - base_) * pitch_;
  const double length = clip().length();
  if (position < length) return;
  // With a 10 s clip at 8 s and pitch 2, 3 s of game time give 14: a loop goes on from 4, a single
  // play is stopped at 0.
  if (loop_ && length > 0) {
    position = std::fmod(position, length);
  } else {
    state = State::Stopped;
    position = 0;
  }
}

void VirtualVoice::Settle() {
  // The members are passed as their own outputs, so Current must finish reading each one before it
  // changes it.
  Current(state_, position_);
  base_ = Now();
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
  State state;
  double position;
  Current(state, position);
  return state;
}

double VirtualVoice::time() {
  State state;
  double position;
  Current(state, position);
  return position;
}

void VirtualVoice::SetTime(double seconds) {
  Settle();
  if (state_ == State::Stopped) return;  // a stopped voice stays rewound
  position_ = std::clamp(seconds, 0.0, clip().length());
  base_ = Now();
  // A seek to the very end counts as reaching it: a loop wraps to 0, a single play stops.
  Settle();
}

bool VirtualVoice::ReadHeard(Heard& out) {
  State state;
  double position;
  Current(state, position);
  out = Heard{};
  out.position = position;
  out.expected = position;
  out.pace = pitch_;
  out.mixed = true;
  out.exact = true;
  return state == State::Playing;
}

void VirtualVoice::SetPitch(float pitch) {
  Settle();
  pitch_ = std::max(0.0f, pitch);
}

void VirtualVoice::SetLooping(bool loop) {
  Settle();
  loop_ = loop;
}

}  // namespace tiles
