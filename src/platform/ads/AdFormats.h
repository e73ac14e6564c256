// AdFormats: the five ad formats, as handles the game holds on the main thread.
//
// THREADS: every event of these ads (the AdEvents fields, the static loads' completions and
// the rewarded interstitial's earned callback) may be raised on a thread of the SDK, not the
// main thread. A handler records what happened (an atomic) or hands its work to the
// main-thread executor (AdSdk::RunOnMainThread); it must not call into its own ad.
// Attach the events before LoadAd or Show; destroying a handle (Destroy, or its destructor)
// detaches them, and no event of it runs after that.
//
//   BannerView              loaded, failed to load          LoadAd Show Hide Destroy
//   InterstitialAd          loaded, failed to load, closed  LoadAd IsLoaded Show Destroy
//   RewardedAd              loaded, failed to load, failed  LoadAd IsLoaded Show Destroy
//                           to show, closed, earned reward
//   RewardedInterstitialAd  static Load -> ad or error;     Show(earned) Destroy
//                           presented, dismissed (closed),
//                           failed to present
//   AppOpenAd               static Load -> ad or error;     Show Destroy
//                           presented, dismissed, failed to
//                           present, impression, paid
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ads/AdSlot.h"
#include "platform/ads/AdTypes.h"

namespace tiles {

// What every handle shares: its slot at the network and its events.
class AdHandle : public AdEvents {
 public:
  AdHandle(const AdHandle&) = delete;
  AdHandle& operator=(const AdHandle&) = delete;
  virtual ~AdHandle();

  const std::string& unitId() const { return slot_->unitId(); }
  bool IsLoaded() const { return slot_->loaded; }
  // Lets go of the ad: its events stop, the network forgets it. Safe to call twice.
  void Destroy();
  bool IsDestroyed() const { return destroyed_; }

 protected:
  AdHandle(AdFormat format, const std::string& unitId);
  void StartLoad();
  void StartShow();
  // A static load: the slot keeps the ad alive until the load answers, hands it to
  // `completion` once (or nullptr with the error), then lets go of it.
  template <class Ad, class Completion>
  static void StartStaticLoad(std::shared_ptr<Ad> ad, Completion completion) {
    ad->slot_->SetCompletion([ad, completion = std::move(completion)](const AdError* error) {
      completion(error ? nullptr : ad, error);
    });
    ad->StartLoad();
  }

  std::shared_ptr<AdSlot> slot_;
  bool destroyed_ = false;
};

class BannerView : public AdHandle {
 public:
  BannerView(const std::string& unitId, AdSize size, AdPosition position);
  void LoadAd(const AdRequest& request);
  // On screen while shown and loaded, at the bottom of the safe area.
  void Show();
  void Hide();
  bool IsShown() const { return shown_; }

 private:
  bool shown_ = true;  // a new banner shows as soon as it loads, unless hidden
};

class InterstitialAd : public AdHandle {
 public:
  explicit InterstitialAd(const std::string& unitId);
  void LoadAd(const AdRequest& request);
  void Show();  // when not loaded: raises failed to show
};

class RewardedAd : public AdHandle {
 public:
  explicit RewardedAd(const std::string& unitId);
  void LoadAd(const AdRequest& request);
  void Show();
};

class RewardedInterstitialAd : public AdHandle {
 public:
  using Completion = std::function<void(std::shared_ptr<RewardedInterstitialAd> ad, const AdError* error)>;
  // One load; the completion gets the ad, or nullptr and the error.
  static void Load(const std::string& unitId, const AdRequest& request, Completion completion);
  // `earned` is called once when the reward is earned, with its amount.
  void Show(std::function<void(const AdReward&)> earned);

  explicit RewardedInterstitialAd(const std::string& unitId);
};

class AppOpenAd : public AdHandle {
 public:
  using Completion = std::function<void(std::shared_ptr<AppOpenAd> ad, const AdError* error)>;
  static void Load(const std::string& unitId, ScreenOrientation orientation, const AdRequest& request,
                   Completion completion);
  void Show();

  explicit AppOpenAd(const std::string& unitId);
};

}  // namespace tiles
