// AudioSource: the component that plays clips, with one-shots, volume, pitch and time.
// Play, pause, stop, playback time read and set, loop.
//
//   play      on a paused source resumes; on a stopped or finished one starts from 0; on a
//             playing one starts over from 0
//   stop      stops and rewinds to 0 (one-shots keep sounding)
//   one-shot  plays a clip once beside everything else on the source; one-shots overlap
//             freely and nothing cuts them (not Play, Stop, nor another one-shot), unless
//             the device's 32 effect voices all sound: then the oldest effect ends
//   volume    0..1, applied at once to all that sounds on the source, one-shots included
//   mute      a separate gain on the source's output: silences without touching volume
//   pitch     resampling: speed and key together (1 = normal)
//   time      seconds into the clip; 0 before playback has advanced; settable while playing
//
// The public fields are what the screen layout sets. Write them through the Set... calls to
// take effect at once; a field written directly takes effect at the next AudioDevice::Update.
// The source does not own its clips; they must outlive it (AudioLibrary keeps them for the run).
#pragma once

#include <memory>
#include <vector>

#include "platform/audio/AudioVoice.h"
#include "platform/scene/Component.h"

namespace tiles {

class AudioClip;

class AudioSource : public ComponentOf<AudioSource> {
 public:
  AudioClip* clip = nullptr;
  float volume = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
  bool mute = false;
  bool playOnAwake = false;

  AudioSource();
  AudioSource(const AudioSource& other);  // copies the settings, not what is sounding
  ~AudioSource() override;

  void Play();
  void Pause();
  void Stop();
  void PlayOneShot(AudioClip* oneShot, float volumeScale = 1.0f);

  void SetClip(AudioClip* newClip);  // stops the source first when the clip changes
  void SetVolume(float value);       // clamped to 0..1
  void SetPitch(float value);        // negative counts as 0
  void SetLoop(bool value);
  void SetMute(bool value);

  bool IsPlaying();
  bool IsPaused();
  float time();
  void SetTime(float seconds);
  // What the listener hears of the main sound (AudioVoice::Heard); false unless it plays.
  bool ReadHeard(AudioVoice::Heard& out);
  int oneShotsSounding();  // one-shots not yet finished
  // The gain the output applies: of the main sound, and of the index-th one-shot (-1 if none).
  float outputGain();
  float oneShotGain(int index);
  const AudioClip* oneShotClip(int index);  // nullptr if none

  void Started() override;

  // AudioDevice's side: applies fields written directly, refills streams, frees finished
  // one-shots; DropVoices forgets every voice (the backend is going away).
  void DeviceUpdate();
  void DropVoices();
  // The one-shot pool has taken this voice over for another effect: forgotten, not given back.
  void LoseOneShot(AudioVoice* voice);
  // The app goes to the background (true) and comes back (false): what plays pauses, and
  // plays on from there.
  void DeviceSuspend(bool suspend);
  void ForgetClip(const AudioClip* gone);

 private:
  float Gain() const;
  AudioVoice* MainVoice();  // made on demand for `clip`; nullptr without one
  void ApplySettings(bool force);

  // Gives the one-shots `ends` picks back to the pool and forgets them.
  template <class Ends>
  void GiveBackOneShots(Ends ends);

  struct OneShot {
    AudioVoice* voice;  // the device's pool's, given back when it ends
    float scale;
    bool suspended = false;
  };
  std::unique_ptr<AudioVoice> voice_;
  std::vector<OneShot> oneShots_;
  float appliedGain_ = -1.0f;
  float appliedPitch_ = -1.0f;
  bool appliedLoop_ = false;
  bool suspended_ = false;  // the main sound was playing when the app went to the background
};

}  // namespace tiles
