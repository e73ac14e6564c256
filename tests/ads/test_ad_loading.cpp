// Ad loading: the request configuration, the five first loads after initialisation and in
// order, the retry rule with its five attempts, failures while no load is in progress, the
// banner that gave up, and the dispatcher's one pending flag a frame.
// Labels: threads (ad answers carried from the network's thread).
#include <gtest/gtest.h>

#include "AdsWorld.h"
#include "ads/AdSettings.h"

namespace tiles::testing {
namespace {

using Loading = AdsWorld;

TEST_F(Loading, TheFirstFiveLoadsStartOnlyAfterInitialisationInOrder) {
  Start(std::string("init +30\n") + kAllLoad);
  Frames(30);
  EXPECT_TRUE(AdOps().empty());
  EXPECT_FALSE(AdSdk::IsInitialized());
  // The request configuration is applied before the initialisation: the simulator and the
  // developer's device get test ads, no child-directed tag.
  const RequestConfiguration& configuration = AdSdk::requestConfiguration();
  EXPECT_EQ(configuration.testDeviceIds, (std::vector<std::string>{kSimulatorDeviceId, adsettings::kTestDeviceId}));
  EXPECT_EQ(configuration.tagForChildDirectedTreatment, RequestConfiguration::ChildDirected::Unspecified);
  Frames(3);
  ASSERT_TRUE(AdSdk::IsInitialized());
  const std::vector<std::string> requests{"app_open request", "banner request", "interstitial request",
                                          "rewarded request", "rewarded_interstitial request"};
  std::vector<std::string> asked;
  for (const auto& op : AdOps()) {
    if (op.ends_with("request")) asked.push_back(op);
  }
  EXPECT_EQ(asked, requests);
  Frames(2);
  EXPECT_TRUE(ads->interstitialAd->IsLoaded());
  EXPECT_TRUE(ads->rewardedAd->IsLoaded());
  EXPECT_NE(ads->rewardedInterstitialAd, nullptr);
  EXPECT_EQ(Lines("RewardedInterstitialAd loaded"), 1);
  EXPECT_FALSE(ads->isRequesting_Inter || ads->isRequesting_Reward || ads->isRequesting_RewardInter ||
               ads->isRequesting_Banner);
}

// Each format: five failed attempts end the load with the counter back at 0, and the next
// request of the format starts again from 0 (five more attempts).
TEST_F(Loading, FiveFailedAttemptsEndALoadAndTheNextRequestStartsFromZero) {
  Start(
      "load interstitial * +1 failed No fill\n"
      "load rewarded * +2 failed Network error\n"
      "load rewarded_interstitial * +1 failed Timeout\n"
      "load banner * +1 failed No fill\n"
      "load app_open * +3 failed No fill\n");
  Seconds(1);
  for (AdFormat f : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::RewardedInterstitial, AdFormat::Banner,
                     AdFormat::AppOpen}) {
    EXPECT_EQ(Loads(f), 5) << AdFormatName(f);
    EXPECT_EQ(Count(std::string(AdFormatName(f)) + " gave_up"), 1) << AdFormatName(f);
  }
  EXPECT_EQ(ads->countLoad_Inter, 0);
  EXPECT_FALSE(ads->isRequesting_Inter);
  EXPECT_EQ(ads->countLoad_Reward + ads->countRequest_RewardInter + ads->countRequest_AppOpen + ads->countLoad_Banner, 0);
  EXPECT_EQ(Lines("RewardedInterstitialAd load failed, error: Timeout"), 5);

  ads->Show_Inter();  // the dispatcher asks for the next interstitial after the end screen
  Seconds(1);
  EXPECT_EQ(Loads(AdFormat::Interstitial), 10);
  EXPECT_EQ(Count("interstitial gave_up"), 2);
  EXPECT_EQ(ads->countLoad_Inter, 0);
}

TEST_F(Loading, AFailureWhileNoLoadIsInProgressChangesNothing) {
  Start(kAllLoad);
  Seconds(0.5);
  const int before = Loads(AdFormat::Banner) + Loads(AdFormat::Interstitial) + Loads(AdFormat::Rewarded);
  ads->EVBanner_LoadFail("late");
  ads->EVInter_LoadFail("late");
  ads->EVReward_LoadFail("late");
  Seconds(0.5);
  EXPECT_EQ(Loads(AdFormat::Banner) + Loads(AdFormat::Interstitial) + Loads(AdFormat::Rewarded), before);
  EXPECT_EQ(ads->countLoad_Banner + ads->countLoad_Inter + ads->countLoad_Reward, 0);
  EXPECT_FALSE(ads->isRequesting_Banner || ads->isRequesting_Inter || ads->isRequesting_Reward);
}

TEST_F(Loading, ABannerThatGaveUpIsNotLoadedAgain) {
  Start(
      "load banner * +1 failed No fill\n"
      "load interstitial * +1 loaded\n");
  Seconds(1);
  ASSERT_EQ(Loads(AdFormat::Banner), 5);
  for (int i = 0; i < 3; ++i) {
    ads->Show_Banner();
    ads->Show_Inter();
    Seconds(0.5);
    ads->Hide_Banner();
  }
  EXPECT_EQ(Loads(AdFormat::Banner), 5);
  EXPECT_FALSE(ads->bannerView->IsLoaded());
}

// One pending flag a frame, in the order reward, interstitial, start-up, rewarded
// interstitial: a reward and an interstitial ending together pay first, the end screen
// follows one frame later.
TEST_F(Loading, ARewardAndAnInterstitialEndingTogetherPayFirstAndTheEndScreenFollows) {
  Start(std::string(kAllLoad) +
        "show rewarded 1 +1 presented +20 earned +20 closed\n"
        "show interstitial 1 +1 presented +19 closed\n");
  Seconds(1);
  ads->ShowAd_GoldEG();
  Frames(1);
  ads->Show_Inter();  // a frame later: its close comes in the frame of the reward
  EventLog::CaptureInMemory(true);
  int paidAt = -1, endAt = -1;
  for (int frame = 0; frame < 40 && endAt < 0; ++frame) {
    Frames(1);
    if (paidAt < 0 && Count("rewarded earned:3") == 1) {
      paidAt = frame;
      EXPECT_TRUE(ads->isInterDone) << "the interstitial's end waits while the reward is paid";
    }
    if (endAt < 0 && Count("interstitial closed") == 1) endAt = frame;
  }
  ASSERT_GE(paidAt, 0);
  EXPECT_EQ(endAt, paidAt + 1);
}

}  // namespace
}  // namespace tiles::testing
