// A whole run on the simulated ad network with its real worker thread, on the game's screens:
// the start-up's app-open ad, the menu's free gold, a lost play continued with a watched ad and
// then won, the interstitial before the end screen and the gift box opened there. The built-in
// player closes each ad once it has watched it, as a player would. Every reward is paid exactly
// once. Run under ThreadSanitizer too (make test-tsan).
// Labels: threads (the simulated network's worker thread under the game's screens).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "endofplay/EndOfPlayScreen.h"
#include "audio/MusicManager.h"
#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/audio/AudioSource.h"

namespace tiles::testing {
namespace {

class AdsRun : public EndOfPlayScreen {
 protected:
  void SetUp() override {
    SimulatedAdNetwork::Settings settings;
    settings.minLatencyMs = 2;
    settings.maxLatencyMs = 15;
    settings.failRate = 0;
    settings.seed = 11;
    adNetwork = std::make_unique<SimulatedAdNetwork>(settings);
    Load("desktop");
  }
  // Frames with a little wall time between them, so the network's answers keep up with a
  // fixed-step run going as fast as the machine allows.
  template <class Done>
  bool Wait(Done done, double seconds) {
    return RunUntil(
        [&] {
          std::this_thread::sleep_for(std::chrono::microseconds(300));
          return done();
        },
        seconds);
  }
  int Ads(const std::string& format, const std::string& op, int kind = -1) const {
    int n = 0;
    for (const auto& e : Events("ad")) {
      n += e.value("format", "") == format && e.value("op", "") == op && (kind < 0 || e.value("kind", -1) == kind);
    }
    return n;
  }
};

TEST_F(AdsRun, AWholeRunPaysEveryRewardOnceOnTheSimulatedNetwork) {
  Autoplayer::Install(Autoplayer::Style::Perfect);
  ASSERT_TRUE(Wait([&] { return ScreenShown("menu") && Ads("app_open", "closed") == 1; }, 20));
  EXPECT_EQ(Ads("app_open", "presented"), 1);
  EXPECT_EQ(Ads("app_open", "closed"), 1);
  EXPECT_FALSE(AdsManager::instance->isFirts);

  // The menu's free gold: the rewarded ad watched to the end pays once.
  ASSERT_TRUE(Wait([&] { return AdsManager::instance->rewardedAd && AdsManager::instance->rewardedAd->IsLoaded(); }, 5));
  AudioSource& music = *MusicManager::instance->aSource;
  ASSERT_TRUE(music.IsPlaying()) << "the menu music";
  Click("Canvas/GAMEMENU/Header/Top/ButtonFreeGold");
  ASSERT_TRUE(Wait([&] { return Ads("rewarded", "presented", 1) == 1; }, 2));
  Run(0.1);
  EXPECT_TRUE(music.IsPaused()) << "the ad interrupts the music";
  ASSERT_TRUE(Wait([&] { return Ads("rewarded", "closed", 1) == 1; }, 15));
  Run(0.2);
  EXPECT_EQ(Ads("rewarded", "earned", 1), 1);
  EXPECT_TRUE(music.IsPlaying()) << "and it plays on after";

  // A lost play, continued after a watched ad, then won: the interstitial, then the end.
  LoseToTheOffer();
  ASSERT_TRUE(Wait([&] { return AdsManager::instance->rewardedAd->IsLoaded(); }, 5));
  Click(kContinueNow);
  Autoplayer::Install(Autoplayer::Style::Perfect);
  ASSERT_TRUE(Wait([&] { return Count("continue", "op", "paid") == 1; }, 15));
  ASSERT_TRUE(Wait([&] { return ScreenShown("endgame"); }, 150));
  EXPECT_EQ(Events("win").size(), 1u);
  EXPECT_EQ(Ads("interstitial", "closed"), 1) << "the interstitial came before the end screen";

  // The gift box, once the end screen's gold has landed: opened after a watched ad.
  ASSERT_TRUE(Wait([&] { return Count("gift", "op", "offer") == 1; }, 20));
  Run(0.5);
  ASSERT_TRUE(Wait([&] { return AdsManager::instance->rewardedAd->IsLoaded(); }, 5));
  Click("Canvas/GAMEPLAY/ENDGAME/Card/ButtonBox");
  ASSERT_TRUE(Wait([&] { return Ads("rewarded", "closed", 3) == 1; }, 15));
  Run(3);
  EXPECT_EQ(Ads("rewarded", "earned", 3), 1);
  EXPECT_EQ(Count("gift", "op", "open"), 1);
  Click("Canvas/GAMEPLAY/ENDGAME/MenuEndGame/Home");
  ASSERT_TRUE(Wait([&] { return Count("screen", "name", "menu") == 2; }, 5)) << "home to the menu";
  EXPECT_EQ(Ads("rewarded", "earned", 4), 1);
  EXPECT_EQ(Count("continue", "op", "paid"), 1);
  EXPECT_EQ(Ads("interstitial", "presented"), 1);
  EXPECT_EQ(Ads("interstitial", "closed"), 1);
  EXPECT_EQ(Ads("rewarded", "earned"), 3) << "three asks, three payments";
  EXPECT_FALSE(Log::Contains("not paid"));
}

}  // namespace
}  // namespace tiles::testing
