/*
 * Lends voices to sources and takes them back; a slot is free exactly while its owner is null.
 * Take hands out a raw pointer to a voice the pool still owns, and Give finds the voice again by
 * that pointer, first among the slots, then among the streamed ones. Sources must return what they
 * still hold before the pool is destroyed.
 */
#include "platform/audio/VoicePool.h"

#include <algorithm>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/OpenAlVoice.h"
#include "platform/audio/VirtualVoice.h"
#include "platform/core/Assert.h"
#include "platform/core/Log.h"

namespace tiles {

VoicePool::VoicePool(AudioDevice::Backend backend) : slots_(kVoices) {
  bool silent = false;
  for (Slot& slot : slots_) {
    if (backend == AudioDevice::Backend::Device) {
      auto voice = std::make_unique<OpenAlVoice>();
      if (voice->IsValid()) {
        slot.voice = std::move(voice);
        continue;
      }
      silent = true;
    }
    // Also reached when the device yields no valid voice: the silent one runs on game time, so a
    // non-looping effect still ends at its clip's length.
    slot.voice = std::make_unique<VirtualVoice>(backend != AudioDevice::Backend::None);
  }
  if (silent) Log::Line("audio: the sound device gave too few sources; some effects play silently");
}

VoicePool::~VoicePool() {
  // Every source has given its voices back (AudioDevice::Shutdown drops them first).
  TILES_ASSERT(freeCount() == kVoices && streamed_.empty());
}

VoicePool::Slot* VoicePool::Free() {
  auto it = std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.owner; });
  return it == slots_.end() ? nullptr : &*it;
}

VoicePool::Slot* VoicePool::Oldest() {
  // Free slots keep old stamps and would be compared too, so Take calls this only when none is
  // free. With stamps 1 to 32, the next Take reuses slot 1's voice and stamps it 33.
  return &*std::min_element(slots_.begin(), slots_.end(),
                            [](const Slot& a, const Slot& b) { return a.takenAt < b.takenAt; });
}

AudioVoice* VoicePool::Take(const AudioClip& clip, AudioSource* owner) {
  TILES_ASSERT(owner);
  if (clip.IsStreamed()) {
    streamed_.push_back(AudioDevice::CreateVoice(clip));
    return streamed_.back().get();
  }
  Slot* slot = Free();
  if (!slot) {
    slot = Oldest();
    // The old owner must drop its pointer before the voice is bound to another clip.
    slot->owner->LoseOneShot(slot->voice.get());
    slot->voice->Unbind();
  }
  slot->voice->Bind(clip);
  slot->owner = owner;
  slot->takenAt = ++taken_;
  return slot->voice.get();
}

void VoicePool::Give(AudioVoice* voice) {
  for (Slot& slot : slots_) {
    if (slot.voice.get() != voice) continue;
    TILES_ASSERT(slot.owner);
    slot.voice->Unbind();
    slot.owner = nullptr;
    return;
  }
  auto it = std::find_if(streamed_.begin(), streamed_.end(), [voice](const auto& v) { return v.get() == voice; });
  TILES_ASSERT(it != streamed_.end());
  // Erasing destroys a streamed voice, so the caller's pointer dangles afterwards.
  if (it != streamed_.end()) streamed_.erase(it);
}

int VoicePool::freeCount() const {
  return static_cast<int>(std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.owner; }));
}

}  // namespace tiles
