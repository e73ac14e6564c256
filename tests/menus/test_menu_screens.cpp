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
  // The object's rectangle in screen pixels, rows from the top.
  struct Box {
    int x0, y0, x1, y1;
    bool Holds(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
  };
  Box PixelBox(const std::string& path) const {
    const RectTransform& r = At(path)->rect();
    const Vec2 a = Screen::WorldToScreen(r.WorldMatrix().Apply(r.RectMin()));
    const Vec2 b = Screen::WorldToScreen(r.WorldMatrix().Apply(r.RectMin() + r.Size()));
    const int h = Screen::height();
    return {static_cast<int>(std::floor(std::min(a.x, b.x))), h - static_cast<int>(std::ceil(std::max(a.y, b.y))),
            static_cast<int>(std::ceil(std::max(a.x, b.x))), h - static_cast<int>(std::floor(std::min(a.y, b.y)))};
  }
  // The pixels of `area` for which `ink` holds, outside `box`; and the rows inside it that hold any.
  template <class Ink>
  static int InkOutside(const PixelImage& f, Box area, Box box, Ink ink) {
    int n = 0;
    for (int y = area.y0; y < area.y1; ++y) {
      for (int x = area.x0; x < area.x1; ++x) n += !box.Holds(x, y) && ink(f.ColorAt(x, y));
    }
    return n;
  }
  template <class Ink>
  static int InkRows(const PixelImage& f, Box box, Ink ink) {
    int rows = 0;
    for (int y = box.y0; y < box.y1; ++y) {
      bool any = false;
      for (int x = box.x0; x < box.x1 && !any; ++x) any = ink(f.ColorAt(x, y));
      rows += any;
    }
    return rows;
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

// A title of sixty characters and a long singer's name, as an imported file may bring, keep to
// their boxes in the row: drawn smaller, down to a floor, then cut with an ellipsis; the mode
// popup's title keeps to its box too, no smaller than its floor.
TEST_P(MenuScreens, LongTitleAndSingerKeepToTheirBoxes) {
  UntilMenu();
  InfoDataLevel& entry = DataManager::listLevels[1];
  entry.nameLevel = "The Entertainer: A Ragtime Two-Step, with Its Trio Played Twice";
  entry.singer = "Scott Joplin, for the Piano and the Band of the Old Town Hall";
  ASSERT_GE(entry.nameLevel.size(), 60u);
  LevelManager::instance->lstLevel[1]->GetDataLevel(2, entry.nameLevel, entry.singer, entry.status,
                                                    LevelManager::instance->sprAvatar(1), nullptr);
  Run(0.1);
  const PixelImage menu = Shot("menu_long_title");
  const Box name = PixelBox(Row(2) + "/Name"), singer = PixelBox(Row(2) + "/Singer"), row = PixelBox(Row(2));
  const auto white = [](Color c) { return Luma(c) > 0.9f; };         // the title
  const auto light = [](Color c) { return Luma(c) > 0.45f && c.b > c.g; };  // the singer's blue-grey
  EXPECT_GT(InkRows(menu, name, white), 10) << "the title is drawn";
  EXPECT_GT(InkRows(menu, singer, light), 6) << "the singer is drawn";
  // The text column from the title's top to the row's bottom, and the gap before the buttons.
  const Box column{name.x0, name.y0, name.x1 + 30, row.y1};
  EXPECT_EQ(InkOutside(menu, column, name, white), 0) << "the title runs out of its box";
  EXPECT_EQ(InkOutside(menu, Box{name.x0, name.y0, name.x1, row.y1}, Box{name.x0, name.y0, name.x1, singer.y1}, light), 0)
      << "the singer runs out of its box";

  OpenPopup(2);
  const PixelImage popup = Shot("menu_long_title_popup");
  const Box title = PixelBox("MODE/Popup/Name");
  const auto dark = [](Color c) { return Luma(c) < 0.3f; };  // the title on the light card
  const Box around{title.x0, title.y0, title.x1, title.y1 + (title.y1 - title.y0)};  // down to the modes
  EXPECT_EQ(InkOutside(popup, around, title, dark), 0) << "the popup's title runs out of its box";
  const float pixelsPerUnit = static_cast<float>(title.y1 - title.y0) / 50;
  EXPECT_GE(InkRows(popup, title, dark), 24 * 0.6f * pixelsPerUnit) << "the title is drawn at its floor or larger";
}

INSTANTIATE_TEST_SUITE_P(Devices, MenuScreens, ::testing::ValuesIn(kShotDevices), DeviceName());

}  // namespace
}  // namespace tiles::testing
