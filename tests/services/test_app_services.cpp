// App services: the cut-out shift, the tablet scaling rule, the connection-failure notice,
// the outside links, the button glint and the audio start-up measurement.
#include <gtest/gtest.h>

#include <algorithm>

#include "content/DataManager.h"
#include "endofplay/DiamondRewardManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Screen.h"
#include "platform/input/Button.h"
#include "platform/input/PanelGroup.h"
#include "platform/scene/CanvasScaler.h"
#include "platform/scene/Image.h"
#include "platform/scene/Text.h"
#include "services/AppLinks.h"
#include "services/GameManager.h"
#include "services/GlassButton.h"
#include "services/UiTablet.h"
#include "services/zTest.h"
#include "services/ServicesScreen.h"

namespace tiles::testing {
namespace {

using AppServices = ServicesScreen;

// --- the cut-out shift

TEST(ScreenCutout, PanelsShiftByAQuarterOfTheCutout) {
  GameObject holder("GameManager");
  const GameManager* services = holder.AddComponent<GameManager>();
  ASSERT_TRUE(Screen::SetDevice("phone-cutout"));
  EXPECT_FLOAT_EQ(services->uiDown(), 22.5f) << "2340 high, safe area 2250";
  for (const char* full : {"desktop", "phone", "tablet"}) {
    ASSERT_TRUE(Screen::SetDevice(full));
    EXPECT_EQ(services->uiDown(), 0) << full;
  }
}

TEST_F(AppServices, UiDownIsZeroOnAFullSafeAreaAndAQuarterOfTheCutOutElsewhere) {
  struct Case {
    const char* device;
    float down;
  } cases[] = {{"desktop", 0}, {"phone", 0}, {"tablet", 0}, {"phone-cutout", 22.5f}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Screen::SetDevice(c.device));
    EXPECT_FLOAT_EQ(GameManager::instance->uiDown(), c.down) << c.device;
  }
  // Any screen: 2340 high with a safe area 2250 high, wherever the cut-out is.
  Screen::SetCustom(1080, 2340);
  Screen::SetSafeArea({0, 90, 1080, 2250});
  EXPECT_FLOAT_EQ(GameManager::instance->uiDown(), 22.5f);
}

// The play HUD, the level list and the end screen each move down at once when they first
// start, and only where a cut-out leaves the safe area short.
TEST_F(AppServices, PanelsMoveBelowTheCutOutAndStayPutOnAFullScreen) {
  for (const char* device : {"phone", "phone-cutout"}) {
    Reload(device);
    // The play screen and the end-of-play screens show, as the road into a play shows them.
    At("PLAY")->SetActive(true);
    At("GAMEPLAY")->SetActive(true);
    Frame();
    const float down = -GameManager::instance->uiDown();
    EXPECT_FLOAT_EQ(At("PLAY/HUD/OnGameEffect")->rect().anchoredPosition.y, down) << device;
    EXPECT_FLOAT_EQ(At("GAMEMENU/ListArea/List")->rect().anchoredPosition.y, down) << device;
    EXPECT_FLOAT_EQ(At("GAMEPLAY/ENDGAME")->rect().anchoredPosition.y, down) << device;
  }
}

// --- the tablet rule

TEST_F(AppServices, HeightMatchOnScreensNoTallerThanOnePointSix) {
  struct Case {
    int width, height;
    bool heightMatch;
  } cases[] = {{1536, 2048, true}, {1000, 1600, true}, {1080, 1920, false}, {1080, 2340, false}};
  for (const Case& c : cases) {
    Screen::SetCustom(c.width, c.height);
    GameObject canvas("Canvas");
    auto* scaler = canvas.AddComponent<CanvasScaler>();
    canvas.AddComponent<UiTablet>();
    EXPECT_EQ(scaler->matchWidthOrHeight, c.heightMatch ? 1.0f : 0.0f) << c.width << " x " << c.height;
    // Height matched, the canvas is 1280 units tall: the whole field shows.
    if (c.heightMatch) {
      EXPECT_FLOAT_EQ(canvas.rect().Size().y, 1280);
    }
  }
}

TEST_F(AppServices, TabletShowsTheWholeFieldWithRoomAtTheSides) {
  Reload("tablet");
  const CanvasScaler* scaler = root->Find("Canvas")->GetComponent<CanvasScaler>();
  EXPECT_EQ(scaler->matchWidthOrHeight, 1);
  EXPECT_FLOAT_EQ(scaler->ScaleFactor(), 1.6f);
  const Vec2 canvas = root->Find("Canvas")->rect().Size();
  EXPECT_FLOAT_EQ(canvas.y, 1280);
  EXPECT_FLOAT_EQ(canvas.x, 960);
}

// --- the connection-failure notice

class ConnectFail : public ServicesScreen {
 protected:
  void SetUp() override {
    ServicesScreen::SetUp();
    gm = GameManager::instance;
    ASSERT_NE(gm, nullptr);
    // A button of the game's interface, to see whether touches reach it.
    GameObject* target = root->Find("Canvas")->AddChild("Probe");
    target->rect().sizeDelta = {300, 300};
    target->AddComponent<Image>()->raycastTarget = true;
    target->AddComponent<Button>()->onClick = [this] { ++probeClicks; };
    // The probe sits under the notice in tree order, as every screen of the game does.
    target->SetSiblingIndex(gm->ErrorConnect->SiblingIndex());
  }

  GameManager* gm = nullptr;
  int probeClicks = 0;
};

TEST_F(ConnectFail, NoticeHoldsThenFadesAndNoTouchReachesTheGameMeanwhile) {
  gm->ShowConnectFail(RewardKind::Mode);
  const double shown = Time::time();
  const auto since = [&] { return Time::time() - shown; };
  EXPECT_TRUE(gm->ErrorConnect->activeSelf());
  EXPECT_EQ(Events("screen").back()["name"], "connect_fail");
  // Held fully shown for 1.5 s, clicks all the while and none taken.
  while (since() < 1.45) {
    Click("Probe");
    EXPECT_NEAR(gm->cgErrorConnect->alpha, 1, 1e-4);
  }
  while (since() < 1.6 - 1e-6) Frame();
  EXPECT_NEAR(gm->cgErrorConnect->alpha, 0.5f, 0.1f);  // halfway through the linear fade
  while (since() < 1.68) Frame();
  EXPECT_TRUE(gm->IsNoticeShowing());
  Click("Probe");  // released on the frame the fade ends: still not taken
  EXPECT_EQ(probeClicks, 0);
  Frame();
  EXPECT_FALSE(gm->IsNoticeShowing());
  EXPECT_TRUE(gm->cgGAME->blocksRaycasts);
  Click("Probe");
  EXPECT_EQ(probeClicks, 1);
}

TEST_F(ConnectFail, ASecondNoticeRestartsTheHoldAndInputStaysBlockedUntilItEnds) {
  gm->ShowConnectFail(RewardKind::Mode);
  Run(1.0);
  gm->ShowConnectFail(RewardKind::GoldMenu);
  Run(1.0);  // 2 s after the first: the first alone would have ended
  EXPECT_TRUE(gm->IsNoticeShowing());
  EXPECT_FALSE(gm->cgGAME->blocksRaycasts);
  Run(0.75);
  EXPECT_FALSE(gm->IsNoticeShowing());
  EXPECT_TRUE(gm->cgGAME->blocksRaycasts);
}

// An asked-for advertisement that is not ready: the menu's free gold with no rewarded ad
// loaded shows the notice, and the menu takes touches again once it is gone.
class ConnectFailFromTheMenu : public ServicesScreen {
 protected:
  void SetUp() override {
    adScript = "load rewarded * +1 failed no fill\n";
    ServicesScreen::SetUp();
  }
};

TEST_F(ConnectFailFromTheMenu, FreeGoldWithNoAdReadyShowsTheNotice) {
  Click("GAMEMENU/Header/Top/ButtonFreeGold");
  EXPECT_TRUE(GameManager::instance->IsNoticeShowing());
  Click("GAMEMENU/Header/Top/ButtonSetting");  // blocked
  EXPECT_FALSE(SettingManager::instance->gameObject()->activeSelf());
  Run(1.8);
  EXPECT_FALSE(GameManager::instance->IsNoticeShowing());
  Click("GAMEMENU/Header/Top/ButtonSetting");
  EXPECT_TRUE(SettingManager::instance->gameObject()->activeSelf());
}

// A second +100 tapped as the first one's coins land: the second flight is shown to its end
// (the first flight's end hid the overlay, and the second's coins flew unseen) and both count.
TEST_F(AppServices, ASecondMenuGoldRewardFliesInSightAndBothArePaid) {
  const std::string button = "GAMEMENU/Header/Top/ButtonFreeGold";
  Click(button);
  for (int i = 0; i < 600 && DataManager::instance->Get_Money_Gold() == 0; ++i) Frame();
  ASSERT_EQ(DataManager::instance->Get_Money_Gold(), 100);
  Click(button);
  Run(0.5);
  EXPECT_TRUE(DiamondRewardManager::_instance->gameObject()->activeSelf());
  Run(4);
  EXPECT_EQ(DataManager::instance->Get_Money_Gold(), 200);
  EXPECT_EQ(DataManager::instance->tmpMoneyGold->text, "200");
  EXPECT_FALSE(DiamondRewardManager::_instance->gameObject()->activeSelf());
}

// --- outside links

bool Refuse(const std::string& url) { return url.rfind("market://", 0) != 0; }  // a desktop
bool Accept(const std::string&) { return true; }                                  // a phone
bool RefuseAll(const std::string&) { return false; }                              // no handler at all

std::vector<std::string> Warnings() {
  std::vector<std::string> lines;
  for (const auto& e : EventLog::Captured()) {
    if (e.value("ev", "") == "log" && e.value("level", "") != "debug") lines.push_back(e.value("line", ""));
  }
  return lines;
}

TEST_F(AppServices, StoreLinkFallsBackToItsWebPageOnlyWhereThePlatformRefusesIt) {
  const std::string market = std::string(applinks::kStoreLinkPrefix) + applinks::kStoreId;
  const std::string web = std::string(applinks::kStoreWebPrefix) + applinks::kStoreId;
  Links::SetSystemOpen(true);
  Links::SetSystemOpener(&Refuse);
  GameManager::instance->RateClick();
  auto links = Events("link");
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0]["url"], market);
  EXPECT_FALSE(links[0]["opened"]);
  EXPECT_EQ(links[1]["url"], web);
  EXPECT_TRUE(links[1]["opened"]);
  EXPECT_EQ(std::count_if(Log::Recent().begin(), Log::Recent().end(),
                          [](const std::string& l) { return l.find("web page instead") != std::string::npos; }),
            1);

  Links::SetSystemOpener(&Accept);
  GameManager::instance->RateClick();
  links = Events("link");
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(links[2]["url"], market);
  EXPECT_TRUE(links[2]["opened"]);

  // Neither opens: the click says so in one line, naming the web page it tried last.
  Links::SetSystemOpener(&RefuseAll);
  const size_t warned = Warnings().size();
  GameManager::instance->RateClick();
  const auto lines = Warnings();
  ASSERT_EQ(lines.size(), warned + 1);
  EXPECT_NE(lines.back().find("could not be opened: " + web), std::string::npos) << lines.back();
}

TEST_F(AppServices, PolicyLinkIsTheSettingAndTheContentServerEndsInASlash) {
  Links::SetSystemOpen(true);
  Links::SetSystemOpener(&Accept);
  GameManager::instance->PolicyClick();
  ASSERT_EQ(Count("link"), 1);
  EXPECT_EQ(Events("link")[0]["url"], applinks::kPrivacyPolicy);
  EXPECT_EQ(GameManager::instance->Pack, "market://details?id=");
  EXPECT_EQ(GameManager::urlABN.back(), '/');
}

// --- the glint

TEST_F(AppServices, GlintSweepsInHalfASecondAndWaitsItsOwnPauseBetweenSweeps) {
  GameObject* button = root->Find("Canvas")->AddChild("PlayButton");
  GameObject* glass = button->AddChild("Glass");
  glass->rect().anchoredPosition = {-200, 0};
  auto* glint = button->AddComponent<GlassButton>();
  glint->Glass = &glass->rect();
  GameObject* other = root->Find("Canvas")->AddChild("Other");
  other->AddChild("Glass")->rect().anchoredPosition = {-200, 0};
  auto* second = other->AddComponent<GlassButton>();
  second->Glass = &other->GetChild(0)->rect();
  Frame();  // both start
  EXPECT_FLOAT_EQ(glint->xOld, -200);
  for (auto* g : {glint, second}) {
    EXPECT_GE(g->timeRandom, 1.0f);
    EXPECT_LE(g->timeRandom, 3.0f);
  }
  EXPECT_NE(glint->timeRandom, second->timeRandom);

  Run(0.25);
  EXPECT_NEAR(glass->rect().LocalPosition().x, 0, 30);  // halfway, linear
  Run(0.27);
  EXPECT_FLOAT_EQ(glass->rect().LocalPosition().x, -200);  // back at the start, waiting
  Run(glint->timeRandom - 0.1);
  EXPECT_FLOAT_EQ(glass->rect().LocalPosition().x, -200);
  Run(0.4);
  EXPECT_GT(glass->rect().LocalPosition().x, -200);  // the next sweep
}

TEST_F(AppServices, MenuPlayButtonsGlintWithinThemselvesEachAtItsOwnPace) {
  GameObject* content = At("GAMEMENU/ListArea/List/Content");
  ASSERT_GE(content->ChildCount(), 2);
  GameObject* first = content->GetChild(0)->Find("ButtonPlay");
  GameObject* second = content->GetChild(1)->Find("ButtonPlay");
  EXPECT_NE(first->GetComponent<GlassButton>()->timeRandom, second->GetComponent<GlassButton>()->timeRandom);
  const RectTransform& button = first->rect();
  const Vec2 left = button.WorldMatrix().Apply(button.RectMin());
  const Vec2 right = button.WorldMatrix().Apply(button.RectMin() + button.Size());
  float lowest = 1e9f, highest = -1e9f;
  for (int i = 0; i < 4 * 60; ++i) {
    Frame();
    const float x = first->Find("Shine/Glass")->rect().WorldPosition().x;
    lowest = std::min(lowest, x);
    highest = std::max(highest, x);
  }
  EXPECT_GT(lowest, left.x);
  EXPECT_LT(highest, right.x);
  EXPECT_GT(highest - lowest, button.Size().x * 0.5f * button.WorldScale().x);
}

// --- the audio start-up measurement

TEST_F(AppServices, AudioTestLogsAtMostTenMeasurements) {
  zTest* test = root->GetComponentInChildren<zTest>();
  ASSERT_NE(test, nullptr);
  test->gameObject()->SetActive(true);
  SettingManager::instance->gameObject()->SetActive(true);
  test->ButtonTest();
  test->ButtonTest();  // a second press restarts, it does not double the plays
  Run(30);
  const auto& lines = Log::Recent();
  const auto measured = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("audio start-up: ", 0) == 0;
  });
  EXPECT_EQ(measured, 10);
  EXPECT_EQ(test->numberCount, 0);
  EXPECT_FALSE(test->txtFps->text.empty());
}

}  // namespace
}  // namespace tiles::testing
