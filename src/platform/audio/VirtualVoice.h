// VirtualVoice (engine internals): a voice that makes no sound and keeps time by the game clock.
//
// While playing, its time is the time it started from plus the game time since then times
// the pitch, exactly, so tests and scripted runs are deterministic. It ends at the clip's
// length (or wraps when looping). With a stopped clock (the `none` backend) its time stays 0.
#pragma once

#include "platform/audio/AudioVoice.h"

namespace tiles {

class VirtualVoice : public AudioVoice {
 public:
  VirtualVoice(const AudioClip& clip, bool clockRuns);
  explicit VirtualVoice(bool clockRuns);  // unbound, for the one-shot pool

  void Bind(const AudioClip& clip) override;
  void Unbind() override;

  void Play() override;
  void Pause() override;
  void Stop() override;
  State state() override;
  double time() override;
  void SetTime(double seconds) override;
  void SetGain(float gain) override { gain_ = gain; }
  float gain() override { return gain_; }
  void SetPitch(float pitch) override;
  void SetLooping(bool loop) override;
  bool ReadHeard(Heard& out) override;

 private:
  double Now() const;
  void Reset();  // stopped at 0, pitch and gain 1, no loop
  void Settle();  // folds the time played so far in and notices the end of the clip
  // Where the voice stands now, without folding it in: reads never change the state, so a
  // run reads the same times whether or not anything asks for them.
  void Current(State& state, double& position) const;

  bool clockRuns_;
  State state_ = State::Stopped;
  double position_ = 0;  // seconds into the clip at base_
  double base_ = 0;      // game time position_ was taken at
  double pitch_ = 1;
  bool loop_ = false;
  float gain_ = 1;
};

}  // namespace tiles
