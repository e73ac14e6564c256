// The pause of a play and the count-in: Escape (or the pause button) stops the field, the song
// and the clock as the background does; Resume counts 3, 2, 1 on the frames' own time before
// the play moves on in step with its song; Home abandons the play with no gold and nothing
// stored; Restart sets it up again; a return from the background mid-play counts in too. A
// song won is won: leaving its gold lap by the pause keeps its stars and gold.
#include <gtest/gtest.h>

#include <cmath>

#include "PlayScreen.h"
#include "audio/MusicManager.h"
#include "gameplay/PauseManager.h"
#include "platform/AppPause.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/Button.h"
#include "platform/scene/Image.h"
#include "platform/scene/Text.h"
#include "endofplay/GamePlayManager.h"
#include "menus/InfoLevel.h"
#include "menus/LevelManager.h"
#include "scoring/NodeGoldController.h"
#include "scoring/OnGameEffect.h"

namespace tiles::testing {
namespace {

class Pause : public PlayScreen {
 protected:
  // As the game's main loop runs a frame once the play is under way: standing still in the
  // background, under an ad and while the game holds itself (a pause, a count-in).
  void Frame() { AppPause::RunFrame(root.get(), kFrame); }
  // A perfect play of level 1 by the lane keys, some seconds in.
  void PlayFor(double seconds) {
    Play(1, 1, Autoplayer::Style::Keys, 60, [&] {
      const SpawnNode* field = SpawnNode::instance;
      return field->isGameRuning && Time::time() > startedAt(seconds);
    });
    ASSERT_TRUE(SpawnNode::instance->isGameRuning);
  }
  double startedAt(double seconds) {
    if (start_ < 0 && SpawnNode::instance->isGameRuning) start_ = Time::time();
    return start_ < 0 ? 1e9 : start_ + seconds;
  }
  void Key(int key) {
    Input::QueueKey(key, true);
    Frame();
    Input::QueueKey(key, false);
    Frame();
  }
  void Press(const std::string& path) {
    GameObject* o = root->Find(path);
    ASSERT_NE(o, nullptr) << path;
    ASSERT_TRUE(o->activeInHierarchy()) << path;
    o->GetComponent<Button>()->Click();
    Frame();
  }
  std::string Hint() const { return root->Find("Canvas/PAUSE/Card/Hint")->GetComponent<Text>()->text; }
  static float FieldY() { return SpawnNode::instance->transform()->LocalPosition().y; }
  static double SongTime() { return MusicManager::instance->aSource->time(); }
  // The song's time against the song time of the field's position (the song leads by 0.1 s).
  static double SongAgainstScroll() {
    const SpawnNode& field = *SpawnNode::instance;
    const float scrolled = field._yDownSpawn - field.transform()->LocalPosition().y;
    const double timesong = DataManager::listLevels[field._idLevel - 1].timesong;
    return SongTime() - (0.1 + timesong * scrolled / field._QuangDuong);
  }
  std::vector<int> CountIns() const {
    std::vector<int> left;
    for (const auto& e : Events("countin")) left.push_back(e.value("left", -1));
    return left;
  }
  // Frames until the count-in ends, three seconds of them from its start (`ran` of them run
  // already); the field, the song and the clock stand meanwhile.
  void ExpectCountInStandsStill(int ran) {
    const float y = FieldY();
    const double song = SongTime(), clock = Time::time();
    int frames = 0;
    while (PauseManager::instance->isCounting && frames < 400) {
      Frame();
      ++frames;
    }
    EXPECT_EQ(ran + frames, 3 * 60) << "three seconds of frames";
    EXPECT_EQ(FieldY(), y);
    EXPECT_EQ(SongTime(), song);
    EXPECT_EQ(Time::time(), clock);
  }
  double start_ = -1;
};

TEST_F(Pause, EscapeStopsThePlayAndResumeCountsInThenGoesOnInStep) {
  PlayFor(4);
  Key(Input::kKeyEscape);  // the play stands from the frame after the press
  ASSERT_TRUE(PauseManager::instance->isPaused);
  const float y = FieldY();
  const double song = SongTime(), clock = Time::time();
  EXPECT_TRUE(root->Find("Canvas/PAUSE")->activeSelf());
  for (int i = 0; i < 120; ++i) Frame();
  EXPECT_EQ(FieldY(), y) << "the field stands";
  EXPECT_NEAR(SongTime(), song, 1e-6) << "the song stands";
  EXPECT_NEAR(Time::time(), clock, 2 * kFrame) << "the clock stands";
  Key(Input::kKeyEnter);  // the panel's main button: Resume
  EXPECT_FALSE(PauseManager::instance->isPaused);
  EXPECT_TRUE(root->Find("Canvas/COUNTIN")->activeSelf());
  ExpectCountInStandsStill(2);  // the count began with the press
  EXPECT_EQ(CountIns(), (std::vector<int>{3, 2, 1, 0}));
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_LT(FieldY(), y) << "the field moves again";
  // On in step with the song, and the play is won perfectly.
  double worst = 0;
  while (!EndGameShown() && Time::time() < 200) {
    Frame();
    if (SpawnNode::instance->isGameRuning && SpawnNode::instance->gameObject()->activeSelf()) {
      worst = std::max(worst, std::fabs(SongAgainstScroll()));
    }
  }
  EXPECT_LT(worst, 0.002);
  ASSERT_EQ(Events("end").size(), 1u);
  for (const auto& j : Events("judge")) EXPECT_EQ(j.value("result", ""), "perfect") << j.dump();
  EXPECT_EQ(Events("end")[0].value("stars", 0), 3);
}

TEST_F(Pause, HomeAbandonsThePlayWithNoGoldAndNothingStored) {
  const int gold = DataManager::instance->Get_Money_Gold();
  PlayFor(3);
  Press("Canvas/PLAY/HUD/ButtonPause");
  ASSERT_TRUE(PauseManager::instance->isPaused);
  EXPECT_EQ(Hint(), "Home leaves the play: no gold");
  Autoplayer::Reset();
  Press("Canvas/PAUSE/Card/ButtonHome");
  for (int i = 0; i < 120; ++i) Frame();
  EXPECT_FALSE(root->Find("Canvas/PLAY")->activeSelf());
  EXPECT_TRUE(root->Find("Canvas/GAMEMENU")->activeSelf());
  EXPECT_FALSE(AppPause::IsHeldByGame());
  EXPECT_EQ(Events("screen").back().value("name", ""), "menu");
  EXPECT_TRUE(Events("end").empty());
  EXPECT_TRUE(Events("win").empty());
  EXPECT_EQ(DataManager::instance->Get_Money_Gold(), gold);
  EXPECT_EQ(DataManager::instance->GetLevel_BestStar_Mode(1, 1), 0) << "nothing stored as won";
  // The menu goes on: no song of the play, no gold lap, nothing moving behind it.
  for (int i = 0; i < 600; ++i) Frame();
  EXPECT_TRUE(Events("gold_lap").empty());
  EXPECT_FALSE(root->Find("Canvas/GAMEPLAY")->activeSelf());
}

TEST_F(Pause, RestartSetsThePlayUpAgainAndItIsWon) {
  PlayFor(3);
  Key(Input::kKeyEscape);
  root->Find("Canvas/PAUSE/Card/ButtonRestart")->GetComponent<Button>()->Click();
  EXPECT_FALSE(AppPause::IsHeldByGame());
  EXPECT_FALSE(SpawnNode::instance->isGameRuning) << "the start tile waits again";
  EXPECT_EQ(OnGameEffect::_instance->ReturnScore(), 0);
  const size_t judgedBefore = Events("judge").size();
  while (!EndGameShown() && Time::time() < 200) Frame();
  ASSERT_EQ(Events("end").size(), 1u);
  const int nodes = NodesOf(BuiltInChart());
  EXPECT_EQ(Events("end")[0].value("score", -1), 3 * nodes) << "the restarted play scored from 0";
  EXPECT_EQ(static_cast<int>(Events("judge").size() - judgedBefore), nodes);
}

// The end-of-play screen stays on through a Replay (as after a continue): the replayed play still
// pauses (Escape and the pause button did nothing in it).
TEST_F(Pause, AReplayedPlayStillPauses) {
  Play(1, 1, Autoplayer::Style::Keys, 200);
  ASSERT_TRUE(EndGameShown());
  const std::string replay = "Canvas/GAMEPLAY/ENDGAME/MenuEndGame/Replay";
  ASSERT_NE(root->Find(replay), nullptr);
  for (int i = 0; i < 1200 && !root->Find(replay)->activeInHierarchy(); ++i) Frame();
  Press(replay);
  for (int i = 0; i < 120; ++i) Frame();
  ASSERT_FALSE(EndGameShown());
  Key(Input::kKeyEscape);
  EXPECT_TRUE(PauseManager::instance->isPaused);
}

// The window minimised mid-play and restored: the play waits three seconds before it moves.
TEST_F(Pause, AReturnFromTheBackgroundCountsInBeforeTheFieldMoves) {
  PlayFor(3);
  Input::QueueFocus(false);
  for (int i = 0; i < 30; ++i) Frame();
  Input::QueueFocus(true);
  Frame();  // the focus comes back in this frame; the next is the first of the return
  const float y = FieldY();
  Frame();
  EXPECT_TRUE(PauseManager::instance->isCounting);
  EXPECT_EQ(FieldY(), y) << "nothing moves on the frame of the return";
  ExpectCountInStandsStill(1);
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_LT(FieldY(), y);
}

// A play still waiting for its start tap has nothing to count in, but may be paused (a way home).
TEST_F(Pause, BeforeTheStartTapAReturnWaitsAndThePauseStillLeadsHome) {
  std::string error;
  ASSERT_TRUE(PlayLauncher::Begin(1, 1, error)) << error;
  ASSERT_TRUE(UntilPlayReady(30));
  Input::QueueFocus(false);
  Frame();
  Input::QueueFocus(true);
  Frame();
  Frame();
  EXPECT_FALSE(PauseManager::instance->isCounting);
  Key(Input::kKeyEscape);
  ASSERT_TRUE(PauseManager::instance->isPaused);
  Press("Canvas/PAUSE/Card/ButtonHome");
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_TRUE(root->Find("Canvas/GAMEMENU")->activeSelf());
}

// The song is won once its last tile has gone: the pause's Restart or Home during the gold lap
// keeps the win as the end screen would (three stars and the rank, the best score, the gold of
// the stars, the score and the lap so far), once, with no end screen.
class LeaveTheGoldLap : public Pause, public ::testing::WithParamInterface<const char*> {};

TEST_P(LeaveTheGoldLap, KeepsTheWonSongsStarsAndGoldOnce) {
  const std::string button = GetParam();
  const int before = DataManager::instance->Get_Money_Gold();
  // A perfect play into its lap, a few gold tiles taken.
  Play(1, 1, Autoplayer::Style::Keys, 200, [] {
    const NodeGoldController* lap = NodeGoldController::instance;
    return lap->IsLapRunning() && lap->_iGoldPus >= 2;
  });
  ASSERT_TRUE(NodeGoldController::instance->IsLapRunning());
  Autoplayer::Reset();
  Key(Input::kKeyEscape);
  ASSERT_TRUE(PauseManager::instance->isPaused) << "the lap pauses";
  EXPECT_EQ(Hint(), "Won: its stars and gold are kept");
  const int lapGold = NodeGoldController::instance->_iGoldPus;
  const int score = OnGameEffect::_instance->ReturnScore();
  const int gold = GamePlayManager::GoldOf(lapGold, 1, 3, score);
  Press("Canvas/PAUSE/Card/Button" + button);
  for (int i = 0; i < 120; ++i) Frame();

  ASSERT_EQ(Events("end").size(), 1u) << "the won play ends once";
  const auto end = Events("end")[0];
  EXPECT_EQ(end.value("stars", 0), 3);
  EXPECT_EQ(end.value("score", 0), score);
  EXPECT_EQ(end.value("gold", 0), gold);
  EXPECT_EQ(DataManager::instance->Get_Money_Gold(), before + gold);
  EXPECT_EQ(DataManager::instance->GetLevel_BestStar_Mode(1, 1), 3);
  EXPECT_EQ(DataManager::instance->GetLevel_BestScore_Mode(1, 1), score);
  EXPECT_FALSE(GamePlayManager::instance->IsEndGameShown()) << "the player left: no end screen";
  ASSERT_EQ(Events("gold_lap").size(), 1u);
  EXPECT_EQ(Events("gold_lap")[0].value("taken", -1), lapGold) << "the lap ends with what it took";
  if (button == "Home") {
    EXPECT_TRUE(root->Find("Canvas/GAMEMENU")->activeSelf());
    EXPECT_EQ(DataManager::instance->tmpMoneyGold->text, std::to_string(before + gold)) << "the menu's figure";
    EXPECT_EQ(Events("rank").size(), 1u) << "the first three stars are revealed on the way home";
    const InfoLevel& row = *LevelManager::instance->lstLevel[0];
    for (int i = 0; i < 180; ++i) Frame();
    EXPECT_EQ(row.lstRank[0]->color, row.clRankOn);
    return;
  }
  // Restart: the next play is a play of its own, won again, and the gold of each counts once.
  EXPECT_FALSE(SpawnNode::instance->isGameRuning) << "the start tile waits again";
  EXPECT_EQ(OnGameEffect::_instance->ReturnScore(), 0);
  Autoplayer::Install(Autoplayer::Style::Keys);
  while (!EndGameShown() && Time::time() < 400) Frame();
  ASSERT_EQ(Events("end").size(), 2u);
  for (int i = 0; i < 600; ++i) Frame();  // the end screen's flight lands
  EXPECT_EQ(DataManager::instance->Get_Money_Gold(), before + gold + Events("end")[1].value("gold", 0));
}

INSTANTIATE_TEST_SUITE_P(Buttons, LeaveTheGoldLap, ::testing::Values("Restart", "Home"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace tiles::testing
