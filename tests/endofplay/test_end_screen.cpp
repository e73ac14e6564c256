// The end screen on the real screen set: the gold rule, the texts, the three-star record,
// the stars landing one by one, the gold flight that credits the balance once every coin has
// landed, the menu and the gift box that follow it, Replay and Home.
#include <gtest/gtest.h>

#include <climits>

#include "EndOfPlayScreen.h"
#include "content/DataManager.h"
#include "endofplay/DiamondRewardManager.h"
#include "endofplay/GiftEG.h"
#include "endofplay/StarEndGame.h"
#include "menus/InfoLevel.h"
#include "menus/LevelManager.h"
#include "platform/input/Button.h"
#include "platform/io/KeyValueStore.h"
#include "scoring/OnGameEffect.h"

namespace tiles::testing {
namespace {

class EndScreen : public EndOfPlayScreen {
 protected:
  // A perfect play of level 1 in `mode` up to the frame its end screen is built.
  void WinToTheEndScreen(int mode = 1) {
    Play(1, mode, Autoplayer::Style::Perfect, Time::time() + 200);
    ASSERT_TRUE(EndGameShown());
    ASSERT_EQ(Events("end").size(), endsBefore + 1);
    endsBefore = Events("end").size();
  }
  // Times (game seconds) of a sound effect from `since` on.
  std::vector<double> SoundTimes(const std::string& name, double since) const {
    std::vector<double> out;
    for (const auto& e : Events("sfx")) {
      if (e.value("name", "") == name && e.value("t", 0.0) >= since - 1e-9) out.push_back(e.value("t", 0.0) - since);
    }
    return out;
  }
  int Balance() const { return DataManager::instance->Get_Money_Gold(); }
  const std::string& BalanceText() const { return Manager().txtTopGold->text; }
  GiftEG& Box() const { return *GiftEG::instance; }
  bool MenuShown() const { return Manager().MenuEndGame->gameObject()->activeSelf(); }

  static constexpr const char* kReplay = "Canvas/GAMEPLAY/ENDGAME/MenuEndGame/Replay";
  static constexpr const char* kHome = "Canvas/GAMEPLAY/ENDGAME/MenuEndGame/Home";
  static constexpr const char* kBox = "Canvas/GAMEPLAY/ENDGAME/Card/ButtonBox";
  size_t endsBefore = 0;
};

TEST(GoldRule, WholeNumbersFromLapStarsScoreAndMode) {
  Log::SetEcho(false);
  struct Case {
    int lap, mode, stars, score, gold;
  } cases[] = {
      {20, 1, 3, 300, 83},   // 20 + 21 + 42
      {0, 4, 3, 1000, 119},  // 0 + 84 + 35
      {0, 3, 2, 50, 44},     // 0 + 42 + 2 (50 / 21 truncates)
      {0, 2, 0, 13, 0},      // below one whole 14
      {0, 1, 0, 0, 0},
      {INT_MAX, 1, 3, INT_MAX, INT_MAX},  // stops at the top instead of wrapping
      {5, 0, 3, 300, 5},     // a mode outside 1 to 4 earns only its lap: no division by zero
      {5, 5, 3, 300, 5},
      {5, -2, 3, 300, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GamePlayManager::GoldOf(c.lap, c.mode, c.stars, c.score), c.gold)
        << c.lap << " " << c.mode << " " << c.stars << " " << c.score;
  }
}

TEST_F(EndScreen, AModeOutsideOneToFourIsRefusedWhereThePlayIsAskedFor) {
  for (int mode : {0, 5, -1}) {
    std::string error;
    EXPECT_FALSE(PlayLauncher::Begin(1, mode, error)) << mode;
    EXPECT_EQ(error, "mode " + std::to_string(mode) + " does not exist (modes are 1 to 4)");
  }
}

TEST_F(EndScreen, APerfectWinShowsItsScoreSongAndGoldAndStoresTheRank) {
  WinToTheEndScreen();
  const auto end = Events("end")[0];
  const int lap = Events("gold_lap")[0].value("taken", -1);
  const int score = end.value("score", -1);
  EXPECT_EQ(end.value("level", 0), 1);
  EXPECT_EQ(end.value("mode", 0), 1);
  EXPECT_EQ(end.value("stars", 0), 3);
  EXPECT_EQ(end.value("gold", -1), lap + 21 + score / 7);
  EXPECT_EQ(Manager().txtScore->text, std::to_string(score));
  EXPECT_EQ(Manager().txtGoldPlus->text, std::to_string(end.value("gold", -1)));
  EXPECT_EQ(Manager().txtNameSong->text, DataManager::listLevels[0].nameLevel);
  EXPECT_EQ(BalanceText(), "0");  // the balance before this play's gold
  EXPECT_TRUE(Manager().isRankOn);
  EXPECT_EQ(DataManager::instance->GetLevel_BestStar_Mode(1, 1), 3);
  EXPECT_FALSE(Manager().PLAY->activeSelf());
  EXPECT_TRUE(ScreenShown("endgame"));
  // The in-play score and stars are cleared once read.
  EXPECT_EQ(OnGameEffect::_instance->ReturnScore(), 0);
  EXPECT_EQ(OnGameEffect::_instance->ReturnStar(), 0);
}

// Three stars land at 0.2, 0.6 and 1.0 s with their sounds and shakes; the flight starts at
// 1.2 s. The gold counts once, when the tenth coin has landed, about 0.95 s into the flight.
TEST_F(EndScreen, StarsThenTheFlightThenTheMenuAndTheBox) {
  WinToTheEndScreen();
  const double built = Events("end")[0].value("t", 0.0);
  const int gold = Events("end")[0].value("gold", -1);
  ASSERT_TRUE(RunUntil([&] { return Box().sqBoxScale.IsActive(); }, 5));
  const auto stars = SoundTimes("SFX_StarEnd", built);
  ASSERT_EQ(stars.size(), 3u);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(stars[k], 0.2 + 0.4 * k, 1.5 / 60) << k;
  const auto flight = SoundTimes("SFX_GoldShow", built);
  ASSERT_EQ(flight.size(), 1u);
  EXPECT_NEAR(flight[0], 1.2, 1.5 / 60);
  EXPECT_EQ(SoundTimes("SFX_GoldUp", built).size(), 10u);
  const auto balances = Events("balance");
  ASSERT_FALSE(balances.empty());
  EXPECT_EQ(balances.back().value("gold", -1), gold);
  EXPECT_NEAR(balances.back().value("t", 0.0) - built - flight[0], 0.95, 1.5 / 60);
  EXPECT_EQ(Balance(), gold);
  EXPECT_EQ(BalanceText(), std::to_string(gold));
  // The menu slides in and the box is offered after the flight.
  EXPECT_TRUE(MenuShown());
  EXPECT_EQ(Count("gift", "op", "offer"), 1);
  EXPECT_FALSE(Box().isResetBox);
  EXPECT_FALSE(DiamondRewardManager::_instance->gameObject()->activeSelf());
  for (RectTransform* coin : DiamondRewardManager::_instance->lstGoldFly) {
    EXPECT_EQ(coin->localScale.x, 0);
    EXPECT_EQ(coin->LocalPosition().x, 0);
    EXPECT_EQ(coin->LocalPosition().y, 0);
  }
}

// The balance text changes only once the whole flight has landed.
TEST_F(EndScreen, TheBalanceTextWaitsForTheLastCoin) {
  WinToTheEndScreen();
  const int gold = Events("end")[0].value("gold", -1);
  ASSERT_TRUE(RunUntil([&] { return SoundTimes("SFX_GoldUp", 0).size() == 10; }, 5));
  EXPECT_EQ(BalanceText(), "0");
  EXPECT_EQ(Balance(), 0);
  ASSERT_TRUE(RunUntil([&] { return Balance() != 0; }, 1));
  EXPECT_EQ(BalanceText(), std::to_string(gold));
}

TEST_F(EndScreen, StarTimelinesForNoneAndTwoStars) {
  WinToTheEndScreen();
  ASSERT_TRUE(RunUntil([&] { return MenuShown(); }, 5));
  struct Case {
    int stars;
    std::vector<double> shakes;
    double flight;
  } cases[] = {{0, {}, 0}, {2, {0.2, 0.6}, 0.8}, {3, {0.2, 0.6, 1.0}, 1.2}};
  for (const Case& c : cases) {
    StarEndGame::instance->ResetStarEndGame();
    Run(0.1);
    const double start = Time::time();
    StarEndGame::instance->ShowStar(c.stars, 0);
    Run(c.flight + 0.1);
    const auto shakes = SoundTimes("SFX_StarEnd", start);
    ASSERT_EQ(shakes.size(), c.shakes.size()) << c.stars;
    for (size_t k = 0; k < shakes.size(); ++k) EXPECT_NEAR(shakes[k], c.shakes[k], 1.5 / 60) << c.stars;
    const auto flight = SoundTimes("SFX_GoldShow", start);
    ASSERT_EQ(flight.size(), 1u) << c.stars;
    EXPECT_NEAR(flight[0], c.flight, 1.5 / 60) << c.stars;
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(StarEndGame::instance->lstStarColor[k]->color.a, k < c.stars ? 1.0f : 0.0f) << c.stars << " " << k;
    }
    Run(1.5);  // the flight ends before the next case
  }
}

TEST_F(EndScreen, TheGiftBoxOpensForItsHundredWithoutBringingTheMenuOrBoxBack) {
  WinToTheEndScreen();
  ASSERT_TRUE(RunUntil([&] { return Box().sqBoxScale.IsActive(); }, 5));
  const int before = Balance();
  Run(0.3);
  Click(kBox);
  Frame();  // the gift advertisement pays on the next frame
  ASSERT_EQ(Count("gift", "op", "open"), 1);
  const double opened = Events("gift").back().value("t", 0.0);
  EXPECT_FALSE(Box().sqBoxScale.IsActive());
  EXPECT_TRUE(Box().imgBoxScreen->raycastTarget);
  // While it opens, no other touch reaches the end screen.
  Click(kReplay);
  EXPECT_TRUE(Manager().IsEndGameShown());
  ASSERT_TRUE(RunUntil([&] { return Balance() != before; }, 3));
  EXPECT_EQ(Balance(), before + GiftEG::kGiftGold);
  EXPECT_NEAR(Events("balance").back().value("t", 0.0) - opened, 0.5 + 0.95, 2.5 / 60);
  ASSERT_TRUE(RunUntil([&] { return Box().isResetBox; }, 2));
  EXPECT_NEAR(Time::time() - opened, 2.25, 2.5 / 60);
  Run(1);
  EXPECT_EQ(Count("gift", "op", "offer"), 1);
  EXPECT_EQ(Box().ButtonBox->localScale.x, 0);
  EXPECT_FALSE(Box().imgBoxScreen->raycastTarget);
  EXPECT_TRUE(MenuShown());
  EXPECT_EQ(Manager().MenuEndGame->anchoredPosition.y, 0);
  EXPECT_FALSE(DiamondRewardManager::_instance->gameObject()->activeSelf());
}

// Replay while the box pulses: the box goes at once, its pulse stops, and the same level is
// ready again on the play screen; the next end screen's flight starts from coins at rest.
TEST_F(EndScreen, ReplayWhileTheBoxPulsesPlaysAgain) {
  WinToTheEndScreen();
  const int firstGold = Events("end")[0].value("gold", -1);
  ASSERT_TRUE(RunUntil([&] { return Box().sqBoxScale.IsActive(); }, 5));
  Run(0.4);
  Click(kReplay);
  EXPECT_EQ(Box().ButtonBox->localScale.x, 0);
  EXPECT_FALSE(Box().sqBoxScale.IsActive());
  EXPECT_TRUE(Box().isResetBox);
  EXPECT_FALSE(Manager().IsEndGameShown());
  EXPECT_FALSE(MenuShown());
  EXPECT_TRUE(Manager().PLAY->activeSelf());
  Autoplayer::Reset();
  Run(1);
  for (Image* white : StarEndGame::instance->lstStarWhite) EXPECT_EQ(white->gameObject()->rect().localScale.x, 5);
  EXPECT_TRUE(SpawnNode::instance->ButtonStart->gameObject()->activeSelf());
  EXPECT_TRUE(SpawnNode::instance->gameObject()->activeSelf());
  EXPECT_EQ(SpawnNode::instance->_idLevel, 1);
  // A second perfect play: no new rank, its gold on top of the first.
  WinToTheEndScreen();
  EXPECT_FALSE(Manager().isRankOn);
  const int secondGold = Events("end")[1].value("gold", -1);
  EXPECT_EQ(BalanceText(), std::to_string(firstGold));
  ASSERT_TRUE(RunUntil([&] { return MenuShown(); }, 5));
  EXPECT_EQ(Balance(), firstGold + secondGold);
  EXPECT_EQ(Count("gift", "op", "offer"), 2);
}

TEST_F(EndScreen, HomeGoesBackToTheMenu) {
  WinToTheEndScreen();
  ASSERT_TRUE(RunUntil([&] { return MenuShown(); }, 5));
  Run(0.3);
  Click(kHome);
  Run(0.7);  // the overlay covers, the menu shows, the overlay fades
  EXPECT_TRUE(root->Find("Canvas/GAMEMENU")->activeSelf());
  EXPECT_FALSE(root->Find("Canvas/GAMEPLAY")->activeSelf());
  EXPECT_EQ(PlayLauncher::outcome(), PlayLauncher::Outcome::Running);
  ASSERT_FALSE(Events("click").empty());
  EXPECT_EQ(Events("click").back().value("path", ""), root->Find(kHome)->Path());
}

// The gift's advertisement shows late and the player taps Replay before it does: the reward
// that comes during the next play pays the gift's gold once, opens no box over the play, and
// the next end screen's buttons still take their taps.
class LateGift : public EndScreen {
 protected:
  void SetUp() override {
    adScript =
        "load rewarded * +1 loaded\nload interstitial * +1 failed no fill\n"
        "show rewarded 1 +20 presented +21 earned +22 closed\n";
    EndScreen::SetUp();
  }
};

TEST_F(LateGift, AGiftEarnedAfterReplayIsPaidWithoutItsBoxAndTheNextEndScreenTakesTaps) {
  WinToTheEndScreen();
  ASSERT_TRUE(RunUntil([&] { return MenuShown() && Box().sqBoxScale.IsActive(); }, 5));
  const int before = Balance();
  Click(kBox);
  Click(kReplay);
  ASSERT_TRUE(RunUntil([&] { return Balance() != before; }, 3));
  EXPECT_EQ(Balance(), before + GiftEG::kGiftGold);
  Run(3);
  EXPECT_EQ(Count("gift", "op", "open"), 0);
  EXPECT_FALSE(Box().imgBoxScreen->raycastTarget);
  EXPECT_FALSE(DiamondRewardManager::_instance->gameObject()->activeSelf());
  WinToTheEndScreen();
  ASSERT_TRUE(RunUntil([&] { return MenuShown(); }, 5));
  Run(0.3);
  Click(kHome);
  Run(0.7);
  EXPECT_TRUE(root->Find("Canvas/GAMEMENU")->activeSelf());
  EXPECT_EQ(Balance(), before + GiftEG::kGiftGold + Events("end")[1].value("gold", -1));
}

// Home tapped just after the gift box: its ad pays while Home's cover fades in, the box opens
// and its coins land after the menu has shown, and the menu's figure counts them.
class GiftAsHomeFades : public EndScreen {
 protected:
  void SetUp() override {
    adScript =
        "load rewarded * +1 loaded\nload interstitial * +1 failed no fill\n"
        "show rewarded 1 +2 presented +3 earned +4 closed\n";
    EndScreen::SetUp();
  }
};

TEST_F(GiftAsHomeFades, TheGiftsGoldShowsOnTheMenu) {
  WinToTheEndScreen();
  ASSERT_TRUE(RunUntil([&] { return MenuShown() && Box().sqBoxScale.IsActive(); }, 5));
  const int before = Balance();
  Click(kBox);
  Click(kHome);
  ASSERT_TRUE(RunUntil([&] { return Balance() != before; }, 3));
  EXPECT_EQ(Balance(), before + GiftEG::kGiftGold);
  Run(1);
  EXPECT_TRUE(root->Find("Canvas/GAMEMENU")->activeSelf());
  EXPECT_EQ(DataManager::instance->tmpMoneyGold->text, std::to_string(Balance()));
}

// A first three-star result followed by Replay and another play: the way home still reveals
// it, by the end screen's Home or another way home (the pause's), and the menu's markers show
// what the store holds.
class RankAtHome : public EndScreen, public ::testing::WithParamInterface<const char*> {};

TEST_P(RankAtHome, ARankEarnedBeforeAReplayIsRevealed) {
  const std::string way = GetParam();
  WinToTheEndScreen();
  ASSERT_TRUE(Manager().isRankOn);
  ASSERT_TRUE(RunUntil([&] { return MenuShown(); }, 5));
  Run(0.3);
  Click(kReplay);
  if (way == "EndScreenHome") {
    WinToTheEndScreen();
    ASSERT_FALSE(Manager().isRankOn) << "the second play earns no new rank";
    ASSERT_TRUE(RunUntil([&] { return MenuShown(); }, 5));
    Run(0.3);
    Autoplayer::Reset();
    Click(kHome);
  } else {
    // The pause's way home out of the replay, which passes no rank of its own.
    Run(6);  // the player (still on) starts the replay and plays into it
    Autoplayer::Reset();
    LoaderManager::instance->gameObject()->SetActive(true);
    LoaderManager::instance->LoadEndGameToHome(false);
  }
  Run(0.5);
  ASSERT_EQ(Events("rank").size(), 1u) << "the first play's rank, revealed once";
  EXPECT_EQ(Events("rank")[0].value("mode", 0), 1);
  const InfoLevel& row = *LevelManager::instance->lstLevel[0];
  Run(2.5);
  EXPECT_EQ(row.lstRank[0]->color, row.clRankOn);
  for (int mode = 2; mode <= 4; ++mode) EXPECT_EQ(row.lstRank[mode - 1]->color, row.clRankOff) << mode;
}

INSTANTIATE_TEST_SUITE_P(Ways, RankAtHome, ::testing::Values("EndScreenHome", "PauseHome"),
                         [](const auto& info) { return std::string(info.param); });

// A lost play that is declined reaches the end screen with no lap gold; endless mode only
// ever ends this way.
class DeclinedEnd : public EndScreen, public ::testing::WithParamInterface<int> {};

TEST_P(DeclinedEnd, ADeclinedPlayEndsWithoutLapGold) {
  const int mode = GetParam();
  LoseToTheOffer(mode);
  Click(kDecline);
  ASSERT_TRUE(RunUntil([&] { return EndGameShown(); }, 1));
  const auto end = Events("end")[0];
  EXPECT_EQ(end.value("mode", 0), mode);
  EXPECT_EQ(end.value("gold", -1), 7 * mode * end.value("stars", 0) + end.value("score", 0) / (7 * mode));
  EXPECT_TRUE(Events("gold_lap").empty());
  EXPECT_FALSE(Manager().CONTINUES->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Modes, DeclinedEnd, ::testing::Values(1, 4),
                         [](const auto& info) { return "Mode" + std::to_string(info.param); });

}  // namespace
}  // namespace tiles::testing
