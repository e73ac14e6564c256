// The settings panel: its switches, its links, its slide in and out over the menu.
#include <gtest/gtest.h>

#include "ads/AdsManager.h"
#include "audio/MusicManager.h"
#include "audio/SfxManager.h"
#include "gameplay/SpawnNode.h"
#include "platform/ads/AdFormats.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/Image.h"
#include "services/ServicesScreen.h"

namespace tiles::testing {
namespace {

class SettingsPanel : public ServicesScreen {
 protected:
  void SetUp() override {
    ServicesScreen::SetUp();
    panel = SettingManager::instance;
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->LevelGame, At("GAMEMENU/ListArea"));
  }

  bool IsOn(const Image* image) const { return image->sprite == panel->ButtonOn; }
  bool IsOff(const Image* image) const { return image->sprite == panel->ButtonOff; }
  float PopupX() const { return panel->Popup->LocalPosition().x; }

  SettingManager* panel = nullptr;
};

TEST_F(SettingsPanel, FirstOpeningShowsEverySwitchOnAndSlidesInOverTheHiddenList) {
  const float closedX = PopupX();
  ASSERT_LT(closedX, -700);  // off the screen until opened
  OpenSettings();
  EXPECT_TRUE(IsOn(panel->ButtonMusic));
  EXPECT_TRUE(IsOn(panel->ButtonSFX));
  EXPECT_TRUE(IsOn(panel->ButtonVibra));
  EXPECT_FALSE(panel->LevelGame->activeSelf());
  EXPECT_EQ(Events("screen").back()["name"], "SETTING");
  Run(0.1);
  EXPECT_NEAR(PopupX(), closedX / 2, 40);  // linear
  Run(0.12);
  EXPECT_FLOAT_EQ(PopupX(), 0);
  EXPECT_FLOAT_EQ(panel->olsXPos, closedX);
}

TEST_F(SettingsPanel, TheMenusSettingsButtonOpensItAndTheCloseButtonBringsTheListBack) {
  Click("GAMEMENU/Header/Top/ButtonSetting");
  EXPECT_TRUE(panel->gameObject()->activeSelf());
  EXPECT_FALSE(panel->LevelGame->activeSelf());
  Run(0.25);
  EXPECT_FLOAT_EQ(PopupX(), 0);
  // The menu's buttons under the open panel take no touch.
  Click("GAMEMENU/Header/Top/ButtonRate");
  EXPECT_FALSE(RateManager::instance->gameObject()->activeSelf());
  Click("SETTING/Popup/Close");
  Run(0.25);
  EXPECT_FALSE(panel->gameObject()->activeSelf());
  EXPECT_TRUE(panel->LevelGame->activeSelf());
}

TEST_F(SettingsPanel, SwitchesFlipTheirManagersAndLogTheSetting) {
  OpenSettings();
  Run(0.3);
  Click("SETTING/Popup/Music");
  EXPECT_TRUE(IsOff(panel->ButtonMusic));
  EXPECT_FALSE(MusicManager::instance->isOn);
  EXPECT_EQ(MusicManager::instance->aSource->volume, 0);
  Click("SETTING/Popup/Effects");
  EXPECT_TRUE(IsOff(panel->ButtonSFX));
  EXPECT_FALSE(SfxManager::instance->isOn);
  Click("SETTING/Popup/Music");
  EXPECT_TRUE(IsOn(panel->ButtonMusic));
  EXPECT_EQ(MusicManager::instance->aSource->volume, 1);

  const auto settings = Events("setting");
  ASSERT_EQ(settings.size(), 3u);
  EXPECT_EQ(settings[0]["name"], "music");
  EXPECT_FALSE(settings[0]["on"]);
  EXPECT_EQ(settings[1]["name"], "sfx");
  EXPECT_FALSE(settings[1]["on"]);
  EXPECT_EQ(settings[2]["name"], "music");
  EXPECT_TRUE(settings[2]["on"]);
  // Every button of the panel plays the click (the effects' own press plays it before it
  // flips them off).
  EXPECT_GE(Count("sfx"), 3);
}

TEST_F(SettingsPanel, VibrationOffSilencesEveryLaterHapticButTheSwitchStillAsksForItsOwn) {
  OpenSettings();
  Run(0.3);
  Click("SETTING/Popup/Vibration");
  EXPECT_TRUE(IsOff(panel->ButtonVibra));
  EXPECT_FALSE(panel->isVib);
  const auto own = Events("haptic");
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0]["kind"], "rigid");
  EXPECT_FALSE(own[0]["on"]);
  EXPECT_FALSE(Haptics::IsEnabled());

  // A later haptic of the game (the start tap's) is asked for and held back.
  Haptics::LightImpact();
  const auto later = Events("haptic").back();
  EXPECT_EQ(later["kind"], "light");
  EXPECT_FALSE(later["on"]);

  Click("SETTING/Popup/Vibration");
  EXPECT_TRUE(Haptics::IsEnabled());
  EXPECT_TRUE(Events("haptic").back()["on"]);
}

// Vibration is a switch of the run: the next run in the same process (a new world) starts
// with it on, as its panel shows (it had stayed off under a switch showing on).
TEST_F(SettingsPanel, VibrationSwitchedOffInOneRunIsOnInTheNext) {
  OpenSettings();
  Click("SETTING/Popup/Vibration");
  ASSERT_FALSE(Haptics::IsEnabled());
  Reload("desktop");
  EXPECT_TRUE(Haptics::IsEnabled());
  EXPECT_TRUE(SettingManager::instance->isVib);
}

TEST_F(SettingsPanel, ClosingSlidesOutThenShowsTheListAndReopeningKeepsTheSwitches) {
  OpenSettings();
  const float closedX = panel->olsXPos;
  Run(0.3);
  Click("SETTING/Popup/Music");
  Click("SETTING/Popup/Vibration");
  Click("SETTING/Popup/Close");
  Run(0.1);
  EXPECT_TRUE(panel->gameObject()->activeSelf());
  EXPECT_FALSE(panel->LevelGame->activeSelf());
  EXPECT_FALSE(panel->TabsGame->activeSelf()) << "the tab bar, wider than the panel, would peek out";
  Run(0.12);
  EXPECT_FALSE(panel->gameObject()->activeSelf());
  EXPECT_TRUE(panel->LevelGame->activeSelf());
  EXPECT_TRUE(panel->TabsGame->activeSelf());
  EXPECT_FLOAT_EQ(PopupX(), closedX);

  OpenSettings();
  Run(0.3);
  EXPECT_TRUE(IsOff(panel->ButtonMusic));
  EXPECT_TRUE(IsOn(panel->ButtonSFX));
  EXPECT_TRUE(IsOff(panel->ButtonVibra));
  EXPECT_FALSE(panel->isVib);
  EXPECT_FLOAT_EQ(panel->olsXPos, closedX);
  EXPECT_FLOAT_EQ(PopupX(), 0);
}

TEST_F(SettingsPanel, RateAndPrivacyButtonsOpenTheirLinks) {
  OpenSettings();
  Run(0.3);
  Click("SETTING/Popup/Rate");
  Click("SETTING/Popup/Privacy");
  const auto links = Events("link");
  // Headless, nothing opens: the store link is tried, then its web page, then the policy.
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(links[0]["url"], GameManager::instance->Pack + GameManager::instance->idRate);
  EXPECT_EQ(links[1]["url"], GameManager::instance->urlStoreWeb + GameManager::instance->idRate);
  EXPECT_EQ(links[2]["url"], GameManager::instance->urlPolicy);
}

// With a network whose banner loads, the banner shows once the panel is in and goes with
// the close button.
class SettingsPanelWithBanner : public SettingsPanel {
 protected:
  void SetUp() override {
    adScript = "load banner * +1 loaded\n";
    SettingsPanel::SetUp();
  }
  bool BannerShown() const {
    return AdsManager::instance->bannerView && AdsManager::instance->bannerView->IsShown();
  }
};

TEST_F(SettingsPanelWithBanner, BannerShowsWhileThePanelIsOpen) {
  ASSERT_NE(AdsManager::instance->bannerView, nullptr);
  AdsManager::instance->Hide_Banner();
  OpenSettings();
  Run(0.1);
  EXPECT_FALSE(BannerShown());  // not while it slides in
  Run(0.15);
  EXPECT_TRUE(BannerShown());
  Click("SETTING/Popup/Close");
  EXPECT_FALSE(BannerShown());
}

}  // namespace
}  // namespace tiles::testing
