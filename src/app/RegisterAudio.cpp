/*
 * Gives the layout names to one audio component and two sound managers. Each chain starts from the
 * registry with a type's name, then pairs strings with member pointers: Field for data the layout
 * can set, Op for methods a button binding can call. Nothing is created or played here. The
 * compiler checks each member pointer but not the string beside it, so a renamed member breaks the
 * build while a changed string only shows when a layout still uses the old one.
 */
#include "app/Registration.h"
#include "audio/MusicManager.h"
#include "audio/SfxManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {

void RegisterAudioTypes() {
  auto& registry = TypeRegistry::Get();

  // Play, Pause and Stop are ops, while playOnAwake and the sound settings are plain data.
  registry.Register<AudioSource>("AudioSource")
      .Field("clip", &AudioSource::clip)
      .Field("volume", &AudioSource::volume)
      .Field("pitch", &AudioSource::pitch)
      .Field("loop", &AudioSource::loop)
      .Field("mute", &AudioSource::mute)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Op("Play", &AudioSource::Play)
      .Op("Pause", &AudioSource::Pause)
      .Op("Stop", &AudioSource::Stop);

  // The strings copy the members' spelling, isFirts included, so a layout has to write it the same
  // way.
  registry.Register<MusicManager>("MusicManager")
      .Field("aSource", &MusicManager::aSource)
      .Field("isOn", &MusicManager::isOn)
      .Field("SongPlay", &MusicManager::SongPlay)
      .Field("isFirts", &MusicManager::isFirts)
      .Op("PlayMainMusic", &MusicManager::PlayMainMusic)
      .Op("StopMusicMain", &MusicManager::StopMusicMain)
      .Op("LoadPlaySong", &MusicManager::LoadPlaySong)
      .Op("PlayNow", &MusicManager::PlayNow)
      .Op("PlaySongEL", &MusicManager::PlaySongEL)
      .Op("setPitch", &MusicManager::setPitch)
      .Op("PauseMusic", &MusicManager::PauseMusic)
      .Op("RePauseMusic", &MusicManager::RePauseMusic);

  // The registration is kept in a local so that the fields and the ops can be added in two
  // statements.
  auto sfx = registry.Register<SfxManager>("SfxManager");
  // Fifteen effects sit beside aSource, and each has an SFX_ op below. The names do not always
  // match: the field Fail goes with SFX_NodeFail, and ClickStatus with SFX_Click_Status.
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
