// The road's screens as a player sees them, drawn headless on the phone, the cut-out phone and
// the tablet: the loading cover, the menu on each tab, the mode popup open and locked, the
// download panel, the failure notice and the rank reveal. The frames are written as PNG files
// into the build's test output folder, and a few of their pixels are checked.
#include <gtest/gtest.h>

#include <cmath>

#include "menus/RoadWorld.h"
#include "support/DeviceScreens.h"

namespace tiles::testing {
namespace {

class MenuScreens : public DeviceScreens<RoadWorld> {
 protected:
  void LoadOn(const std::string& device) override {
    root.reset();
    Load(device);
    GameManager::urlABN = "file://" + ContentDir() + "/";
  }
  // The colour at a point of the object at `path` (0.5, 0.5: its centre).
  Color AtObject(const PixelImage& frame, const std::string& path, Vec2 at = {0.5f, 0.5f}) const {
    const RectTransform& r = At(path)->rect();
    const Vec2 p = Screen::WorldToScreen(r.WorldMatrix().Apply(r.RectMin() + Vec2{r.Size().x * at.x, r.Size().y * at.y}));
    return frame.ColorAt(static_cast<int>(p.x), frame.height - 1 - static_cast<int>(p.y));
  }
  // The top of the header, in screen pixels from the top.
  float HeaderTopFromTop() const {
    const RectTransform& r = At("GAMEMENU/Header/Top/ButtonSetting")->rect();
    const Vec2 top = r.WorldMatrix().Apply({0, r.RectMin().y + r.Size().y});
    return Screen::height() - Screen::WorldToScreen(top).y;
  }
};

// The contrast ratio of white text on `c` (the web's measure: relative luminances of the
// linear colours, 1.05 over the darker's plus 0.05).
float ContrastWithWhite(Color c) {
  auto linear = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
  const float l = 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
  return 1.05f / (l + 0.05f);
}

TEST_P(MenuScreens, LoadingMenuAndTabs) {
  ASSERT_TRUE(RunUntil([] { return LoaderManager::instance->txtLoading->text == "Loading: LevelManager"; }, 5));
  const PixelImage loading = Shot("menu_loading");
  EXPECT_GT(Luma(AtObject(loading, "LOADER/LoadOpen/Title")), 0.8f);  // the white title on the night field
  UntilMenu();
  for (int level : {3, 7, 11}) LevelManager::instance->lstLevel[level - 1]->ButtonFAV_Click();
  for (int tab = 0; tab < 4; ++tab) {
    LevelManager::instance->ButtonMenuTop(tab);
    Run(0.1);
    const PixelImage menu = Shot("menu_tab" + std::to_string(tab));
    // The amber tab highlight under the tab pressed, dark enough for its white label to read
    // at 4.5:1 or better from its top to its bottom.
    for (Vec2 at : {Vec2{0.5f, 0.12f}, Vec2{0.3f, 0.2f}, Vec2{0.5f, 0.78f}}) {  // beside the label
      const Color on = AtObject(menu, "GAMEMENU/Header/Tabs/Tab" + std::to_string(tab) + "/FrameOn", at);
      EXPECT_GT(on.r, on.g) << tab;
      EXPECT_GT(on.g, on.b) << tab;
      EXPECT_GE(ContrastWithWhite(on), 4.5f) << "tab " << tab << " at " << at.x << ", " << at.y;
    }
  }
  // Clear of the cut-out: the header starts below the safe area's top.
  const ScreenRect safe = Screen::safeArea();
  EXPECT_GE(HeaderTopFromTop(), Screen::height() - (safe.y + safe.height));
}

TEST_P(MenuScreens, ModePopupOpenAndLocked) {
  UntilMenu();
  DataManager::instance->SetLevel_BestStar_Mode(2, 1, 3);
  OpenPopup(2);
  const PixelImage popup = Shot("menu_popup");
  EXPECT_GT(Luma(AtObject(popup, "MODE/Popup", {0.03f, 0.5f})), 0.85f);  // the light card
  const Color play = AtObject(popup, "MODE/Popup/Modes/Mode1/ButtonPlay", {0.9f, 0.5f});
  EXPECT_GT(play.g, 0.6f);  // the green play button of the open mode
  const Color lock = AtObject(popup, "MODE/Popup/Modes/Mode3/ButtonLock", {0.9f, 0.5f});
  EXPECT_GT(lock.r, 0.8f);  // the gold pay button of a locked mode
  // A mode unlocked for gold, seen the next time the popup opens.
  DataManager::instance->SetLevel_Mode(2, 3);
  ModeController::instance->Close_Click();
  Run(0.3);
  OpenPopup(2);
  Shot("menu_popup_unlocked");
  EXPECT_TRUE(ModeController::instance->lstMode[2]->ButtonPlay->activeSelf());
}

TEST_P(MenuScreens, DownloadPanelAndFailureNotice) {
  UseServer();
  server.Set(Serve::Slowly);
  UntilMenu();
  OpenPopup(6);
  Click(Entry(1) + "/ButtonPlay");
  ASSERT_TRUE(RunUntil([this] { return Percent().rfind("Downloading: ", 0) == 0 && Percent() != "Downloading: 0%"; }));
  const PixelImage panel = Shot("menu_download");
  EXPECT_GT(Luma(AtObject(panel, "LOADER/Background")), 0.95f);  // the white overlay
  ASSERT_TRUE(RunUntil([this] { return ScreenShown("play") && !OverlayOn(); }));

  // Home is not needed: the next level fails on a server answering 404.
  LoaderManager::instance->PLAY->SetActive(false);
  LoaderManager::instance->GAMEMENU->SetActive(true);
  server.Set(Serve::NotFound);
  OpenPopup(8);
  Click(Entry(1) + "/ButtonPlay");
  ASSERT_TRUE(RunUntil([this] { return At("LOADER/ABError")->activeSelf(); }));
  Run(0.1);
  const PixelImage notice = Shot("menu_notice");
  EXPECT_GT(AtObject(notice, "LOADER/ABError/Card/Icon").r, 0.9f);  // the red warning
  EXPECT_GT(AtObject(notice, "LOADER/ABError/Card/ButtonHome").g, 0.6f);
}

TEST_P(MenuScreens, RankReveal) {
  UntilMenu();
  GameMenuManager::instance->infoLevelPlay = LevelManager::instance->lstLevel[2];
  LoaderManager::instance->RANKSHOW->SetActive(true);
  RankShowManager::instance->ShowRank(3);
  Run(0.45);
  const PixelImage badge = Shot("menu_rank");
  const Color centre = AtObject(badge, "RANKSHOW/Badge");
  EXPECT_GT(centre.r, 0.7f);  // the mode 3 badge: warm, over the darkened menu
  Run(1.1);
  Shot("menu_rank_landed");
}

INSTANTIATE_TEST_SUITE_P(Devices, MenuScreens, ::testing::ValuesIn(kShotDevices), DeviceName());

}  // namespace
}  // namespace tiles::testing
