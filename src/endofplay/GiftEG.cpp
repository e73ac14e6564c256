#include "endofplay/GiftEG.h"

#include "ads/AdsManager.h"
#include "audio/SfxManager.h"
#include "content/DataManager.h"
#include "endofplay/DiamondRewardManager.h"
#include "platform/core/EventLog.h"
#include "platform/core/Log.h"
#include "platform/input/Button.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {
namespace {

void NoteGift(const char* op) {
  if (EventLog::IsOpen()) EventLog::Write("gift", {{"op", op}});
}

}  // namespace

GiftEG::~GiftEG() {
  if (instance == this) instance = nullptr;
}

void GiftEG::Created() {
  if (!instance) instance = this;
  if (!IsComplete()) Log::Line("the gift box lacks its box, lid or marks in the layout; no box is offered");
}

// The button, touch screen, reward info and overlay are left out because each is tested where it
// is used.
bool GiftEG::IsComplete() const { return ButtonBox && BoxUp && imgBoxUp && imgBoxAds; }

void GiftEG::ShowBox() {
  if (!IsComplete()) return;
  // Arms ResetBoxGift, which returns at once while this is true.
  isResetBox = false;
  NoteGift("offer");
  // The pulse is created only when the pop-up completes, since both drive the scale of the same
  // box.
  tween::Scale(ButtonBox, 1.0f, 0.25f).SetEase(Ease::Linear).OnComplete([this] {
    sqBoxScale = tween::NewSequence();
    sqBoxScale.Append(tween::Scale(ButtonBox, Vec3{0.95f, 0.8f, 1}, 0.5f).SetEase(Ease::Linear))
        .SetLoops(-1, LoopType::Yoyo);
  });
}

void GiftEG::ButtonUnbox() {
  if (SfxManager::instance) SfxManager::instance->SFX_Click();
  if (AdsManager::instance) AdsManager::instance->ShowAd_GoldEG();
}

void GiftEG::AdsDone_UnBox() {
  if (!IsComplete()) return;
  // Replay or Home came between the ask and the reward (the ad took its time to show): the
  // box has gone with its end screen, so its gold is paid without it. Opened now, over the
  // next play, its screen-wide catcher stayed on and covered the next end screen's buttons.
  if (isResetBox) {
    Log::Line("gift: the reward came after its end screen had gone; its gold is paid without the box");
    if (DataManager::instance) DataManager::instance->SetGold_Plus_TextMenu(kGiftGold);
    return;
  }
  NoteGift("open");
  sqBoxScale.Kill();
  TweenEngine::KillTarget(ButtonBox);  // the pop-up too, when the box is opened while it grows
  if (btnBox) btnBox->interactable = false;
  if (imgBoxScreen) imgBoxScreen->raycastTarget = true;
  ButtonBox->localScale = Vec3{1, 1, 1};
  tween::NewSequence()
      .Append(tween::LocalMoveY(BoxUp, 100, 0.5f).SetEase(Ease::Linear))
      .Join(tween::Alpha(imgBoxUp, 0, 0.5f).SetEase(Ease::Linear))
      .Join(tween::Alpha(imgBoxAds, 0, 0.5f).SetEase(Ease::Linear).OnComplete([this] {
        if (RewardInfo) RewardInfo->SetActive(true);
        if (REWARD) REWARD->SetActive(true);
        if (DiamondRewardManager::_instance) DiamondRewardManager::_instance->Reward_Box(kGiftGold);
      }))
      .Append(tween::Scale(ButtonBox, 0.0f, 0.25f).SetDelay(1.5f).OnComplete([this] { ResetBoxGift(); }));
}

void GiftEG::ResetBoxGift() {
  if (isResetBox) return;
  isResetBox = true;
  if (sqBoxScale.IsPlaying()) sqBoxScale.Kill();
  // A pop-up still growing would start the pulse on the hidden box when it completes.
  TweenEngine::KillTarget(ButtonBox);
  if (btnBox) btnBox->interactable = true;
  if (imgBoxScreen) imgBoxScreen->raycastTarget = false;
  if (RewardInfo) RewardInfo->SetActive(false);
  if (!IsComplete()) return;
  ButtonBox->localScale = Vec3{0, 0, 0};
  // The opening moves only y, to 100, so the lid's own x is kept.
  BoxUp->SetLocalPosition(Vec3{BoxUp->LocalPosition().x, 0, 0});
  imgBoxUp->SetAlpha(1);
  imgBoxAds->SetAlpha(1);
}

void GiftEG::Bind(TypeRegistry& types) {
  types.Register<GiftEG>("GiftEG")
      .Field("ButtonBox", &GiftEG::ButtonBox)
      .Field("BoxUp", &GiftEG::BoxUp)
      .Field("imgBoxUp", &GiftEG::imgBoxUp)
      .Field("imgBoxAds", &GiftEG::imgBoxAds)
      .Field("RewardInfo", &GiftEG::RewardInfo)
      .Field("REWARD", &GiftEG::REWARD)
      .Field("imgBoxScreen", &GiftEG::imgBoxScreen)
      .Field("btnBox", &GiftEG::btnBox)
      .Op("ButtonUnbox", &GiftEG::ButtonUnbox);
}

}  // namespace tiles
