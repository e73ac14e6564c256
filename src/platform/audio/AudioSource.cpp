/*
 * Plays one main sound on a voice the source owns and any number of overlapping one-shots on
 * voices borrowed from the device's pool. The public fields are the wanted settings; ApplySettings
 * compares them with the last applied values and passes changes on to the voices. The source
 * registers with AudioDevice for its whole life, and the device's calls then drive updates,
 * suspension and the release of voices.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/VoicePool.h"
#include "platform/scene/GameObject.h"
#include "platform/core/Log.h"

namespace tiles {

AudioSource::AudioSource() { AudioDevice::Attach(this); }

// The copy registers under its own address and starts without voices; its applied values keep
// their defaults.
AudioSource::AudioSource(const AudioSource& other)
    : ComponentOf(other),
      clip(other.clip),
      volume(other.volume),
      pitch(other.pitch),
      loop(other.loop),
      mute(other.mute),
      playOnAwake(other.playOnAwake) {
  AudioDevice::Attach(this);
}

AudioSource::~AudioSource() {
  // One-shot voices are plain pointers into the pool, so they must be given back explicitly;
  // Detach then removes the pointer the device would otherwise still call.
  DropVoices();
  AudioDevice::Detach(this);
}

void AudioSource::Started() {
  if (playOnAwake) Play();
}

float AudioSource::Gain() const { return mute ? 0.0f : std::clamp(volume, 0.0f, 1.0f); }

AudioVoice* AudioSource::MainVoice() {
  if (!clip) return nullptr;
  // The clip field can be written directly, so the voice's own clip is compared with it and a
  // voice for another clip is replaced. The new voice has received no settings yet, hence the
  // forced apply.
  if (!voice_ || &voice_->clip() != clip) {
    voice_ = AudioDevice::CreateVoice(*clip);
    ApplySettings(true);
  }
  return voice_.get();
}

// Hands the fields to every voice that sounds, when they changed (or for a new voice).
void AudioSource::ApplySettings(bool force) {
  // The applied gain and pitch start at -1, which neither value can reach, so the first call
  // always passes them on. A one-shot gets the product: volume 0.5 with scale 0.4 sounds at 0.2.
  const float gain = Gain();
  const float p = std::max(0.0f, pitch);
  if (force || gain != appliedGain_) {
    if (voice_) voice_->SetGain(gain);
    for (auto& o : oneShots_) o.voice->SetGain(gain * o.scale);
  }
  if (force || p != appliedPitch_) {
    if (voice_) voice_->SetPitch(p);
    for (auto& o : oneShots_) o.voice->SetPitch(p);
  }
  if ((force || loop != appliedLoop_) && voice_) voice_->SetLooping(loop);
  appliedGain_ = gain;
  appliedPitch_ = p;
  appliedLoop_ = loop;
}

// --- playing

void AudioSource::Play() {
  AudioVoice* v = MainVoice();
  if (!v) {
    Log::Line("audio source %s has no clip to play", gameObject() ? gameObject()->name.c_str() : "(unattached)");
    return;
  }
  ApplySettings(false);
  v->Play();
}

void AudioSource::Pause() {
  if (voice_ && clip && &voice_->clip() == clip) voice_->Pause();
}

void AudioSource::Stop() {
  // Unlike Pause, this does not compare clips, so it also stops a voice left from before the clip
  // field was overwritten.
  if (voice_) voice_->Stop();
}

void AudioSource::PlayOneShot(AudioClip* oneShot, float volumeScale) {
  if (!oneShot) {
    Log::Line("audio source %s was asked to play a missing clip", gameObject() ? gameObject()->name.c_str() : "(unattached)");
    return;
  }
  ApplySettings(false);
  const float scale = std::clamp(volumeScale, 0.0f, 1.0f);
  // Room for as many as the pool has voices, so the list never grows while effects play.
  if (oneShots_.capacity() == 0) oneShots_.reserve(VoicePool::kVoices);
  // Taking a voice can end an older effect, possibly one of this source's, whose entry LoseOneShot
  // then erases; the new entry is added only afterwards.
  OneShot o{AudioDevice::TakeOneShotVoice(*oneShot, this), scale, false};
  // Pool voices are reused, and ApplySettings skips unchanged values, so gain and pitch are set
  // here before the sound starts.
  o.voice->SetGain(Gain() * scale);
  o.voice->SetPitch(std::max(0.0f, pitch));
  o.voice->Play();
  oneShots_.push_back(o);
}

// --- settings

void AudioSource::SetClip(AudioClip* newClip) {
  if (newClip == clip) return;
  Stop();
  // MainVoice makes the voice for the new clip when Play or SetTime next needs it.
  voice_.reset();
  clip = newClip;
}

void AudioSource::SetVolume(float value) {
  volume = std::clamp(value, 0.0f, 1.0f);
  ApplySettings(false);
}

void AudioSource::SetPitch(float value) {
  pitch = std::max(0.0f, value);
  ApplySettings(false);
}

void AudioSource::SetLoop(bool value) {
  loop = value;
  ApplySettings(false);
}

void AudioSource::SetMute(bool value) {
  mute = value;
  ApplySettings(false);
}

// --- state

bool AudioSource::IsPlaying() {
  return voice_ && clip && &voice_->clip() == clip && voice_->state() == AudioVoice::State::Playing;
}

bool AudioSource::IsPaused() {
  return voice_ && clip && &voice_->clip() == clip && voice_->state() == AudioVoice::State::Paused;
}

float AudioSource::time() {
  if (!voice_ || !clip || &voice_->clip() != clip) return 0.0f;
  return static_cast<float>(voice_->time());
}

bool AudioSource::ReadHeard(AudioVoice::Heard& out) {
  if (!voice_ || !clip || &voice_->clip() != clip) {
    out = AudioVoice::Heard{};
    return false;
  }
  return voice_->ReadHeard(out);
}

void AudioSource::SetTime(float seconds) {
  // Going through MainVoice creates the voice if needed, so this also works before the first Play;
  // without a clip it does nothing.
  if (AudioVoice* v = MainVoice()) v->SetTime(seconds);
}

int AudioSource::oneShotsSounding() {
  return static_cast<int>(std::count_if(oneShots_.begin(), oneShots_.end(), [](const OneShot& o) {
    // A finished one-shot stays listed until the next DeviceUpdate, so the list's size would count
    // too many.
    return o.voice->state() != AudioVoice::State::Stopped;
  }));
}

float AudioSource::outputGain() { return voice_ ? voice_->gain() : Gain(); }

float AudioSource::oneShotGain(int index) {
  if (index < 0 || index >= static_cast<int>(oneShots_.size())) return -1.0f;
  // Indices follow the current list: once entry 0 is given back, the former entry 1 answers to 0.
  return oneShots_[static_cast<size_t>(index)].voice->gain();
}

const AudioClip* AudioSource::oneShotClip(int index) {
  if (index < 0 || index >= static_cast<int>(oneShots_.size())) return nullptr;
  return &oneShots_[static_cast<size_t>(index)].voice->clip();
}

// --- the device's side

void AudioSource::DeviceUpdate() {
  ApplySettings(false);
  if (voice_) voice_->Update();
  for (auto& o : oneShots_) o.voice->Update();
  // Runs after the voices' updates, so a one-shot found stopped there goes back to the pool in the
  // same frame.
  GiveBackOneShots([](AudioVoice& v) { return v.state() == AudioVoice::State::Stopped; });
}

template <class Ends>
void AudioSource::GiveBackOneShots(Ends ends) {
  // remove_if tests each entry exactly once, so no voice is given back twice; the test must come
  // before the return, while the voice is still this source's.
  auto gone = std::remove_if(oneShots_.begin(), oneShots_.end(), [&ends](OneShot& o) {
    if (!ends(*o.voice)) return false;
    AudioDevice::GiveBackOneShotVoice(o.voice);
    return true;
  });
  oneShots_.erase(gone, oneShots_.end());
}

void AudioSource::LoseOneShot(AudioVoice* voice) {
  // Giving the voice back here would free it under the effect that now uses it.
  oneShots_.erase(std::remove_if(oneShots_.begin(), oneShots_.end(), [voice](const OneShot& o) { return o.voice == voice; }),
                  oneShots_.end());
}

void AudioSource::DeviceSuspend(bool suspend) {
  auto apply = [suspend](AudioVoice& voice, bool& suspended) {
    // Only voices playing at this moment are marked, so a sound paused beforehand stays paused on
    // return.
    if (suspend && voice.state() == AudioVoice::State::Playing) {
      voice.Pause();
      suspended = true;
    } else if (!suspend && suspended) {
      // A voice stopped in the meantime is no longer Paused and is not started again.
      if (voice.state() == AudioVoice::State::Paused) voice.Play();
      suspended = false;
    }
  };
  if (voice_) apply(*voice_, suspended_);
  for (auto& o : oneShots_) apply(*o.voice, o.suspended);
}

void AudioSource::DropVoices() {
  // The clip and settings stay, so a later Play makes a fresh voice on whichever backend is then
  // active.
  voice_.reset();
  GiveBackOneShots([](AudioVoice&) { return true; });
}

void AudioSource::ForgetClip(const AudioClip* gone) {
  // Voices are checked by their own clip, apart from the field, because a one-shot or an outdated
  // main voice may use a clip the field does not name.
  if (voice_ && &voice_->clip() == gone) voice_.reset();
  GiveBackOneShots([gone](AudioVoice& v) { return &v.clip() == gone; });
  if (clip == gone) clip = nullptr;
}

}  // namespace tiles
