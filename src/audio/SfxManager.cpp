/*
 * Plays one-shot effects on a single shared source, with each public SFX method passing its clip
 * and its own name to PlayEffect. The name serves the event log and the error line only. The
 * switch works apart from this path: it changes the volume of the source, so effects are still
 * started and logged while it is off.
 */
#include "audio/SfxManager.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/EventLog.h"
#include "platform/core/Log.h"

namespace tiles {

void SfxManager::Created() {
  // The first component created stays the shared instance; a later one does not replace it.
  if (!instance) instance = this;
}

SfxManager::~SfxManager() {
  // Only the registered component clears the pointer, so destroying another one leaves it valid.
  if (instance == this) instance = nullptr;
}

// A one-shot neither stops nor delays what already sounds; the switch does not gate it
// (with effects off it plays at volume 0).
void SfxManager::PlayEffect(const char* name, AudioClip* effect) {
  if (EventLog::IsOpen()) EventLog::Write("sfx", {{"name", name}});
  if (!aSource) {
    Log::Line("SfxManager.%s: no audio source", name);
    return;
  }
  aSource->PlayOneShot(effect);
}

void SfxManager::SFX_Click() { PlayEffect("SFX_Click", Click); }
void SfxManager::SFX_Click_Status() { PlayEffect("SFX_Click_Status", ClickStatus); }
void SfxManager::SFX_Play() { PlayEffect("SFX_Play", Play); }
void SfxManager::SFX_GoldUp() { PlayEffect("SFX_GoldUp", GoldUp); }
void SfxManager::SFX_GoldNot() { PlayEffect("SFX_GoldNot", GoldNot); }
void SfxManager::SFX_GoldShow() { PlayEffect("SFX_GoldShow", GoldShow); }
void SfxManager::SFX_WinClap() { PlayEffect("SFX_WinClap", WinClap); }
void SfxManager::SFX_BoxReward() { PlayEffect("SFX_BoxReward", BoxReward); }
void SfxManager::SFX_Count() { PlayEffect("SFX_Count", Count); }
void SfxManager::SFX_StarEnd() { PlayEffect("SFX_StarEnd", StarEnd); }
void SfxManager::SFX_ScoreUp() { PlayEffect("SFX_ScoreUp", ScoreUp); }
void SfxManager::SFX_StarLine() { PlayEffect("SFX_StarLine", StarLine); }
void SfxManager::SFX_NodeFail() { PlayEffect("SFX_NodeFail", Fail); }
void SfxManager::SFX_EndGame() { PlayEffect("SFX_EndGame", EndGame); }
void SfxManager::SFX_ModeOn() { PlayEffect("SFX_ModeOn", ModeOn); }

bool SfxManager::isLoadSFX() {
  // Applies the switch as it stands, without changing it, and returns it.
  if (aSource) aSource->SetVolume(isOn ? 1.0f : 0.0f);
  EventLog::Write("sfx", {{"name", "isLoadSFX"}, {"on", isOn}});
  return isOn;
}

bool SfxManager::isSetSFX() {
  // Flips the switch first, so the volume, the log and the returned value all carry the new state.
  isOn = !isOn;
  if (aSource) aSource->SetVolume(isOn ? 1.0f : 0.0f);
  EventLog::Write("sfx", {{"name", "isSetSFX"}, {"on", isOn}});
  return isOn;
}

}  // namespace tiles
