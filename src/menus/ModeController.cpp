/*
 * Fills, opens and closes the mode popup. LoadMode writes one level's title, picture and mode
 * entries, then slides the panel to y 0 while the backdrop dims. Close_Click runs the same two
 * tweens back to the resting y that Created stored, and HideMode jumps there without tweens. All
 * three first kill what still runs on the panel and the backdrop, so an opening and a closing do
 * not pull against each other.
 */
#include "menus/ModeController.h"

#include "ads/AdsManager.h"
#include "audio/SfxManager.h"
#include "content/DataManager.h"
#include "menus/InfoMode.h"
#include "menus/LevelManager.h"
#include "platform/anim/Tween.h"
#include "platform/input/Button.h"
#include "platform/input/KeyFocus.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/RectTransform.h"
#include "platform/scene/Text.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {

ModeController::~ModeController() {
  if (instance == this) instance = nullptr;
}

void ModeController::Created() {
  if (!instance) instance = this;
  // Read before LoadMode first moves the panel: both ways of closing return to this y.
  if (MovePopup) oldPosY = MovePopup->LocalPosition().y;
}

// An id with no level returns before anything is changed or moved. The entry loop stops at the
// shorter of lstMode and lstPrice, so it reads neither past its end.
void ModeController::LoadMode(int idLevel) {
  const InfoDataLevel* level = DataManager::LevelOf(idLevel);
  if (!level) return;
  const InfoDataLevel& entry = *level;
  if (txtNameSong) txtNameSong->text = entry.nameLevel;
  // sprAvatar takes a catalogue position, one less than the id: level 1 asks for position 0.
  if (imgAvatar && LevelManager::instance) imgAvatar->sprite = LevelManager::instance->sprAvatar(idLevel - 1);
  for (size_t i = 0; i < lstMode.size() && i < entry.lstPrice.size(); ++i) {
    lstMode[i]->LoadInfoMode(idLevel, entry.lstPrice[i]);
  }
  // This must follow the loop above, since MainButton chooses by which play buttons are active
  // now.
  if (auto* keys = gameObject()->GetComponent<KeyFocus>()) keys->submit = MainButton();
  // A close still under way would otherwise finish by switching off the popup being opened.
  TweenEngine::KillTarget(MovePopup);
  TweenEngine::KillTarget(imgBG);
  tween::LocalMoveY(MovePopup, 0, 0.15f).SetEase(Ease::Linear);
  tween::Alpha(imgBG, 0.75f, 0.15f).SetEase(Ease::Linear).OnComplete([] {
    if (AdsManager::instance) AdsManager::instance->Show_Banner();
  });
}

Button* ModeController::MainButton() const {
  for (const InfoMode* mode : lstMode) {
    if (mode->ButtonPlay && mode->ButtonPlay->activeSelf()) return mode->ButtonPlay->GetComponent<Button>();
  }
  const InfoMode* first = lstMode.empty() ? nullptr : lstMode.front();
  return first && first->ButtonLock ? first->ButtonLock->GetComponent<Button>() : nullptr;
}

void ModeController::setBestStar(Image* BestStar, int iStar) {
  if (!BestStar || lstStar.empty()) return;
  // A stored value outside 0..3 is bad data: it shows as no stars.
  if (iStar < 0 || iStar >= static_cast<int>(lstStar.size())) iStar = 0;
  // With four pictures, a stored 4 or -1 has become 0 by here and shows the first one.
  BestStar->sprite = lstStar[iStar];
}

void ModeController::Close_Click() {
  if (SfxManager::instance) SfxManager::instance->SFX_Click();
  if (AdsManager::instance) AdsManager::instance->Hide_Banner();
  TweenEngine::KillTarget(MovePopup);
  TweenEngine::KillTarget(imgBG);
  tween::LocalMoveY(MovePopup, oldPosY, 0.15f).SetEase(Ease::Linear);
  // The fade lasts 0.01 s longer than the slide, so the panel is back at rest before its object
  // goes off.
  tween::Alpha(imgBG, 0, 0.16f).SetEase(Ease::Linear).OnComplete([this] { gameObject()->SetActive(false); });
}

void ModeController::HideMode() {
  if (AdsManager::instance) AdsManager::instance->Hide_Banner();
  TweenEngine::KillTarget(MovePopup);
  TweenEngine::KillTarget(imgBG);
  if (MovePopup) {
    Vec3 at = MovePopup->LocalPosition();
    at.y = oldPosY;
    MovePopup->SetLocalPosition(at);
  }
  if (imgBG) imgBG->color = Color::Clear();
  gameObject()->SetActive(false);
}

void ModeController::Bind(TypeRegistry& types) {
  types.Register<ModeController>("ModeController")
      .Field("MovePopup", &ModeController::MovePopup)
      .Field("lstMode", &ModeController::lstMode)
      .Field("lstStar", &ModeController::lstStar)
      .Field("txtNameSong", &ModeController::txtNameSong)
      .Field("imgBG", &ModeController::imgBG)
      .Field("imgAvatar", &ModeController::imgAvatar)
      .Op("Close_Click", &ModeController::Close_Click);
}

}  // namespace tiles
