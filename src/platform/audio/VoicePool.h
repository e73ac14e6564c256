// VoicePool (engine internals): the voices one-shot effects play on, made once for the
// backend and reused, so playing an effect allocates nothing.
//
// kVoices unbound voices wait in the pool. Take binds a free one to a short clip for a
// source; Give unbinds it and puts it back. When every voice sounds, Take takes over the one
// that began longest ago (its source forgets it: that effect is cut short), so the pool never
// grows, and a backend whose voices never end (`none`) cannot use it up. A streamed clip
// played as a one-shot gets a voice of its own, freed when it is given back.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/AudioDevice.h"

namespace tiles {

class AudioClip;
class AudioSource;
class AudioVoice;

class VoicePool {
 public:
  static constexpr int kVoices = 32;

  explicit VoicePool(AudioDevice::Backend backend);
  ~VoicePool();
  VoicePool(const VoicePool&) = delete;
  VoicePool& operator=(const VoicePool&) = delete;

  AudioVoice* Take(const AudioClip& clip, AudioSource* owner);
  void Give(AudioVoice* voice);
  int freeCount() const;

 private:
  struct Slot {
    std::unique_ptr<AudioVoice> voice;
    AudioSource* owner = nullptr;  // nullptr while free
    uint64_t takenAt = 0;
  };
  Slot* Free();
  Slot* Oldest();

  std::vector<Slot> slots_;
  std::vector<std::unique_ptr<AudioVoice>> streamed_;  // one-shots of streamed clips
  uint64_t taken_ = 0;
};

}  // namespace tiles
