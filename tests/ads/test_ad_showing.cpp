// Ad showing: the interstitial before the end screen, rewarded asks with and without an ad,
// the rewarded interstitial, the app-open ad at start-up with its watch, the focus rule and
// the developer switch.
// Labels: threads (ad answers carried from the network's thread).
#include <gtest/gtest.h>

#include "AdsWorld.h"

namespace tiles::testing {
namespace {

using Showing = AdsWorld;

// The play's end must not hang on an ad: with none loaded, the step that an interstitial's close
// would trigger still has to run.
TEST_F(Showing, NoInterstitialReadyEndsThePlayOneFrameLaterWithoutANotice) {
  Start("load interstitial * +1 failed No fill\n");
  // One second lets all five attempts fail, so no load is in progress when the play ends and the
  // ask below can start a fresh one.
  Seconds(1);
  ads->Show_Inter();
  // Show_Inter only marks the end as pending; the dispatcher acts on it in the next frame, so
  // nothing is logged yet.
  EXPECT_EQ(Count("interstitial closed"), 0);
  Frames(1);
  EXPECT_EQ(Count("interstitial closed"), 1);
  EXPECT_EQ(Notices(), 0);
  // Five failed attempts from the start-up plus the first attempt of the new load make 6; a
  // missing new request would leave 5.
  EXPECT_EQ(Loads(AdFormat::Interstitial), 6) << "the next interstitial is asked for";
}

TEST_F(Showing, EveryEndOfPlayShowsAReadyInterstitial) {
  Start(kAllLoad);
  Seconds(1);
  for (int play = 1; play <= 2; ++play) {
    ads->Show_Inter();
    Seconds(0.5);
    EXPECT_EQ(network->shows(AdFormat::Interstitial), play);
    EXPECT_EQ(Count("interstitial closed"), play);
    // The second pass depends on this: without the reload after the close it would have no ad to
    // show, and the show count would stay at 1.
    EXPECT_TRUE(ads->interstitialAd->IsLoaded()) << "the next one has loaded";
  }
}

TEST_F(Showing, ARewardedAskWithNoAdShowsTheNoticeAsksAgainAndPaysNothing) {
  Start("load rewarded * +1 failed No fill\n");
  Seconds(1);
  ASSERT_EQ(Loads(AdFormat::Rewarded), 5);
  ads->ShowAd_GoldMenu();
  EXPECT_EQ(ads->idReward, RewardKind::GoldMenu);
  EXPECT_EQ(Notices(), 1);
  Seconds(1);
  EXPECT_EQ(Loads(AdFormat::Rewarded), 10) << "a new load of five attempts";
  EXPECT_EQ(Count("rewarded earned:1"), 0);
}

// A watched ad pays once; closing early pays nothing; a stray second earned event pays nothing
// more.
TEST_F(Showing, ARewardIsPaidOnlyWhenEarnedAndAtMostOncePerAsk) {
  // The first ad raises its earned event at frames 10 and 11 and closes at 12; the second closes
  // at frame 5 without one. Two asks therefore give two closes but one payment.
  Start(std::string(kAllLoad) +
        "show rewarded 1 +1 presented +10 earned +11 earned +12 closed\n"
        "show rewarded 2 +1 presented +5 closed\n");
  Seconds(1);
  ads->ShowAd_GoldEG();
  Seconds(1);
  EXPECT_EQ(Count("rewarded earned:3"), 1);
  // The first earned event uses up the ask, so the second finds none waiting and leaves only this
  // log line.
  EXPECT_EQ(Lines("ads: a reward that no ask waits for is not paid (kind 3)"), 1);
  EXPECT_EQ(network->loads(AdFormat::Rewarded), 2) << "the close asks for the next ad";
  ads->ShowAd_GoldEG();
  Seconds(1);
  EXPECT_EQ(Count("rewarded closed:3"), 2);
  EXPECT_EQ(Count("rewarded earned:3"), 1);
}

// A rewarded ad closed before its reward ends its ask: a reward raised after the close (a
// stray of the closed ad) pays nothing, and the player may ask again. A reward raised just
// before the close, both between two frames as an SDK's own thread raises them, is paid once.
struct CloseCase {
  const char* name;
  bool earnedBeforeClose;
};
void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class RewardedClose : public AdsWorld, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(RewardedClose, TheCloseEndsTheAskUnlessTheRewardCameBeforeIt) {
  const CloseCase c = GetParam();
  Start(std::string(kAllLoad) + "show rewarded 1 +1 presented\nshow rewarded 2 +1 presented +10 earned +11 closed\n");
  Seconds(1);
  ads->ShowAd_Heart();
  Frames(2);
  // The SDK's thread, between two frames.
  if (c.earnedBeforeClose) ads->EVReward_Earn();
  ads->EVReward_AdClose();
  if (!c.earnedBeforeClose) ads->EVReward_Earn();
  Frames(2);
  const int paid = c.earnedBeforeClose ? 1 : 0;
  EXPECT_EQ(Count("rewarded earned:2"), paid);
  EXPECT_EQ(Lines("ads: a reward that no ask waits for is not paid (kind 2)"), 1 - paid);
  ads->ShowAd_Heart();  // asked again
  Seconds(1);
  EXPECT_EQ(Count("rewarded earned:2"), paid + 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, RewardedClose,
                         ::testing::Values(CloseCase{"ClosedThenAStrayReward", false},
                                           CloseCase{"EarnedThenClosed", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Showing, ARewardedAdThatFailsToShowShowsTheNoticeAndAsksAgain) {
  Start(std::string(kAllLoad) + "show rewarded 1 +1 failed Ad expired\n");
  Seconds(1);
  ads->ShowAd_GoldMenu();
  Seconds(0.2);
  EXPECT_EQ(Count("rewarded show_failed:1"), 1);
  EXPECT_EQ(Notices(), 1);
  // The start-up's load plus the replacement for the ad that failed to show.
  EXPECT_EQ(Loads(AdFormat::Rewarded), 2);
  EXPECT_EQ(Count("rewarded earned:1"), 0);
}

TEST_F(Showing, ARewardedInterstitialDismissedWithoutItsRewardPaysNothingAndIsNotReloaded) {
  Start(std::string(kAllLoad) + "show rewarded_interstitial 1 +1 presented +30 closed\n");
  Seconds(1);
  ASSERT_NE(ads->rewardedInterstitialAd, nullptr);
  ads->Show_RewardInter();
  // Cleared by the ask itself, before a frame runs, so that the return of focus after this ad does
  // not bring up an app-open ad on top of it.
  EXPECT_FALSE(ads->isActiveOpenAds);
  Seconds(1);
  EXPECT_EQ(ads->rewardedInterstitialAd, nullptr);
  EXPECT_FALSE(ads->isRequesting_RewardInter);
  // Unlike a watched one, a dismissed ad is dropped without a new request: the count stays at the
  // start-up's 1 until the next ask.
  EXPECT_EQ(Loads(AdFormat::RewardedInterstitial), 1);
  EXPECT_EQ(Lines("Rewarded Interstitial presented."), 1);
  EXPECT_EQ(Lines("Rewarded Interstitial dismissed."), 1);
  EXPECT_EQ(Count("rewarded_interstitial earned"), 0);
  // The next ask finds none: the notice (kind 0) and a new load.
  ads->Show_RewardInter();
  EXPECT_EQ(Notices(), 1);
  Seconds(0.2);
  EXPECT_EQ(Loads(AdFormat::RewardedInterstitial), 2);
}

TEST_F(Showing, AWatchedRewardedInterstitialLogsItsAmountAndAsksForTheNext) {
  Start(std::string(kAllLoad) + "show rewarded_interstitial 1 +1 presented +20 earned +21 closed\n");
  Seconds(1);
  ads->Show_RewardInter();
  Seconds(1);
  EXPECT_EQ(Lines("User Rewarded: 10.000000"), 1);
  EXPECT_EQ(Count("rewarded_interstitial earned"), 1);
  // The reward makes the difference to a mere dismissal: 2 loads here, 1 there.
  EXPECT_EQ(Loads(AdFormat::RewardedInterstitial), 2);
}

TEST_F(Showing, TheDeveloperSwitchShowsNothingAndEverySAskSucceedsAtOnce) {
  Start(kAllLoad, /*coding=*/true);
  Seconds(1);
  EXPECT_FALSE(ads->isFirts) << "the first app-open ask ends the start-up step";
  // Taken after the start-up's own loads, so the comparisons below see only requests caused by the
  // asks.
  const int inter = Loads(AdFormat::Interstitial), rewardInter = Loads(AdFormat::RewardedInterstitial);
  ads->Show_Inter();
  Frames(1);
  EXPECT_EQ(Count("interstitial closed"), 1);
  ads->ShowAd_GoldMenu();
  Frames(1);
  EXPECT_EQ(Count("rewarded earned:1"), 1);
  ads->Show_RewardInter();
  Frames(1);
  EXPECT_EQ(Count("rewarded_interstitial earned"), 1);
  ads->Show_Banner();
  EXPECT_FALSE(ads->bannerView->IsShown());
  Seconds(1);
  EXPECT_EQ(Loads(AdFormat::Interstitial), inter) << "no request after the interstitial step";
  EXPECT_EQ(Loads(AdFormat::RewardedInterstitial), rewardInter);
  for (AdFormat f : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::RewardedInterstitial, AdFormat::AppOpen}) {
    EXPECT_EQ(network->shows(f), 0) << AdFormatName(f);
  }
  // A return from the background is the other way to an app-open ad, and the switch has to block
  // it too.
  Input::QueueFocus(false);
  Input::QueueFocus(true);
  Frames(2);
  EXPECT_EQ(network->shows(AdFormat::AppOpen), 0);
}

// ---------------------------------------------------------------- app open and focus

TEST_F(Showing, AnAppOpenAdLoadedInTheFirstSecondIsShownAndTheStartUpGoesOn) {
  // The ad is ready 20 frames after its request, while the start-up still waits, and stays up for
  // about 200 frames: still open at the checks after 1.5 seconds, closed by those after 4.5.
  Start("load app_open * +20 loaded\nshow app_open 1 +2 presented +200 closed\n");
  Seconds(0.5);
  EXPECT_EQ(network->shows(AdFormat::AppOpen), 1);
  EXPECT_FALSE(ads->isFirts);
  EXPECT_TRUE(ads->isShowingAppOpenAd);
  EXPECT_EQ(Lines("AppOpenAd presented."), 1);
  Seconds(1);
  EXPECT_EQ(Shown("Open ads!"), 1);
  EXPECT_EQ(Shown("Request again!"), 0);
  // The watch must stop once the ad has been shown; if it ran on, it would end the start-up a
  // second time.
  EXPECT_EQ(Shown("Request Out!"), 0);
  Seconds(3);
  EXPECT_EQ(Lines("AppOpenAd dismissed."), 1);
  EXPECT_FALSE(ads->isShowingAppOpenAd);
  EXPECT_EQ(Loads(AdFormat::AppOpen), 2) << "a new one loads for the next return";
  EXPECT_EQ(network->shows(AdFormat::AppOpen), 1) << "and waits for it";
}

// Ten checks a second apart, then the start-up goes on without the ad. The load keeps
// failing slowly enough that it never gives up on its own within the ten seconds.
TEST_F(Showing, WithNoAppOpenAdTheWatchGivesUpAfterTenChecks) {
  // Five attempts of 180 frames each take 900 frames, longer than the watch, so it is the watch
  // that ends the start-up here.
  Start("load app_open * +180 failed No fill\n");
  Seconds(9.5);
  // Half a second before the tenth check the start-up still waits; the extra second below carries
  // it past that check.
  EXPECT_TRUE(ads->isFirts);
  EXPECT_EQ(Shown("Request Out!"), 0);
  Seconds(1);
  EXPECT_FALSE(ads->isFirts);
  EXPECT_EQ(Shown("Request Out!"), 1);
  EXPECT_GE(Shown("Request again!"), 1);
}

TEST_F(Showing, AnAppOpenLoadThatGivesUpDuringStartUpLetsTheStartUpGoOn) {
  Start("load app_open * +1 failed No fill\n");
  Seconds(0.5);
  EXPECT_EQ(Loads(AdFormat::AppOpen), 5);
  EXPECT_FALSE(ads->isFirts);
  // The load's own give-up ended the start-up after five quick failures, long before the watch
  // could run out.
  EXPECT_EQ(Shown("Request Out!"), 0);
}

TEST_F(Showing, AfterAnInterstitialTheNextReturnShowsNoAppOpenAdAndTheOneAfterDoes) {
  Start(std::string(kAllLoad) + "show app_open 1 +1 presented +2 closed\n");
  Seconds(1);
  ASSERT_FALSE(ads->isFirts);
  // Without a loaded ad the first return would show nothing anyway, and the count of 1 below would
  // prove nothing about the rule.
  ASSERT_NE(ads->appOpenAd, nullptr) << "the next app-open ad has loaded";
  ads->Show_Inter();
  Seconds(0.5);
  Input::QueueFocus(false);
  Frames(1);
  Input::QueueFocus(true);
  Frames(2);
  // The 1 is the start-up's ad. The interstitial switched the rule off, and this return only
  // switches it on again; the next return raises the count to 2.
  EXPECT_EQ(network->shows(AdFormat::AppOpen), 1) << "the first return re-arms the rule only";
  EXPECT_TRUE(ads->isActiveOpenAds);
  Input::QueueFocus(false);
  Frames(1);
  Input::QueueFocus(true);
  Frames(2);
  EXPECT_EQ(network->shows(AdFormat::AppOpen), 2);
  // A return while it is on screen shows nothing more.
  Input::QueueFocus(false);
  Frames(1);
  Input::QueueFocus(true);
  Frames(1);
  EXPECT_EQ(network->shows(AdFormat::AppOpen), 2);
}

TEST_F(Showing, AnAppOpenAdThatLoadsAfterTheStartUpWaitsForAReturn) {
  // The first load answers after 700 frames, when the watch has given up but before the 12 seconds
  // end, so the ad arrives with no start-up left to show it.
  Start("load app_open 1 +700 loaded\nload app_open * +1 loaded\n");
  Seconds(12);
  ASSERT_FALSE(ads->isFirts);
  EXPECT_NE(ads->appOpenAd, nullptr);
  EXPECT_EQ(network->shows(AdFormat::AppOpen), 0);
  Input::QueueFocus(false);
  Frames(1);
  Input::QueueFocus(true);
  Frames(2);
  EXPECT_EQ(network->shows(AdFormat::AppOpen), 1);
}

// During the start-up the next one loads and is shown at once.
// At start-up the failure leads on as no ad loaded does: the start-up goes on at once (an ad
// that failed every time held it for ever), and the next one waits for the focus rule.
TEST_F(Showing, AnAppOpenAdThatFailsToPresentIsLoggedDroppedAndLoadedAgain) {
  Start(std::string(kAllLoad) + "show app_open 1 +1 failed Internal error\nshow app_open 2 +1 presented +60 closed\n");
  Seconds(0.3);
  EXPECT_EQ(Lines("AppOpenAd present failed, error: Internal error"), 1);
  EXPECT_EQ(Loads(AdFormat::AppOpen), 2);
  EXPECT_FALSE(ads->isFirts) << "the failure ends the start-up step";
  EXPECT_EQ(network->shows(AdFormat::AppOpen), 1);
  EXPECT_FALSE(ads->isShowingAppOpenAd);
  EXPECT_NE(ads->appOpenAd, nullptr) << "the next one is loaded for a later return";
}

}  // namespace
}  // namespace tiles::testing
