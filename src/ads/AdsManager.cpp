#include "ads/AdsManager.h"

#include "ads/AdSettings.h"
#include "audio/MusicManager.h"
#include "flow/GameMenuManager.h"
#include "flow/LoaderManager.h"
#include "endofplay/GamePlayManager.h"
#include "endofplay/GiftEG.h"
#include "menus/InfoMode.h"
#include "services/GameManager.h"
#include "gameplay/SpawnNode.h"
#include "platform/ads/AdSdk.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/EventLog.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {
namespace {

constexpr const char* kBanner = "banner";
constexpr const char* kInter = "interstitial";
constexpr const char* kReward = "rewarded";
constexpr const char* kRewardInter = "rewarded_interstitial";
constexpr const char* kOpen = "app_open";

constexpr int kOpenChecks = 10;  // the start-up watch: one check a second

}  // namespace

// The production identifiers are the starting values; GetIDADS may overwrite the unit ones later.
// The character behind alive_ is never read, since only the ownership of the pointer matters.
AdsManager::AdsManager()
    : ID_App_OFC(adsettings::kAppId),
      ID_Open_OFC(adsettings::kOpenUnit),
      ID_Banner_OFC(adsettings::kBannerUnit),
      ID_Inter_OFC(adsettings::kInterUnit),
      ID_Reward_OFC(adsettings::kRewardUnit),
      ID_RewardInter_OFC(adsettings::kRewardInterUnit),
      alive_(std::make_shared<char>(0)) {}

// The copy needs its own token: with a shared one, callbacks of a destroyed original would still
// find it alive and use a dead this. Identifiers are copied as they stand, so a copy made after
// GetIDADS keeps the test ones.
AdsManager::AdsManager(const AdsManager& other)
    : ComponentOf<AdsManager>(other),
      isCoding(other.isCoding),
      isTestID(other.isTestID),
      ID_App_OFC(other.ID_App_OFC),
      ID_Open_OFC(other.ID_Open_OFC),
      ID_Banner_OFC(other.ID_Banner_OFC),
      ID_Inter_OFC(other.ID_Inter_OFC),
      ID_Reward_OFC(other.ID_Reward_OFC),
      ID_RewardInter_OFC(other.ID_RewardInter_OFC),
      maxRequest(other.maxRequest),
      alive_(std::make_shared<char>(0)) {}

AdsManager::~AdsManager() {
  // No event of these ads runs once they are destroyed; the steps already handed over are
  // dropped with the liveness token.
  if (bannerView) bannerView->Destroy();
  if (interstitialAd) interstitialAd->Destroy();
  if (rewardedAd) rewardedAd->Destroy();
  if (rewardedInterstitialAd) rewardedInterstitialAd->Destroy();
  if (appOpenAd) appOpenAd->Destroy();
  // Released by hand, before the members are destroyed, so a step that checks the token from here
  // on finds it expired.
  alive_.reset();
  AdSdk::Forget(this);
  // Ends a start-up watch that is still waiting; it was started with this as its owner and reads
  // members after each wait.
  Scheduler::Stop(this);
  if (focusListener_) Input::RemoveFocusListener(focusListener_);
  // A copy being destroyed must not clear the pointer to the manager in charge.
  if (instance == this) instance = nullptr;
}

// The first manager created takes charge. Later ones leave instance alone, and their Started and
// Update return at once.
void AdsManager::Created() {
  if (!instance) instance = this;
  if (AdSdk::IsBypass()) isCoding = true;
}

template <class F>
void AdsManager::OnMain(F step) {
  // The wrapper tests the token before calling step, because the steps capture a plain this. The
  // weak copy does not keep the manager's token alive by itself.
  AdSdk::RunOnMainThread(this, [alive = std::weak_ptr<char>(alive_), step = std::move(step)] {
    if (alive.lock()) step();
  });
}

void AdsManager::Event(const char* format, const char* op, bool withKind) const {
  if (!EventLog::IsOpen()) return;
  nlohmann::json fields{{"format", format}, {"op", op}};
  if (withKind) fields["kind"] = static_cast<int>(idReward);
  EventLog::Write("ad", fields);
}

// ---------------------------------------------------------------- start-up and loading

void AdsManager::Started() {
  if (instance != this) return;
  focusListener_ = Input::AddFocusListener([this](bool focus) { OnApplicationFocus(focus); });
  AdSdk::SetPauseAppWhileFullScreen(true);
  RequestConfiguration configuration;
  configuration.tagForChildDirectedTreatment = RequestConfiguration::ChildDirected::Unspecified;
  configuration.testDeviceIds = {kSimulatorDeviceId, adsettings::kTestDeviceId};
  AdSdk::SetRequestConfiguration(configuration);
  GetIDADS();  // the test identifiers, when asked for, are in place before the first load
  AdSdk::Initialize([alive = std::weak_ptr<char>(alive_), this](const InitializationStatus& status) {
    if (alive.lock()) HandleInitCompleteAction(status);
  });
  // The start-up's ten seconds count from here: an SDK that never initialises holds it no longer.
  if (isFirts) Scheduler::Start(this, CheckTimeOutOpen());
}

// May run on the SDK's thread: the five loads start on the main thread.
void AdsManager::HandleInitCompleteAction(const InitializationStatus&) {
  // The loads start with isCoding on as well: start-up is released through what follows from
  // Request_OpenAd, so skipping that one would leave the loader waiting.
  OnMain([this] {
    Request_OpenAd();
    Request_Banner();
    Request_Inter();
    Request_Reward();
    Request_RewardInter();
  });
}

AdRequest AdsManager::CreateAdRequest() const { return AdRequest::Builder().AddKeyword(adsettings::kKeyword).Build(); }

// The replacement goes one way: clearing isTestID afterwards does not bring the production
// identifiers back. Each request reads its identifier anew, so a change counts from the next load.
void AdsManager::GetIDADS() {
  if (!isTestID) return;
  ID_RewardInter_OFC = adsettings::kTestRewardInterUnit;
  ID_Open_OFC = adsettings::kTestOpenUnit;
  ID_Banner_OFC = adsettings::kTestBannerUnit;
  ID_Inter_OFC = adsettings::kTestInterUnit;
  ID_Reward_OFC = adsettings::kTestRewardUnit;
}

// Counts one failure and either asks again at once or ends the load. With maxRequest at 5,
// failures one to four each start a new request and the fifth gives up, making five attempts. The
// request functions leave the count alone, as resetting it there would make the retries endless.
bool AdsManager::RetryRule(bool& isRequesting, int& count, void (AdsManager::*request)(), const char* format) {
  if (!isRequesting) return false;  // no load of this format is in progress
  ++count;
  if (count < maxRequest) {
    (this->*request)();
    return false;
  }
  // Both are reset so that a later ask sees no load in progress and starts with the full number of
  // attempts.
  count = 0;
  isRequesting = false;
  Event(format, "gave_up");
  return true;
}

void AdsManager::Request_Banner() {
  isRequesting_Banner = true;
  Event(kBanner, "request");
  if (bannerView) bannerView->Destroy();
  bannerView = std::make_unique<BannerView>(ID_Banner_OFC, AdSize::FullWidth, AdPosition::Bottom);
  bannerView->OnAdLoaded = [this] { OnMain([this] { EVBanner_Loaded(); }); };
  // The message is copied into the step, because the step may run after the callback has returned
  // and the reference e is no longer valid.
  bannerView->OnAdFailedToLoad = [this](const AdError& e) { OnMain([this, m = e.message] { EVBanner_LoadFail(m); }); };
  bannerView->LoadAd(CreateAdRequest());
  // A new banner starts out hidden and waits for Show_Banner.
  bannerView->Hide();
}

void AdsManager::EVBanner_Loaded() {
  countLoad_Banner = 0;
  isRequesting_Banner = false;
  Event(kBanner, "loaded");
}

void AdsManager::EVBanner_LoadFail(const std::string&) {
  // Logged before RetryRule, which may clear the flag or log the next request; the log then reads
  // failed, request or failed, gave_up.
  if (isRequesting_Banner) Event(kBanner, "failed");
  RetryRule(isRequesting_Banner, countLoad_Banner, &AdsManager::Request_Banner, kBanner);
}

void AdsManager::Request_Inter() {
  isRequesting_Inter = true;
  Event(kInter, "request");
  if (interstitialAd) interstitialAd->Destroy();
  interstitialAd = std::make_unique<InterstitialAd>(ID_Inter_OFC);
  interstitialAd->OnAdLoaded = [this] { OnMain([this] { EVInter_Loaded(); }); };
  interstitialAd->OnAdFailedToLoad = [this](const AdError& e) { OnMain([this, m = e.message] { EVInter_LoadFail(m); }); };
  interstitialAd->OnAdClosed = [this] { EVInter_AdClose(); };
  interstitialAd->OnAdFailedToShow = [this](const AdError& e) { OnMain([this, m = e.message] { EVInter_ShowFail(m); }); };
  interstitialAd->OnAdPresented = [this] { OnMain([this] { Event(kInter, "presented"); }); };
  interstitialAd->LoadAd(CreateAdRequest());
}

void AdsManager::EVInter_Loaded() {
  countLoad_Inter = 0;
  isRequesting_Inter = false;
  Event(kInter, "loaded");
}

void AdsManager::EVInter_LoadFail(const std::string&) {
  if (isRequesting_Inter) Event(kInter, "failed");
  RetryRule(isRequesting_Inter, countLoad_Inter, &AdsManager::Request_Inter, kInter);
}

void AdsManager::Request_Reward() {
  isRequesting_Reward = true;
  Event(kReward, "request");
  // The previous handle is replaced, not destroyed first: a show of it has already ended.
  rewardedAd = std::make_unique<RewardedAd>(ID_Reward_OFC);
  rewardedAd->OnAdLoaded = [this] { OnMain([this] { EVReward_Loaded(); }); };
  rewardedAd->OnAdFailedToLoad = [this](const AdError& e) { OnMain([this, m = e.message] { EVReward_LoadFail(m); }); };
  rewardedAd->OnAdFailedToShow = [this](const AdError& e) { OnMain([this, m = e.message] { EVReward_ShowFail(m); }); };
  // EVReward_AdClose may replace rewardedAd, the very object whose callback this is, so the work
  // is handed over instead of being done inside the callback.
  rewardedAd->OnAdClosed = [this] { OnMain([this] { EVReward_AdClose(); }); };
  // The reward is just flagged here; PayReward does the paying from Update, on the main thread.
  rewardedAd->OnUserEarnedReward = [this](const AdReward&) { EVReward_Earn(); };
  rewardedAd->OnAdPresented = [this] { OnMain([this] { Event(kReward, "presented", true); }); };
  rewardedAd->LoadAd(CreateAdRequest());
}

void AdsManager::EVReward_Loaded() {
  countLoad_Reward = 0;
  isRequesting_Reward = false;
  Event(kReward, "loaded");
}

void AdsManager::EVReward_LoadFail(const std::string&) {
  if (isRequesting_Reward) Event(kReward, "failed");
  RetryRule(isRequesting_Reward, countLoad_Reward, &AdsManager::Request_Reward, kReward);
}

void AdsManager::Request_RewardInter() {
  isRequesting_RewardInter = true;
  Event(kRewardInter, "request");
  RewardedInterstitialAd::Load(
      ID_RewardInter_OFC, CreateAdRequest(),
      [alive = std::weak_ptr<char>(alive_), this](std::shared_ptr<RewardedInterstitialAd> ad, const AdError* error) {
        if (!alive.lock()) return;
        if (error) {
          OnMain([this, m = error->message] {
            AdSdk::DebugLog("RewardedInterstitialAd load failed, error: " + m);
            Event(kRewardInter, "failed");
            RetryRule(isRequesting_RewardInter, countRequest_RewardInter, &AdsManager::Request_RewardInter, kRewardInter);
          });
          return;
        }
        // The handle is stored on the main thread, where it is read.
        OnMain([this, ad] {
          rewardedInterstitialAd = ad;
          AdSdk::DebugLog("RewardedInterstitialAd loaded");
          Event(kRewardInter, "loaded");
          countRequest_RewardInter = 0;
          isRequesting_RewardInter = false;
          ad->OnAdPresented = [this] {
            OnMain([this] {
              AdSdk::DebugLog("Rewarded Interstitial presented.");
              Event(kRewardInter, "presented");
            });
          };
          ad->OnAdClosed = [this] {
            OnMain([this] {
              rewardedInterstitialAd = nullptr;
              AdSdk::DebugLog("Rewarded Interstitial dismissed.");
              Event(kRewardInter, "closed");
            });
          };
          // One that cannot show leads on as none loaded does: the notice, a new load, and
          // the offer waits for a button.
          ad->OnAdFailedToShow = [this](const AdError&) {
            OnMain([this] {
              rewardedInterstitialAd = nullptr;
              rewardInterAsked_ = false;
              AdSdk::DebugLog("Rewarded Interstitial failed to present.");
              Event(kRewardInter, "show_failed");
              if (!isRequesting_RewardInter) Request_RewardInter();
              ConnectFail(RewardKind::Mode);  // no continue waits on it
            });
          };
        });
      });
}

void AdsManager::Request_OpenAd() {
  isRequesting_AppOpen = true;
  Event(kOpen, "request");
  if (isFirts) Scheduler::Start(this, CheckTimeOutOpen());
  AppOpenAd::Load(
      ID_Open_OFC, ScreenOrientation::Portrait, CreateAdRequest(),
      [alive = std::weak_ptr<char>(alive_), this](std::shared_ptr<AppOpenAd> ad, const AdError* error) {
        if (!alive.lock()) return;
        if (error) {
          OnMain([this] {
            Event(kOpen, "failed");
            const bool gaveUp =
                RetryRule(isRequesting_AppOpen, countRequest_AppOpen, &AdsManager::Request_OpenAd, kOpen);
            // Without the ad the start-up goes on.
            if (gaveUp) EndStartupStep();
          });
          return;
        }
        OnMain([this, ad] {
          countRequest_AppOpen = 0;
          isRequesting_AppOpen = false;
          Event(kOpen, "loaded");
          if (appOpenAd && appOpenAd != ad) appOpenAd->Destroy();
          appOpenAd = ad;
          if (isFirts) Show_OpenAd();
        });
      });
}

void AdsManager::OpenAdInspector() {
  AdSdk::OpenAdInspector([alive = std::weak_ptr<char>(alive_), this](const AdError* error) {
    if (!alive.lock()) return;
    // Reduced to a bool here, because the error pointer need not outlive the callback.
    const bool failed = error != nullptr;
    OnMain([failed] { AdSdk::DebugLog(failed ? "AA" : "AS"); });
  });
}

// ---------------------------------------------------------------- the dispatcher

void AdsManager::Update(float) {
  if (instance != this) return;
  HoldMusicForAd();
  // exchange reads and clears in one step, so a flag raised by an SDK thread at that moment is not
  // lost. A flag behind an early return stays set: if a reward and an interstitial's close are
  // both pending, this frame pays and the next one opens the end screen.
  if (isRewardDone.exchange(false)) {
    PayReward();
    return;
  }
  if (isInterDone.exchange(false)) {
    Event(kInter, "closed");
    if (GamePlayManager::instance) GamePlayManager::instance->ShowEndGame();
    // The next interstitial is loaded once the end screen has been asked for, ready for the
    // following play.
    if (!isCoding && !isRequesting_Inter) Request_Inter();
    return;
  }
  if (isOpenDone.exchange(false)) {
    if (LoaderManager::instance) LoaderManager::instance->LoadDataGame();
    return;
  }
  if (isRewardInterDone.exchange(false)) {
    // Reloading comes before the ask is checked, so a dropped reward still gets its ad replaced.
    if (!isCoding && !isRequesting_RewardInter) Request_RewardInter();
    if (!rewardInterAsked_) {
      Log::Line("ads: a rewarded interstitial reward that no ask waits for is not paid");
      return;
    }
    rewardInterAsked_ = false;
    Event(kRewardInter, "earned");
    ContinuePaid();
  }
}

// A full-screen ad interrupts the music, as a phone's ad does, and the music resumes when it
// goes, unless the game has stopped it meanwhile. A running play's song is left alone: it keeps
// step with the scroll.
void AdsManager::HoldMusicForAd() {
  AudioSource* music = MusicManager::instance ? MusicManager::instance->aSource : nullptr;
  if (!music) return;
  if (AdSdk::IsShowingFullScreen()) {
    const bool playing = SpawnNode::instance && SpawnNode::instance->isGameRuning;
    // Acts once per ad: on the following frames the source is already paused and the test fails.
    // Music that was silent beforehand is not marked as held, so it is not started afterwards.
    if (!playing && music->IsPlaying()) {
      music->Pause();
      musicHeld_ = true;
    }
  } else if (musicHeld_) {
    musicHeld_ = false;
    // If the game stopped or restarted the source during the ad, it is no longer paused and is
    // left as it is.
    if (music->IsPaused()) music->Play();
  }
}

// The continue panel is up: a play lost and neither declined nor taken to the end screen.
bool AdsManager::ContinueOfferOpen() const {
  const GamePlayManager* play = GamePlayManager::instance;
  return play && play->CONTINUES && play->CONTINUES->activeInHierarchy();
}

// Kind 4 and the rewarded interstitial: the play continues, unless its offer has closed.
void AdsManager::ContinuePaid() {
  // This test also covers a missing GamePlayManager, which the call below relies on.
  if (!ContinueOfferOpen()) {
    Log::Line("ads: a continue earned after its offer closed is dropped");
    return;
  }
  GamePlayManager::instance->AdsDone_Continues();
}

void AdsManager::PayReward() {
  if (!rewardAsked_) {
    Log::Line("ads: a reward that no ask waits for is not paid (kind %d)", static_cast<int>(idReward));
    return;
  }
  rewardAsked_ = false;
  Event(kReward, "earned", true);
  switch (idReward) {
    case RewardKind::Mode:
      if (ifMode) ifMode->UnlockMode();
      break;
    case RewardKind::GoldMenu:
      if (GameMenuManager::instance) GameMenuManager::instance->AdsDone_Reward_Gold();
      break;
    case RewardKind::Heart:
      if (SpawnNode::instance) SpawnNode::instance->AdsDone_HeartLive();
      break;
    case RewardKind::GoldEG:
      if (GiftEG::instance) GiftEG::instance->AdsDone_UnBox();
      break;
    case RewardKind::Continues:
      ContinuePaid();
      break;
  }
}

// ---------------------------------------------------------------- showing

// The notice resumes a continue's countdown when it ends (ConnectFailEnded).
void AdsManager::ConnectFail(RewardKind kind) {
  if (GameManager::instance) {
    GameManager::instance->ShowConnectFail(kind);
  } else {
    ConnectFailEnded(kind);
  }
}

void AdsManager::ConnectFailEnded(RewardKind kind) {
  if (kind == RewardKind::Continues && GamePlayManager::instance) GamePlayManager::instance->Check_RIContinues();
}

void AdsManager::SetTextLoad(const char* text) {
  if (LoaderManager::instance) LoaderManager::instance->setTextLoad(text);
}

void AdsManager::Show_Banner() {
  if (isCoding) return;
  if (bannerView) bannerView->Show();
}

void AdsManager::Hide_Banner() {
  if (isCoding) return;
  if (bannerView) bannerView->Hide();
}

void AdsManager::Show_Inter() {
  // Showing an ad can take the focus away; clearing this keeps the return of focus from opening an
  // app-open ad right after it. It is cleared even when no ad is ready.
  isActiveOpenAds = false;
  Event(kInter, "show");
  if (!isCoding && interstitialAd && interstitialAd->IsLoaded()) {
    interstitialAd->Show();
    return;
  }
  // No ad: the end screen follows in the next frame, whichever stage of this one asked.
  OnMain([this] { isInterDone = true; });
}

void AdsManager::ShowAd_Mode(InfoMode* mode) {
  idReward = RewardKind::Mode;
  ifMode = mode;
  Show_Reward();
}

void AdsManager::ShowAd_GoldMenu() {
  idReward = RewardKind::GoldMenu;
  Show_Reward();
}

void AdsManager::ShowAd_Heart() {
  idReward = RewardKind::Heart;
  Show_Reward();
}

void AdsManager::ShowAd_GoldEG() {
  idReward = RewardKind::GoldEG;
  Show_Reward();
}

void AdsManager::ShowAd_Continues() {
  idReward = RewardKind::Continues;
  Show_Reward();
}

void AdsManager::Show_Reward() {
  isActiveOpenAds = false;
  Event(kReward, "show", true);
  if (isCoding) {
    rewardAsked_ = true;
    OnMain([this] { isRewardDone = true; });  // paid in the next frame
    return;
  }
  if (rewardedAd && rewardedAd->IsLoaded()) {
    // Set before Show, so a reward that arrives early already finds its ask.
    rewardAsked_ = true;
    rewardedAd->Show();
    return;
  }
  // The ask ends here with the notice. The load started below serves a later ask and does not show
  // itself when it arrives.
  ConnectFail(idReward);
  if (!isRequesting_Reward) Request_Reward();
}

void AdsManager::EVInter_AdClose() { isInterDone = true; }

// An interstitial that cannot show (expired, refused) leads on as no ad ready does: the end
// screen follows in the next frame.
void AdsManager::EVInter_ShowFail(const std::string& message) {
  Log::Debug("ads: the interstitial failed to show (%s); the end screen follows", message.c_str());
  Event(kInter, "show_failed");
  isInterDone = true;
}

void AdsManager::EVReward_Earn() { isRewardDone = true; }

void AdsManager::EVReward_AdClose() {
  Event(kReward, "closed", true);
  // The close ends the ask. A reward earned with it is pending already (the earned event comes
  // first) and is paid; one that comes after the close is a stray and pays nothing.
  if (!isRewardDone) rewardAsked_ = false;
  if (!isRequesting_Reward) Request_Reward();
  // A continue closed unpaid resumes its countdown; a paid one has already stopped it.
  if (idReward == RewardKind::Continues && GamePlayManager::instance) GamePlayManager::instance->Check_RIContinues();
}

void AdsManager::EVReward_ShowFail(const std::string&) {
  Event(kReward, "show_failed", true);
  // The ask is withdrawn, so a stray earned event after the failure pays nothing.
  rewardAsked_ = false;
  ConnectFail(idReward);
  if (!isRequesting_Reward) Request_Reward();
}

void AdsManager::Show_RewardInter() {
  Event(kRewardInter, "show");
  if (isCoding) {
    rewardInterAsked_ = true;
    OnMain([this] { isRewardInterDone = true; });  // the play continues in the next frame
    return;
  }
  if (rewardedInterstitialAd) {
    isActiveOpenAds = false;
    rewardInterAsked_ = true;
    rewardedInterstitialAd->Show([alive = std::weak_ptr<char>(alive_), this](const AdReward& reward) {
      if (!alive.lock()) return;
      OnMain([this, amount = reward.amount] {
        AdSdk::DebugLog("User Rewarded: " + std::to_string(amount));
        isRewardInterDone = true;
      });
    });
    return;
  }
  if (!isRequesting_RewardInter) Request_RewardInter();
  ConnectFail(RewardKind::Mode);  // no continue waits on it: nothing follows the notice
}

void AdsManager::Show_OpenAd() {
  if (isCoding) {
    EndStartupStep();
    return;
  }
  if (isShowingAppOpenAd) return;
  if (!appOpenAd) {
    if (!isRequesting_AppOpen) Request_OpenAd();
    return;
  }
  Event(kOpen, "show");
  AppOpenAd& ad = *appOpenAd;
  ad.OnAdPresented = [this] {
    isShowingAppOpenAd = true;
    OnMain([this] {
      AdSdk::DebugLog("AppOpenAd presented.");
      Event(kOpen, "presented");
      EndStartupStep();
    });
  };
  ad.OnAdClosed = [this] {
    isShowingAppOpenAd = false;
    OnMain([this] {
      AdSdk::DebugLog("AppOpenAd dismissed.");
      Event(kOpen, "closed");
      EndStartupStep();  // closed before it was presented: the start-up does not wait for another
      if (appOpenAd) appOpenAd->Destroy();
      appOpenAd = nullptr;
      if (!isRequesting_AppOpen) Request_OpenAd();
    });
  };
  ad.OnAdFailedToShow = [this](const AdError& error) {
    isShowingAppOpenAd = false;
    OnMain([this, m = error.message] {
      AdSdk::DebugLog("AppOpenAd present failed, error: " + m);
      Event(kOpen, "show_failed");
      EndStartupStep();  // as no ad loaded: the start-up goes on
      if (appOpenAd) appOpenAd->Destroy();
      appOpenAd = nullptr;
      if (!isRequesting_AppOpen) Request_OpenAd();
    });
  };
  ad.OnAdImpressionRecorded = [this] { OnMain([] {}); };
  ad.OnAdPaid = [this](const AdValue&) { OnMain([] {}); };
  // On screen from the ask, so a second ask before the presented event shows nothing more.
  isShowingAppOpenAd = true;
  ad.Show();
}

Task AdsManager::CheckTimeOutOpen() {
  SetTextLoad("Open ads!");
  int checks = 0;
  co_await Seconds(1);
  while (true) {
    if (!isFirts) co_return;
    if (appOpenAd) {
      SetTextLoad("Request done!");
      co_return;
    }
    SetTextLoad("Request again!");
    if (++checks >= kOpenChecks) break;
    co_await Seconds(1);
  }
  if (isFirts && !appOpenAd) {
    SetTextLoad("Request Out!");
    EndStartupStep();
  }
}

void AdsManager::EndStartupStep() {
  if (!isFirts) return;
  isOpenDone = true;
  isFirts = false;
}

void AdsManager::OnApplicationFocus(bool focus) {
  if (!focus || isCoding) return;
  // The flag skips one focus gain. After Show_Inter clears it, the first gain sets it again and
  // shows nothing, and the second asks for the app-open ad.
  if (isActiveOpenAds) {
    Show_OpenAd();
  } else {
    isActiveOpenAds = true;
  }
}

void AdsManager::Bind(TypeRegistry& types) {
  types.Register<AdsManager>("AdsManager");
}

}  // namespace tiles
