// The rate popup: it grows in over the darkened menu, rate now opens the store at once, and
// it closes on a fixed beat (shrink 0.15 s, background 0.16 s) as often as it is opened.
#include <gtest/gtest.h>

#include "ads/AdsManager.h"
#include "platform/ads/AdFormats.h"
#include "platform/scene/Image.h"
#include "services/ServicesScreen.h"

namespace tiles::testing {
namespace {

class RatePopup : public ServicesScreen {
 protected:
  void SetUp() override {
    ServicesScreen::SetUp();
    rate = RateManager::instance;
    ASSERT_NE(rate, nullptr);
    ASSERT_NE(rate->imgBG, nullptr);
  }
  float Scale() const { return rate->RatePopup->localScale.x; }
  bool Active() const { return rate->gameObject()->activeSelf(); }

  RateManager* rate = nullptr;
};

TEST_F(RatePopup, OpeningGrowsThePanelAndDarkensTheMenuInAFifthOfASecond) {
  EXPECT_EQ(Scale(), 0);
  OpenRate();
  EXPECT_EQ(Events("screen").back()["name"], "RATE");
  Run(0.1);
  EXPECT_NEAR(Scale(), 0.5f, 0.05f);
  EXPECT_NEAR(rate->imgBG->color.a, 0.375f, 0.04f);
  Run(0.12);
  EXPECT_FLOAT_EQ(Scale(), 1);
  EXPECT_FLOAT_EQ(rate->imgBG->color.a, 0.75f);
}

TEST_F(RatePopup, TheMenusRateButtonOpensIt) {
  Click("GAMEMENU/Header/Top/ButtonRate");
  EXPECT_TRUE(Active());
  Run(0.25);
  EXPECT_FLOAT_EQ(Scale(), 1);
  EXPECT_FLOAT_EQ(rate->imgBG->color.a, 0.75f);
}

TEST_F(RatePopup, RateNowOpensTheStoreAtOnceAndTheObjectGoesAfterTheShrink) {
  OpenRate();
  Run(0.3);
  GameObject* button = At("RATE/RatePopup/RateNow");
  const Vec3 world = button->rect().WorldPosition();
  const Vec2 pixel = Screen::WorldToScreen({world.x, world.y});
  Input::QueueMouseButton(true, pixel);
  Frame();
  Input::QueueMouseButton(false, pixel);
  Frame();  // the press: the link goes out in this frame
  const auto links = Events("link");
  ASSERT_FALSE(links.empty());
  EXPECT_EQ(links[0]["url"], GameManager::instance->Pack + GameManager::instance->idRate);
  EXPECT_EQ(links[0]["t"], Events("click").back()["t"]);

  // The press frame is the closing's first: 0.15 s after the press the shrink has ended and
  // the background has a hundredth of a second to go.
  EXPECT_LT(Scale(), 1);
  Run(0.15 - 1.0 / 60);
  EXPECT_FLOAT_EQ(Scale(), 0);
  EXPECT_GT(rate->imgBG->color.a, 0);
  EXPECT_TRUE(Active());
  Frame();
  EXPECT_FALSE(Active());
  EXPECT_FLOAT_EQ(rate->imgBG->color.a, 0);
}

TEST_F(RatePopup, LaterClosesWithoutALinkAndThePopupOpensAgainEachTime) {
  for (int round = 0; round < 3; ++round) {
    OpenRate();
    Run(0.25);
    EXPECT_FLOAT_EQ(Scale(), 1) << round;
    EXPECT_FLOAT_EQ(rate->imgBG->color.a, 0.75f) << round;
    Click("RATE/RatePopup/Later");
    Run(0.2);
    EXPECT_FALSE(Active()) << round;
  }
  EXPECT_EQ(Count("link"), 0);
  EXPECT_EQ(Count("click"), 3);
}

TEST_F(RatePopup, ReopenedWhileClosingItStaysOpen) {
  OpenRate();
  Run(0.25);
  rate->ButtonRateLater_Click();
  Run(0.05);
  OpenRate();
  Run(0.3);
  EXPECT_TRUE(Active());
  EXPECT_FLOAT_EQ(Scale(), 1);
}

class RatePopupWithBanner : public RatePopup {
 protected:
  void SetUp() override {
    adScript = "load banner * +1 loaded\n";
    RatePopup::SetUp();
  }
  bool BannerShown() const {
    return AdsManager::instance->bannerView && AdsManager::instance->bannerView->IsShown();
  }
};

TEST_F(RatePopupWithBanner, BannerShowsOnceTheBackgroundHasDarkenedAndGoesWithEitherButton) {
  ASSERT_NE(AdsManager::instance->bannerView, nullptr);
  for (const char* button : {"RATE/RatePopup/Later", "RATE/RatePopup/RateNow"}) {
    AdsManager::instance->Hide_Banner();
    OpenRate();
    Run(0.1);
    EXPECT_FALSE(BannerShown()) << button;
    Run(0.15);
    EXPECT_TRUE(BannerShown()) << button;
    Click(button);
    EXPECT_FALSE(BannerShown()) << button;
    Run(0.3);
  }
}

}  // namespace
}  // namespace tiles::testing
