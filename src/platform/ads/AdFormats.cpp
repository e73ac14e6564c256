/*
 * Forwards the ad handles' calls to the network through a shared slot. Each handle creates its
 * slot and attaches itself; loads and shows pass that slot to the network, and Destroy detaches
 * it. Banners also send their visibility, while the two static loads create a shared handle and
 * deliver it through a completion.
 */
#include "platform/ads/AdFormats.h"

#include "platform/ads/AdNetwork.h"
#include "platform/ads/AdSdk.h"

namespace tiles {

AdHandle::AdHandle(AdFormat format, const std::string& unitId)
    : slot_(std::make_shared<AdSlot>(format, unitId)) {
  // The slot is given this handle's address, so Destroy must detach it before the handle goes
  // away.
  slot_->Attach(this);
}

AdHandle::~AdHandle() { Destroy(); }

void AdHandle::Destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  slot_->Detach();
}

void AdHandle::StartLoad() {
  if (destroyed_) return;
  // Cleared before the request, so an earlier ad does not count as ready and the new result is not
  // overwritten.
  slot_->loaded = false;
  AdSdk::network().Load(slot_);
}

void AdHandle::StartShow() {
  if (destroyed_) return;
  if (!slot_->loaded) {
    // The failure goes through the slot's event, and the network is not asked to show anything.
    slot_->RaiseShowFailed(AdError{"the ad is not ready"});
    return;
  }
  AdSdk::network().Show(slot_);
}

BannerView::BannerView(const std::string& unitId, AdSize, AdPosition) : AdHandle(AdFormat::Banner, unitId) {}

void BannerView::LoadAd(const AdRequest&) {
  StartLoad();
  // Passes on the current choice, so a Hide made before loading still holds.
  if (!destroyed_) AdSdk::network().SetBannerVisible(slot_, shown_);
}

void BannerView::Show() {
  shown_ = true;
  if (!destroyed_) AdSdk::network().SetBannerVisible(slot_, true);
}

void BannerView::Hide() {
  shown_ = false;
  if (!destroyed_) AdSdk::network().SetBannerVisible(slot_, false);
}

InterstitialAd::InterstitialAd(const std::string& unitId) : AdHandle(AdFormat::Interstitial, unitId) {}
void InterstitialAd::LoadAd(const AdRequest&) { StartLoad(); }
void InterstitialAd::Show() { StartShow(); }

RewardedAd::RewardedAd(const std::string& unitId) : AdHandle(AdFormat::Rewarded, unitId) {}
void RewardedAd::LoadAd(const AdRequest&) { StartLoad(); }
void RewardedAd::Show() { StartShow(); }

RewardedInterstitialAd::RewardedInterstitialAd(const std::string& unitId)
    : AdHandle(AdFormat::RewardedInterstitial, unitId) {}

void RewardedInterstitialAd::Load(const std::string& unitId, const AdRequest&, Completion completion) {
  StartStaticLoad(std::make_shared<RewardedInterstitialAd>(unitId), std::move(completion));
}

void RewardedInterstitialAd::Show(std::function<void(const AdReward&)> earned) {
  // Set before the show starts, so the callback is in place when a reward can be earned.
  slot_->SetEarnedCallback(std::move(earned));
  StartShow();
}

AppOpenAd::AppOpenAd(const std::string& unitId) : AdHandle(AdFormat::AppOpen, unitId) {}

void AppOpenAd::Load(const std::string& unitId, ScreenOrientation, const AdRequest&, Completion completion) {
  StartStaticLoad(std::make_shared<AppOpenAd>(unitId), std::move(completion));
}

void AppOpenAd::Show() { StartShow(); }

}  // namespace tiles
