/*
 * Plays one-shot sound effects through a single shared source and keeps their on/off switch. Each
 * SFX_ method pairs a log name with its clip field and hands both to PlayEffect, which writes the
 * event and then starts the clip. The switch lives in isOn and reaches the sound only as the
 * source's volume, set by isLoadSFX and isSetSFX. Bind must list a clip or effect by name before
 * the screen layout can fill or call it.
 */
#include "audio/SfxManager.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/EventLog.h"
#include "platform/core/Log.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {

// The first object created takes the instance slot; a later one leaves it alone.
void SfxManager::Created() {
  if (!instance) instance = this;
}

// Only the registered object empties the slot, so destroying a second one does not unregister the
// first.
SfxManager::~SfxManager() {
  if (instance == this) instance = nullptr;
}

// A one-shot neither stops nor delays what already sounds; the switch does not gate it
// (with effects off it plays at volume 0).
void SfxManager::PlayEffect(const char* name, AudioClip* effect) {
  // Logged before the source is checked, so an effect asked for without a source still leaves its
  // event.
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
// The clip field is called Fail, while the log and button bindings use SFX_NodeFail.
void SfxManager::SFX_NodeFail() { PlayEffect("SFX_NodeFail", Fail); }
void SfxManager::SFX_EndGame() { PlayEffect("SFX_EndGame", EndGame); }
void SfxManager::SFX_ModeOn() { PlayEffect("SFX_ModeOn", ModeOn); }

// Applies the switch as it stands to the source and returns it, without changing it.
bool SfxManager::isLoadSFX() {
  if (aSource) aSource->SetVolume(isOn ? 1.0f : 0.0f);
  EventLog::Write("sfx", {{"name", "isLoadSFX"}, {"on", isOn}});
  return isOn;
}

// Flips the switch first, then applies it: from on, isOn becomes false, the volume 0 and the
// result false.
bool SfxManager::isSetSFX() {
  isOn = !isOn;
  if (aSource) aSource->SetVolume(isOn ? 1.0f : 0.0f);
  EventLog::Write("sfx", {{"name", "isSetSFX"}, {"on", isOn}});
  return isOn;
}

void SfxManager::Bind(TypeRegistry& types) {
  auto sfx = types.Register<SfxManager>("SfxManager");
  // These strings are the names the layout uses, so renaming one here breaks bindings that still
  // use the old name.
  sfx.Field("aSource", &SfxManager::aSource)
      .Field("Click", &SfxManager::Click)
      .Field("ClickStatus", &SfxManager::ClickStatus)
      .Field("Play", &SfxManager::Play)
      .Field("GoldUp", &SfxManager::GoldUp)
      .Field("GoldNot", &SfxManager::GoldNot)
      .Field("GoldShow", &SfxManager::GoldShow)
      .Field("WinClap", &SfxManager::WinClap)
      .Field("BoxReward", &SfxManager::BoxReward)
      .Field("Count", &SfxManager::Count)
      .Field("StarEnd", &SfxManager::StarEnd)
      .Field("ScoreUp", &SfxManager::ScoreUp)
      .Field("StarLine", &SfxManager::StarLine)
      .Field("Fail", &SfxManager::Fail)
      .Field("EndGame", &SfxManager::EndGame)
      .Field("ModeOn", &SfxManager::ModeOn);
  // Button bindings may name any effect ("SfxManager.SFX_Click").
  sfx.Op("SFX_Click", &SfxManager::SFX_Click)
      .Op("SFX_Click_Status", &SfxManager::SFX_Click_Status)
      .Op("SFX_Play", &SfxManager::SFX_Play)
      .Op("SFX_GoldUp", &SfxManager::SFX_GoldUp)
      .Op("SFX_GoldNot", &SfxManager::SFX_GoldNot)
      .Op("SFX_GoldShow", &SfxManager::SFX_GoldShow)
      .Op("SFX_WinClap", &SfxManager::SFX_WinClap)
      .Op("SFX_BoxReward", &SfxManager::SFX_BoxReward)
      .Op("SFX_Count", &SfxManager::SFX_Count)
      .Op("SFX_StarEnd", &SfxManager::SFX_StarEnd)
      .Op("SFX_ScoreUp", &SfxManager::SFX_ScoreUp)
      .Op("SFX_StarLine", &SfxManager::SFX_StarLine)
      .Op("SFX_NodeFail", &SfxManager::SFX_NodeFail)
      .Op("SFX_EndGame", &SfxManager::SFX_EndGame)
      .Op("SFX_ModeOn", &SfxManager::SFX_ModeOn);

}

}  // namespace tiles
