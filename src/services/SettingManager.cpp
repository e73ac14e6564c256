/*
 * Slides the settings panel over the menu and passes each row's press on to the service behind it.
 * LoadSetting makes sure StartUp has recorded the closed x, hides the level list and slides the
 * panel to 0; Button_X_Click slides it back and then restores the list. The music and effects
 * switches show what their managers answer, while vibration is held here in isVib and passed on to
 * Haptics. CalibrationManager calls ShowOffset after a save, so the row behind its screen is up to
 * date.
 */
#include "services/SettingManager.h"

#include "ads/AdsManager.h"
#include "audio/AudioOffset.h"
#include "audio/MusicManager.h"
#include "audio/SfxManager.h"
#include "platform/anim/Tween.h"
#include "platform/core/EventLog.h"
#include "platform/io/Haptics.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Text.h"
#include "services/CalibrationManager.h"
#include "services/GameManager.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {
namespace {

void WriteSetting(const char* name, bool on) { EventLog::Write("setting", {{"name", name}, {"on", on}}); }

}  // namespace

// The closing slide calls back into this object, so it has to be killed here.
SettingManager::~SettingManager() {
  if (Popup) TweenEngine::KillTarget(Popup);
  if (instance == this) instance = nullptr;
}

void SettingManager::Created() {
  if (!instance) instance = this;
}

void SettingManager::Started() { StartUp(); }

// The menu opens the panel and calls LoadSetting in the same step, before the engine has
// started the panel's components: the start routine must have run by then.
void SettingManager::StartUp() {
  // LoadSetting and Started both come here, and the first one does the work. A second run could
  // take the open position for the closed one and would switch isVib back on.
  if (_isStarted) return;
  _isStarted = true;
  isVib = true;
  if (Popup) olsXPos = Popup->LocalPosition().x;
  // A missing manager is drawn as on, the state in which the switches start.
  CheckVolume(ButtonSFX, SfxManager::instance ? SfxManager::instance->isLoadSFX() : true);
  CheckVolume(ButtonMusic, MusicManager::instance ? MusicManager::instance->isLoadMusic() : true);
  if (ButtonVibra) ButtonVibra->sprite = ButtonOn;
}

void SettingManager::CheckVolume(Image* image, bool isB) {
  if (image) image->sprite = isB ? ButtonOn : ButtonOff;
}

// --- sliding in and out

void SettingManager::LoadSetting() {
  StartUp();
  // Read again at every opening, since the offset can change while the panel is closed.
  ShowOffset();
  EventLog::Write("screen", {{"name", gameObject()->name}});
  if (LevelGame) LevelGame->SetActive(false);
  if (TabsGame) TabsGame->SetActive(false);
  if (!Popup) return;
  TweenEngine::KillTarget(Popup);
  // The banner waits for the slide to end, so closing the panel early also cancels it along with
  // the tween.
  tween::LocalMoveX(Popup, 0, kSlide).SetEase(Ease::Linear).OnComplete([] {
    if (AdsManager::instance) AdsManager::instance->Show_Banner();
  });
}

void SettingManager::Button_X_Click() {
  Click();
  if (AdsManager::instance) AdsManager::instance->Hide_Banner();
  if (!Popup) return;
  TweenEngine::KillTarget(Popup);
  tween::LocalMoveX(Popup, olsXPos, kSlide).SetEase(Ease::Linear).OnComplete([this] {
    // The list comes back only when the panel is fully out, in the same step that switches the
    // panel off.
    if (LevelGame) LevelGame->SetActive(true);
    if (TabsGame) TabsGame->SetActive(true);
    gameObject()->SetActive(false);
  });
}

// --- the switches and links

void SettingManager::Button_Music() {
  Click();
  // Despite its name, the call's answer is taken as the state after the press: it picks the
  // picture and goes into the log.
  const bool on = MusicManager::instance ? MusicManager::instance->isSetMusic() : false;
  CheckVolume(ButtonMusic, on);
  WriteSetting("music", on);
}

void SettingManager::Button_SFX() {
  Click();
  const bool on = SfxManager::instance ? SfxManager::instance->isSetSFX() : false;
  CheckVolume(ButtonSFX, on);
  WriteSetting("sfx", on);
}

void SettingManager::Button_Vibation() {
  Click();
  isVib = !isVib;
  if (ButtonVibra) ButtonVibra->sprite = isVib ? ButtonOn : ButtonOff;
  // Set before the pulse below, so that the pulse is asked for under the new setting.
  Haptics::SetEnabled(isVib);
  WriteSetting("vibration", isVib);
  Haptics::RigidImpact();
}

void SettingManager::Button_Calibration() {
  Click();
  CalibrationManager* calibration = CalibrationManager::instance;
  if (!calibration) return;
  // Close switches the calibration object off and LoadCalibration does not switch it on, so each
  // opening has to do that first.
  calibration->gameObject()->SetActive(true);
  calibration->LoadCalibration();
}

// Takes no value but reads the current offset, so a caller must store a new one before calling.
// Shown gives the row the same format as the calibration screen.
void SettingManager::ShowOffset() {
  if (!txtOffset) return;
  txtOffset->text = CalibrationManager::Shown(AudioOffset::Current());
}

void SettingManager::Button_Rate() {
  Click();
  if (GameManager::instance) GameManager::instance->OpenStorePage();
}

void SettingManager::Button_Privacy() {
  Click();
  if (GameManager::instance) GameManager::instance->OpenPolicyPage();
}

void SettingManager::Click() {
  if (SfxManager::instance) SfxManager::instance->SFX_Click();
}

// olsXPos and isVib are left out because StartUp sets them.
void SettingManager::Bind(TypeRegistry& types) {
  types.Register<SettingManager>("SettingManager")
      .Field("LevelGame", &SettingManager::LevelGame)
      .Field("TabsGame", &SettingManager::TabsGame)
      .Field("Popup", &SettingManager::Popup)
      .Field("ButtonMusic", &SettingManager::ButtonMusic)
      .Field("ButtonSFX", &SettingManager::ButtonSFX)
      .Field("ButtonVibra", &SettingManager::ButtonVibra)
      .Field("ButtonOn", &SettingManager::ButtonOn)
      .Field("ButtonOff", &SettingManager::ButtonOff)
      .Field("txtOffset", &SettingManager::txtOffset)
      .Op("LoadSetting", &SettingManager::LoadSetting)
      .Op("Button_Music", &SettingManager::Button_Music)
      .Op("Button_SFX", &SettingManager::Button_SFX)
      .Op("Button_Vibation", &SettingManager::Button_Vibation)
      .Op("Button_Calibration", &SettingManager::Button_Calibration)
      .Op("Button_Rate", &SettingManager::Button_Rate)
      .Op("Button_Privacy", &SettingManager::Button_Privacy)
      .Op("Button_X_Click", &SettingManager::Button_X_Click);
}

}  // namespace tiles
