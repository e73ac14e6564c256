/*
 * Grows and shrinks the rating panel while the background darkens and clears behind it. LoadRate
 * runs both tweens side by side and shows the banner once the background is dark; both buttons
 * hide the banner and end in Close, whose background tween switches the object off. Each new tween
 * first kills the one on the same target, so an earlier callback cannot undo a quick reopening.
 */
#include "services/RateManager.h"

#include "ads/AdsManager.h"
#include "audio/SfxManager.h"
#include "platform/anim/Tween.h"
#include "platform/core/EventLog.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "services/GameManager.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {
namespace {

constexpr float kGrow = 0.2f;
constexpr float kShrink = 0.15f;
// The background clears a hair after the panel has shrunk, so the object goes inactive
// with nothing left to see.
constexpr float kClear = 0.16f;
constexpr float kDark = 0.75f;

}  // namespace

// Close's background tween calls back into this object, so it must not outlive it.
RateManager::~RateManager() {
  if (RatePopup) TweenEngine::KillTarget(RatePopup);
  if (imgBG) TweenEngine::KillTarget(imgBG);
  if (instance == this) instance = nullptr;
}

void RateManager::Created() {
  if (!instance) instance = this;
  imgBG = gameObject()->GetComponent<Image>();
}

void RateManager::LoadRate() {
  EventLog::Write("screen", {{"name", gameObject()->name}});
  if (RatePopup) {
    TweenEngine::KillTarget(RatePopup);
    tween::Scale(RatePopup, 1.0f, kGrow).SetEase(Ease::Linear);
  }
  if (!imgBG) return;
  TweenEngine::KillTarget(imgBG);
  tween::Alpha(imgBG, kDark, kGrow).SetEase(Ease::Linear).OnComplete([] {
    if (AdsManager::instance) AdsManager::instance->Show_Banner();
  });
}

void RateManager::ButtonRateNow_Click() {
  if (SfxManager::instance) SfxManager::instance->SFX_Click();
  // A quick click can come before LoadRate has shown the banner. Close kills that pending tween,
  // so the banner does not appear after the popup has gone.
  if (AdsManager::instance) AdsManager::instance->Hide_Banner();
  if (GameManager::instance) GameManager::instance->OpenStorePage();
  Close();
}

void RateManager::ButtonRateLater_Click() {
  if (SfxManager::instance) SfxManager::instance->SFX_Click();
  if (AdsManager::instance) AdsManager::instance->Hide_Banner();
  Close();
}

void RateManager::Close() {
  if (RatePopup) {
    TweenEngine::KillTarget(RatePopup);
    tween::Scale(RatePopup, 0.0f, kShrink).SetEase(Ease::Linear);
  }
  // Without a background no tween is left to switch the object off, so it goes at once.
  if (!imgBG) {
    gameObject()->SetActive(false);
    return;
  }
  TweenEngine::KillTarget(imgBG);
  tween::Alpha(imgBG, 0, kClear).OnComplete([this] { gameObject()->SetActive(false); });
}

// imgBG is not listed because Created finds it on the object itself.
void RateManager::Bind(TypeRegistry& types) {
  types.Register<RateManager>("RateManager")
      .Field("RatePopup", &RateManager::RatePopup)
      .Op("LoadRate", &RateManager::LoadRate)
      .Op("ButtonRateNow_Click", &RateManager::ButtonRateNow_Click)
      .Op("ButtonRateLater_Click", &RateManager::ButtonRateLater_Click);
}

}  // namespace tiles
