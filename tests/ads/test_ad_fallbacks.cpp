// A full-screen ad that fails to show, expires or closes early leads on as no ad ready does,
// on the game's screens with the scripted ad network: the interstitial's end screen follows,
// the start-up goes on past the app-open ad, and the continue offer waits for a button after
// the rewarded interstitial's notice. An SDK that never initialises holds the start-up no
// longer than the ten-second watch.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "endofplay/EndOfPlayScreen.h"
#include "content/DataManager.h"

namespace tiles::testing {
namespace {

struct FallbackCase {
  const char* name;
  const char* show;  // the show line of the script
};
void PrintTo(const FallbackCase& c, std::ostream* out) { *out << c.name; }

class AdFallback : public EndOfPlayScreen, public ::testing::WithParamInterface<FallbackCase> {
 protected:
  void SetUp() override {}  // each test loads with its own ad script
  void LoadWith(const std::string& lines) {
    adScript = "init +1\n" + lines;
    Load("desktop");
  }
};

class InterstitialFallback : public AdFallback {};

TEST_P(InterstitialFallback, TheEndScreenFollowsAndThePlayIsRecorded) {
  LoadWith(std::string("load interstitial * +1 loaded\n") + GetParam().show + "\n");
  Play(1, 1, Autoplayer::Style::Perfect, Time::time() + 200);
  ASSERT_TRUE(EndGameShown()) << "stranded on the play screen";
  ASSERT_EQ(Events("end").size(), 1u);
  EXPECT_EQ(Events("end")[0].value("stars", 0), 3);
  EXPECT_EQ(DataManager::instance->GetLevel_BestStar_Mode(1, 1), 3);
  ASSERT_TRUE(RunUntil([] { return DataManager::instance->Get_Money_Gold() > 0; }, 10));
  EXPECT_EQ(DataManager::instance->Get_Money_Gold(), Events("end")[0].value("gold", -1));
}

INSTANTIATE_TEST_SUITE_P(
    Shows, InterstitialFallback,
    ::testing::Values(FallbackCase{"FailsExpired", "show interstitial 1 +1 failed expired"},
                      FallbackCase{"FailsRefused", "show interstitial * +2 failed no fill"},
                      FallbackCase{"ClosedAtOnce", "show interstitial 1 +1 closed"},
                      FallbackCase{"ClosedEarly", "show interstitial 1 +1 presented +1 closed"}),
    [](const auto& info) { return std::string(info.param.name); });

class AppOpenFallback : public AdFallback {};

TEST_P(AppOpenFallback, TheStartUpGoesOnToTheMenu) {
  LoadWith(std::string("load app_open * +1 loaded\n") + GetParam().show + "\n");
  ASSERT_TRUE(RunUntil([&] { return ScreenShown("menu"); }, 15)) << "held on the loading cover";
  EXPECT_FALSE(AdsManager::instance->isFirts);
}

INSTANTIATE_TEST_SUITE_P(
    Shows, AppOpenFallback,
    ::testing::Values(FallbackCase{"FailsEveryTime", "show app_open * +1 failed expired"},
                      FallbackCase{"ClosedBeforePresented", "show app_open * +1 closed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdFallback, AnSdkThatNeverInitialisesHoldsTheStartUpTenSeconds) {
  adScript = "init +6000\n";  // 100 s
  Load("desktop");
  ASSERT_TRUE(RunUntil([&] { return ScreenShown("menu"); }, 20)) << "held on the loading cover";
  EXPECT_LT(Time::time(), 12.0);
  EXPECT_GE(Time::time(), 10.0);
  EXPECT_FALSE(AdsManager::instance->isFirts);
}

TEST_F(AdFallback, ARewardedInterstitialThatFailsShowsTheNoticeAndTheOfferWaits) {
  LoadWith("load rewarded_interstitial * +1 loaded\nshow rewarded_interstitial 1 +1 failed expired\n");
  LoseToTheOffer();
  ASSERT_TRUE(RunUntil([&] { return Log::Contains("Rewarded Interstitial failed to present."); }, 8));
  Run(0.2);
  EXPECT_TRUE(GameManager::instance->IsNoticeShowing()) << "the notice, as with none loaded";
  Run(2);
  EXPECT_TRUE(Manager().CONTINUES->activeInHierarchy());
  Click(kDecline);
  ASSERT_TRUE(RunUntil([] { return EndGameShown(); }, 5));
  EXPECT_EQ(Events("end").size(), 1u);
}

}  // namespace
}  // namespace tiles::testing
