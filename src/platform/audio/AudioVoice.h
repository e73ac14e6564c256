// AudioVoice (engine internals): one sound of a clip as the backend plays it (a source's main
// sound, or one one-shot). AudioSource drives voices; AudioDevice makes them for the current backend.
//
// A voice of the one-shot pool (VoicePool) is made without a clip and bound to one short clip
// after another; it is only handed out bound.
//
// Behaviour every backend keeps: Play on a paused voice resumes; Play on a stopped or
// finished voice starts from 0; Play on a playing voice starts over from 0; Stop rewinds;
// the time reads 0 until playback has advanced; a voice that reaches the end of a clip it
// does not loop stops and reads 0 again.
#pragma once

#include "platform/core/Assert.h"

namespace tiles {

class AudioClip;

class AudioVoice {
 public:
  enum class State { Stopped, Playing, Paused };

  // What the listener hears, for keeping pictures with the sound. The clip `position` was
  // mixed at `clock` seconds of the device's clock and reaches the ear `latency` device
  // seconds later; while playing it moves `pace` clip seconds per device second. It was read
  // at `readAt` seconds of the machine's steady clock, which runs on while the game clock
  // stands still. `expected` is the clip position the game clock gives the voice now.
  struct Heard {
    double position = 0;
    double clock = 0;
    double readAt = 0;
    double latency = 0;
    double pace = 0;
    double expected = 0;
    bool mixed = false;  // playback has moved since it last started or jumped
    bool exact = false;  // the voice keeps the game clock itself: it is heard as it plays
  };

  explicit AudioVoice(const AudioClip& clip) : clip_(&clip) {}
  virtual ~AudioVoice() = default;
  AudioVoice(const AudioVoice&) = delete;
  AudioVoice& operator=(const AudioVoice&) = delete;

  const AudioClip& clip() const {
    TILES_ASSERT(clip_);
    return *clip_;
  }

  // The pool's side: Bind takes a short clip, stopped at 0 with gain and pitch 1 and no
  // loop; Unbind stops and lets the clip go (it may be freed next).
  virtual void Bind(const AudioClip& clip) { clip_ = &clip; }
  virtual void Unbind() { clip_ = nullptr; }

  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void Stop() = 0;
  virtual State state() = 0;
  virtual double time() = 0;              // seconds into the clip
  virtual void SetTime(double seconds) = 0;  // clamped to the clip; keeps the state
  virtual void SetGain(float gain) = 0;
  virtual float gain() = 0;               // as the backend holds it
  virtual void SetPitch(float pitch) = 0;
  virtual void SetLooping(bool loop) = 0;
  // Once a frame: refills a stream, notices the end.
  virtual void Update() {}
  // False unless playing.
  virtual bool ReadHeard(Heard& out) = 0;

 protected:
  AudioVoice() = default;  // unbound, for the pool

 private:
  const AudioClip* clip_ = nullptr;
};

}  // namespace tiles
