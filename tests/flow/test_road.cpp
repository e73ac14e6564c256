// Whole runs along the road, from the boot screen, with a real content server on 127.0.0.1:
// boot, the start-up loading, the menu, level 5's row and mode 1, its download, a perfect
// autoplay to the end screen, Home and the rank reveal; no reveal the second time; the same
// with the server gone (the notice, home, the music back); and a later run on the same
// storage that plays level 5 without the network.
#include <gtest/gtest.h>

#include <algorithm>

#include "endofplay/GamePlayManager.h"
#include "gameplay/BGManager.h"
#include "menus/RoadWorld.h"

namespace tiles::testing {
namespace {

class Road : public RoadWorld {
 protected:
  void SetUp() override {
    RoadWorld::SetUp();
    UseServer();
    Boot();
  }
  // A fresh world from the boot screen set, as the game starts.
  void Boot() {
    root.reset();
    ResetEngineState();
    EventLog::CaptureInMemory(true);
    root = std::make_unique<GameObject>("Root");
    InstallInputStages(*root);
    std::string error;
    ASSERT_TRUE(LayoutLoader::LoadScreenSet("Boot", *root, error)) << error;
    ASSERT_TRUE(RunUntil([] { return LayoutLoader::currentSet() == "GamePlay"; }, 1));
    UntilMenu();
  }
  static constexpr const char* kHome = "GAMEPLAY/ENDGAME/MenuEndGame/Home";
  bool EndMenuShown() const {
    return GamePlayManager::instance && GamePlayManager::instance->MenuEndGame->gameObject()->activeSelf();
  }
  void PlayLevel5() {
    OpenPopup(5);
    Click(Entry(1) + "/ButtonPlay");
  }
  // The names of the road's events in order (screens, downloads' ops, the win).
  std::vector<std::string> RoadEvents() const {
    std::vector<std::string> out;
    for (const auto& e : EventLog::Captured()) {
      const std::string ev = e.value("ev", "");
      if (ev == "screen") out.push_back(e.value("name", ""));
      if (ev == "download" && e.value("op", "") != "progress") out.push_back("download " + e.value("op", ""));
      if (ev == "win" || ev == "end") out.push_back(ev);
    }
    return out;
  }
};

TEST_F(Road, BootMenuDownloadAPerfectPlayHomeAndTheRankReveal) {
  PlayLevel5();
  Autoplayer::Install(Autoplayer::Style::Perfect);
  ASSERT_TRUE(RunUntil([this] { return EndMenuShown(); }, 300));
  Autoplayer::Reset();
  Run(0.3);
  const int balance = Balance();
  Click(kHome);
  ASSERT_TRUE(RunUntil([this] { return ScreenShown("rank"); }, 2));
  const double revealed = Time::time();
  EXPECT_TRUE(At("GAMEMENU")->activeSelf());
  EXPECT_EQ(DataManager::instance->tmpMoneyGold->text, std::to_string(balance));
  InfoLevel* row = LevelManager::instance->lstLevel[4];
  EXPECT_EQ(row->lstRank[0]->color, row->clRankOff);
  ASSERT_TRUE(RunUntil([this] { return !At("RANKSHOW")->activeSelf(); }, 3));
  EXPECT_NEAR(Time::time() - revealed, 2.4, 0.05);
  EXPECT_EQ(row->lstRank[0]->color, row->clRankOn);
  EXPECT_FALSE(OverlayOn());
  EXPECT_TRUE(MusicManager::instance->aSource->IsPlaying());  // the menu music, level 5's song
  EXPECT_EQ(MusicManager::instance->SongPlay->name(), "song_5");

  const std::vector<std::string> expected = {"menu", "mode_popup", "loading", "download", "download start",
                                             "download done", "play", "win", "end", "menu", "rank"};
  std::vector<std::string> road = RoadEvents();
  road.erase(std::remove_if(road.begin(), road.end(), [&](const std::string& e) {
               return std::find(expected.begin(), expected.end(), e) == expected.end();
             }), road.end());
  EXPECT_EQ(road, expected);
  EXPECT_TRUE(Saved(5));
  EXPECT_EQ(server.Requests("datalevel_5"), 1);
  const auto ranks = Events("rank");
  ASSERT_EQ(ranks.size(), 1u);
  EXPECT_EQ(ranks[0].value("level", 0), 5);
  EXPECT_EQ(ranks[0].value("mode", 0), 1);
  int perfect = 0;
  for (const auto& j : Events("judge")) perfect += j.value("result", "") == "perfect";
  EXPECT_EQ(perfect, static_cast<int>(Events("judge").size()));
  EXPECT_GT(perfect, 50);

  // The same level and mode with three stars again: home shows no reveal.
  PlayLevel5();
  Autoplayer::Install(Autoplayer::Style::Perfect);
  ASSERT_TRUE(RunUntil([this] { return EndMenuShown(); }, 300));
  Autoplayer::Reset();
  Run(0.3);
  Click(kHome);
  Run(1.5);
  EXPECT_EQ(Events("rank").size(), 1u);
  EXPECT_FALSE(At("RANKSHOW")->activeSelf());
  EXPECT_TRUE(At("GAMEMENU")->activeSelf());

  // Later, with the server gone: the same storage plays level 5 from its saved bundle, and
  // the menu plays its song (the level that last reached the end screen).
  server.Stop();
  TearDown();
  Load("desktop");
  UseServer();
  Boot();
  EXPECT_EQ(MusicManager::instance->SongPlay->name(), "song_5");
  EXPECT_EQ(LevelManager::instance->lstLevel[4]->lstRank[0]->color, LevelManager::instance->lstLevel[4]->clRankOn);
  PlayLevel5();
  ASSERT_TRUE(RunUntil([this] { return ScreenShown("play") && !OverlayOn(); }));
  const std::vector<std::string> offline = {"menu", "mode_popup", "loading", "play"};
  EXPECT_EQ(RoadEvents(), offline);
}

TEST_F(Road, WithTheServerGoneTheNoticeLeadsHomeAndTheMusicResumes) {
  server.Stop();
  PlayLevel5();
  ASSERT_TRUE(RunUntil([this] { return At("LOADER/ABError")->activeSelf(); }));
  EXPECT_FALSE(MusicManager::instance->aSource->IsPlaying());  // faded out on the way to the play
  Click("LOADER/ABError/Card/ButtonHome");
  Run(0.35);
  const std::vector<std::string> expected = {"menu", "mode_popup", "loading", "download", "download start",
                                             "download fail", "download_failed", "menu"};
  EXPECT_EQ(RoadEvents(), expected);
  EXPECT_FALSE(OverlayOn());
  EXPECT_TRUE(At("GAMEMENU")->activeSelf());
  EXPECT_TRUE(MusicManager::instance->aSource->IsPlaying());
  EXPECT_EQ(MusicManager::instance->SongPlay, AssetBundles::instance->Song_1);
  EXPECT_FALSE(Saved(5));
  // The background's main effect, switched off as the load began, stays off.
  EXPECT_FALSE(BGManager::instance->EffectBGMain->activeSelf());
}

// --play LEVEL:MODE takes the same road, a locked mode included, and stores no unlock.
TEST_F(Road, ThePlayShortcutTakesTheSameRoad) {
  std::string error;
  ASSERT_TRUE(PlayLauncher::Begin(12, 3, error)) << error;
  ASSERT_TRUE(RunUntil([this] { return ScreenShown("play") && !OverlayOn(); }));
  EXPECT_EQ(SpawnNode::instance->_idLevel, 12);
  EXPECT_EQ(SpawnNode::instance->_idMode, 3);
  EXPECT_TRUE(Saved(12));
  EXPECT_EQ(DataManager::instance->GetLevel_Mode(12, 3), 0);
  EXPECT_EQ(GameMenuManager::instance->infoLevelPlay, LevelManager::instance->lstLevel[11]);

  // A level past the catalogue: refused at once now that the catalogue is read.
  EXPECT_FALSE(PlayLauncher::Begin(21, 1, error));
  EXPECT_NE(error.find("level 21 is not in the level catalogue"), std::string::npos);
}

}  // namespace
}  // namespace tiles::testing
