// SfxManager: the game's short sound effects, each one clip played once on the effects
// source. Effects overlap freely: starting one never cuts another. The effects switch acts
// through the source's volume, which scales what is already sounding too.
#pragma once

#include "platform/scene/Component.h"

namespace tiles {

class AudioClip;
class AudioSource;
class TypeRegistry;

class SfxManager : public ComponentOf<SfxManager> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  static inline SfxManager* instance = nullptr;

  AudioSource* aSource = nullptr;
  AudioClip* Click = nullptr;
  AudioClip* ClickStatus = nullptr;
  AudioClip* Play = nullptr;
  AudioClip* GoldUp = nullptr;
  AudioClip* GoldNot = nullptr;
  AudioClip* GoldShow = nullptr;
  AudioClip* WinClap = nullptr;
  AudioClip* BoxReward = nullptr;
  AudioClip* Count = nullptr;
  AudioClip* StarEnd = nullptr;
  AudioClip* ScoreUp = nullptr;
  AudioClip* StarLine = nullptr;
  AudioClip* Fail = nullptr;
  AudioClip* EndGame = nullptr;
  AudioClip* ModeOn = nullptr;
  bool isOn = true;

  SfxManager() = default;
  SfxManager(const SfxManager& other) = default;
  ~SfxManager() override;
  void Created() override;

  void SFX_Click();
  void SFX_Click_Status();
  void SFX_Play();
  void SFX_GoldUp();
  void SFX_GoldNot();
  void SFX_GoldShow();
  void SFX_WinClap();
  void SFX_BoxReward();
  void SFX_Count();
  void SFX_StarEnd();
  void SFX_ScoreUp();
  void SFX_StarLine();
  void SFX_NodeFail();
  void SFX_EndGame();
  void SFX_ModeOn();

  bool isLoadSFX();
  bool isSetSFX();

 private:
  void PlayEffect(const char* name, AudioClip* effect);
};

}  // namespace tiles
