/*
 * Switches the play background between two styles and flashes the black overlay, using three
 * independent animations: the cross-fade, the overlay's fade to its resting alpha, and the flash.
 * Each is killed before a new one of its kind starts, so an outdated step cannot overwrite newer
 * state.
 */
#include "gameplay/BGManager.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/core/Log.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {

BGManager::~BGManager() {
  // Their steps call back into this object.
  sqBlack.Kill();
  fadeBack_.Kill();
  fadeBlack_.Kill();
  if (instance == this) instance = nullptr;
}

void BGManager::Created() {
  if (!instance) instance = this;
}

void BGManager::ConvertBG(float timeConvert, bool isEDM) {
  // All three images are needed; if one is missing, nothing changes, the effects included.
  if (!imgBGTruoc || !imgBGSau || !imgBGBlack) {
    Log::Line("BGManager: the background images are not set");
    return;
  }
  float target = 0;
  if (isEDM) {
    imgBGSau->sprite = sprEDM;
    if (EffBGWind) EffBGWind->SetActive(true);
    setEffectBGMain(true);
    target = 1;
  } else {
    if (EffBGWind) EffBGWind->SetActive(false);
    setEffectBGMain(false);
    imgBGSau->sprite = sprDefault;
    // A flash still running would end by raising the overlay to 1, darkening the regular
    // background.
    sqBlack.Kill();
  }
  fadeBlack_.Kill();
  fadeBlack_ = tween::Alpha(imgBGBlack, target, 0.1f).SetEase(Ease::Linear);

  // A fade still running from an earlier change would hand the old sprite to the front.
  fadeBack_.Kill();
  const Sprite* next = isEDM ? sprEDM : sprDefault;
  // The sprite is captured by value, so the front receives the one this change chose. The back
  // then turns transparent, ready for the next fade.
  fadeBack_ = tween::Alpha(imgBGSau, 1.0f, timeConvert).SetEase(Ease::Linear).OnComplete([this, next] {
    imgBGTruoc->sprite = next;
    imgBGSau->SetAlpha(0);
  });
}

// Ends with the overlay at 1 whatever the style, so it suits only the EDM background. A hold of
// 0.5 makes 0.1 + 0.5 + 0.25 = 0.85 seconds; a new touch restarts the flash.
void BGManager::ShakeBG(float timeDelayLong) {
  if (!imgBGBlack) return;
  sqBlack.Kill();
  sqBlack = tween::NewSequence();
  sqBlack.Append(tween::Alpha(imgBGBlack, 0.0f, 0.1f).SetEase(Ease::Linear))
      .AppendInterval(timeDelayLong)
      .Append(tween::Alpha(imgBGBlack, 1.0f, 0.25f).SetEase(Ease::Linear));
}

void BGManager::setEffectBGMain(bool isOn) {
  if (EffectBGMain) EffectBGMain->SetActive(isOn);
}

void BGManager::Bind(TypeRegistry& types) {
  types.Register<BGManager>("BGManager")
      .Field("EffectBGMain", &BGManager::EffectBGMain)
      .Field("EffBGWind", &BGManager::EffBGWind)
      .Field("imgBGTruoc", &BGManager::imgBGTruoc)
      .Field("imgBGSau", &BGManager::imgBGSau)
      .Field("imgBGBlack", &BGManager::imgBGBlack)
      .Field("sprDefault", &BGManager::sprDefault)
      .Field("sprEDM", &BGManager::sprEDM);
}

}  // namespace tiles
