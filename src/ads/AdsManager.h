// AdsManager: the game's one contact with the ad SDK (platform/ads). Loads the five formats
// with a bounded immediate retry, shows them when the game asks, routes the five reward kinds
// and runs the start-up app-open step and the app-open focus rule.
//
// The SDK's events may arrive on its threads. A handler here only sets an atomic pending flag
// (isInterDone, isRewardDone, isRewardInterDone, isOpenDone, isShowingAppOpenAd) or hands a step
// to the SDK's main-thread executor; the handles, counters and game calls are touched on the main
// thread only. The dispatcher (Update, once a frame) acts on at most one pending flag a frame, in
// the order reward, interstitial, start-up, rewarded interstitial.
//
//   the start routine (Started)   request configuration, initialisation -> the five loads
//   loading                       Request_*, EV*_Loaded / EV*_LoadFail, the retry rule
//   showing                       Show_Banner/Hide_Banner, Show_Inter, the five ShowAd_* entry
//                                 points and Show_Reward, Show_RewardInter, Show_OpenAd
//   start-up                      CheckTimeOutOpen, the watch on the loading overlay
//   focus                         OnApplicationFocus (the window restored from minimised)
//
// Reward kinds (idReward, RewardKind.h): unlock ifMode, 100 gold in the menu, three hearts, open
// the gift box, continue the play. A reward is paid at most once per ask, and a continue whose
// offer has closed meanwhile is dropped with a log line.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "ads/RewardKind.h"
#include "platform/ads/AdFormats.h"
#include "platform/anim/Scheduler.h"
#include "platform/scene/Component.h"

namespace tiles {

class InfoMode;
class TypeRegistry;

class AdsManager : public ComponentOf<AdsManager> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  static inline AdsManager* instance = nullptr;

  bool isCoding = false;  // the developer switch: no ad is shown, every ask succeeds at once
  bool isTestID = false;  // the test unit identifiers replace the production ones (GetIDADS)
  std::string ID_App_OFC;
  std::string ID_Open_OFC;
  std::string ID_Banner_OFC;
  std::string ID_Inter_OFC;
  std::string ID_Reward_OFC;
  std::string ID_RewardInter_OFC;
  std::shared_ptr<AppOpenAd> appOpenAd;  // the loaded app-open ad; cleared once dismissed or failed
  std::unique_ptr<BannerView> bannerView;
  std::unique_ptr<InterstitialAd> interstitialAd;
  std::unique_ptr<RewardedAd> rewardedAd;
  std::shared_ptr<RewardedInterstitialAd> rewardedInterstitialAd;
  std::atomic<bool> isShowingAppOpenAd{false};
  int maxRequest = 5;  // attempts per load before giving up
  bool isRequesting_Banner = false;
  int countLoad_Banner = 0;
  int countLoad_Inter = 0;
  bool isRequesting_Inter = false;
  std::atomic<bool> isInterDone{false};
  RewardKind idReward = RewardKind::Mode;
  int countLoad_Reward = 0;
  bool isRequesting_Reward = false;
  std::atomic<bool> isRewardDone{false};
  InfoMode* ifMode = nullptr;  // the mode entry a RewardKind::Mode reward unlocks
  int countRequest_RewardInter = 0;
  bool isRequesting_RewardInter = false;
  std::atomic<bool> isRewardInterDone{false};
  bool isActiveOpenAds = true;
  bool isRequesting_AppOpen = false;
  int countRequest_AppOpen = 0;
  std::atomic<bool> isOpenDone{false};
  bool isFirts = true;

  AdsManager();
  // A copy is a fresh manager with the same settings: handles and pending flags are not copied.
  AdsManager(const AdsManager& other);
  ~AdsManager() override;
  void Created() override;
  // The start routine: pause option, request configuration, initialisation.
  void Started() override;
  // The per-frame dispatcher.
  void Update(float dt) override;

  // --- loading
  void HandleInitCompleteAction(const InitializationStatus& initstatus);
  AdRequest CreateAdRequest() const;
  void Request_Banner();
  void Request_Inter();
  void Request_Reward();
  void Request_RewardInter();
  void Request_OpenAd();
  void EVBanner_Loaded();
  void EVBanner_LoadFail(const std::string& message);
  void EVInter_Loaded();
  void EVInter_LoadFail(const std::string& message);
  void EVReward_Loaded();
  void EVReward_LoadFail(const std::string& message);
  void GetIDADS();
  void OpenAdInspector();

  // --- showing
  void Show_Banner();
  void Hide_Banner();
  // Before every end screen: the interstitial when one is ready, then the end screen.
  void Show_Inter();
  void ShowAd_Mode(InfoMode* mode);
  void ShowAd_GoldMenu();
  void ShowAd_Heart();
  void ShowAd_GoldEG();
  void ShowAd_Continues();
  void Show_Reward();
  // The continue countdown ran out: the rewarded interstitial, or the notice.
  void Show_RewardInter();
  void Show_OpenAd();
  // The start-up watch: gives the first app-open ad ten one-second checks to load.
  Task CheckTimeOutOpen();
  // The app gained (true) or lost focus: the app-open rule.
  void OnApplicationFocus(bool focus);

  // --- the SDK's events of the interstitial and the rewarded ad
  void EVInter_AdClose();                // where it arrives: sets isInterDone
  void EVInter_ShowFail(const std::string& message);   // main thread: as no ad ready
  void EVReward_Earn();                  // where it arrives: sets isRewardDone
  void EVReward_AdClose();               // main thread
  void EVReward_ShowFail(const std::string& message);  // main thread
  // The connection-failure notice shown for `kind` has gone: a continue's countdown resumes.
  void ConnectFailEnded(RewardKind kind);

 private:
  // Hands `step` to the SDK's main-thread executor, stored there as it is (nothing is
  // allocated); it runs only while this manager lives.
  template <class F>
  void OnMain(F step);
  // The retry rule after a failed attempt; true when the load gave up.
  bool RetryRule(bool& isRequesting, int& count, void (AdsManager::*request)(), const char* format);
  void PayReward();
  void ContinuePaid();
  void ConnectFail(RewardKind kind);
  void SetTextLoad(const char* text);
  // The start-up may go on (LoadDataGame in the next dispatcher frame); once only.
  void EndStartupStep();
  void Event(const char* format, const char* op, bool withKind = false) const;
  bool ContinueOfferOpen() const;
  void HoldMusicForAd();

  std::shared_ptr<char> alive_;  // its weak copies tell the SDK's steps whether this still lives
  int focusListener_ = 0;
  bool rewardAsked_ = false;       // a rewarded ask is waiting for its reward
  bool rewardInterAsked_ = false;  // a rewarded interstitial is waiting for its reward
  bool musicHeld_ = false;         // the music was paused for the full-screen ad on screen
};

}  // namespace tiles
