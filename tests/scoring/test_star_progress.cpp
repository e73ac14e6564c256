// Star progress: segment durations, the bar in finite and endless plays, pausing on a loss,
// the win star that stops input and starts the gold lap, and the reset for the end screen.
#include "ScoringWorld.h"

namespace tiles::testing {
namespace {

using StarProgress = ScoringWorld;

TEST_F(StarProgress, FiniteSegmentsAreThirdsOfTheSongAndTheLastCarriesTheRunOut) {
  for (int mode : {1, 2, 3, 0, 5}) {
    SCOPED_TRACE(mode);
    game->LoadDataOnGame(mode, 90, 2.5f);
    EXPECT_FLOAT_EQ(game->_timeStar1, 30);
    EXPECT_FLOAT_EQ(game->_timeStar2, 30);
    EXPECT_FLOAT_EQ(game->_timeStar3, 32.5f);
  }
}

TEST_F(StarProgress, EndlessSegmentsAreWholePassesAtRisingPitch) {
  spawn->numberUpPitchOneSong = 6;
  spawn->_speedLevel = 100;
  game->LoadDataOnGame(4, 120, 200);  // a run-out of 2 s at pitch 1
  EXPECT_NEAR(game->_timeStar1, 116.23f, 0.01f);
  EXPECT_NEAR(game->_timeStar2, 104.29f, 0.01f);
  EXPECT_NEAR(game->_timeStar3, 94.58f, 0.01f);

  spawn->numberUpPitchOneSong = 0;  // no legs: each star is the run-out alone
  game->LoadDataOnGame(4, 120, 200);
  for (float t : {game->_timeStar1, game->_timeStar2, game->_timeStar3}) {
    EXPECT_FLOAT_EQ(t, 200 / (0.98f * 100));
  }
}

TEST_F(StarProgress, LevelLoadClearsThePlayAndSwitchesInputOn) {
  Tap(-10);
  game->FXEndless->SetActive(true);
  game->Star1->color = Color::White();
  game->tfStar1->localScale = Vec3{1, 1, 1};
  game->LoadDataOnGame(1, 9, 1);
  EXPECT_EQ(game->_iScore, 0);
  EXPECT_EQ(game->_iStar, 0);
  EXPECT_EQ(game->_countComboPer, 0);
  EXPECT_EQ(game->txtScore->text, "0");
  EXPECT_TRUE(play->enabled);
  EXPECT_FALSE(game->FXEndless->activeSelf());
  for (Image* star : {game->Star1, game->Star2, game->Star3}) {
    EXPECT_EQ(star->color, (Color{1, 1, 1, 0}));
    EXPECT_EQ(star->gameObject()->rect().localScale, (Vec3{0, 0, 0}));
  }
}

TEST_F(StarProgress, FiniteBarLightsTwoStarsAndStopsShortOfTheThird) {
  game->LoadDataOnGame(1, 3, 0.6f);  // segments 1 s, 1 s, 1.6 s
  game->StartPregressStar();
  Run(0.5);
  EXPECT_NEAR(game->ProgressStarOn->fillAmount, 0.343f * 0.5f, 0.01f);
  Run(0.55);
  EXPECT_EQ(game->_iStar, 1);
  EXPECT_EQ(LastEvent("star")["count"], 1);
  Run(0.3);
  EXPECT_NEAR(game->Star1->color.a, 1, 0.001f);
  EXPECT_NEAR(game->tfStar1->localScale.x, 1.0f, 0.35f);  // punching around 1
  Run(1.0);
  EXPECT_EQ(game->_iStar, 2);
  Run(2.0);
  EXPECT_NEAR(game->ProgressStarOn->fillAmount, 0.99f, 1e-4f);
  EXPECT_EQ(game->_iStar, 2);  // the third star belongs to the win
  EXPECT_NEAR(game->tfStar1->localScale.x, 1.0f, 1e-3f);
  EXPECT_FALSE(gold->gameObject()->activeSelf());
}

TEST_F(StarProgress, WinStarStopsInputAndStartsTheGoldLapWhenItsAnimationEnds) {
  game->LoadDataOnGame(1, 3, 0.6f);
  game->StartPregressStar();
  Run(4.0);
  ASSERT_EQ(game->_iStar, 2);
  game->ShowStarWin();
  EXPECT_EQ(game->_iStar, 3);
  EXPECT_EQ(game->ReturnStar(), 3);
  EXPECT_FALSE(play->enabled);  // no node can be touched after the win
  Run(0.5);
  EXPECT_FALSE(gold->gameObject()->activeSelf());
  EXPECT_EQ(PlayLauncher::outcome(), PlayLauncher::Outcome::Running);
  Run(0.3);
  EXPECT_TRUE(gold->gameObject()->activeSelf());
  EXPECT_TRUE(gold->IsLapRunning());
  EXPECT_EQ(CountEvents("star"), 3);
}

TEST_F(StarProgress, AnEarlyWinStarCountsAndTheLapWaitsForTheThirdStar) {
  game->LoadDataOnGame(1, 3, 0.6f);
  game->StartPregressStar();
  Run(1.1);
  ASSERT_EQ(game->_iStar, 1);
  game->ShowStarWin();
  EXPECT_EQ(game->_iStar, 2);
  Run(0.8);
  EXPECT_FALSE(gold->gameObject()->activeSelf());
  Run(0.2);  // segment two ends: the count reaches three
  EXPECT_EQ(game->_iStar, 3);
  Run(0.8);
  EXPECT_TRUE(gold->gameObject()->activeSelf());
}

TEST_F(StarProgress, LossPausesTheBarAndTheResumedSongResumesIt) {
  game->LoadDataOnGame(1, 3, 0.6f);
  game->StartPregressStar();
  Run(0.5);
  game->ShowFXMiss();
  const float paused = game->ProgressStarOn->fillAmount;
  Run(2.0);
  EXPECT_FLOAT_EQ(game->ProgressStarOn->fillAmount, paused);
  EXPECT_EQ(game->_iStar, 0);
  game->RePause_ProgressStar();
  Run(0.6);
  EXPECT_EQ(game->_iStar, 1);  // half a segment was left
}

TEST_F(StarProgress, LossAfterTheThirdStarLeavesTheBarAlone) {
  game->LoadDataOnGame(1, 3, 0.6f);
  game->StartPregressStar();
  Run(2.2);
  game->ShowStarWin();  // three stars while the last segment still runs
  const float before = game->ProgressStarOn->fillAmount;
  game->ShowFXMiss();
  Run(0.5);
  EXPECT_GT(game->ProgressStarOn->fillAmount, before);
}

TEST_F(StarProgress, EndlessBarWaitsForEachPassAndTheThirdStarShowsTheEndlessEffect) {
  spawn->numberUpPitchOneSong = 1;
  spawn->_speedLevel = 100;
  game->LoadDataOnGame(4, 0.6f, 20);  // stars after 0.8 s, 0.78 s and 0.77 s of bar
  game->StartPregressStar();
  Run(1.0);
  EXPECT_EQ(game->_iStar, 1);
  EXPECT_NEAR(game->ProgressStarOn->fillAmount, 0.343f, 0.002f);
  Run(2.0);
  EXPECT_NEAR(game->ProgressStarOn->fillAmount, 0.343f, 0.002f);  // until the next pass

  game->RePause_ProgressStar();
  Run(0.4);
  game->RePause_ProgressStar();  // a pass starting while the bar runs changes nothing
  Run(0.5);
  EXPECT_EQ(game->_iStar, 2);
  EXPECT_NEAR(game->ProgressStarOn->fillAmount, 0.658f, 0.002f);

  game->RePause_ProgressStar();
  Run(0.8);
  EXPECT_EQ(game->_iStar, 3);
  Run(0.8);
  EXPECT_TRUE(game->FXEndless->activeSelf());
  EXPECT_FALSE(gold->gameObject()->activeSelf());  // endless plays have no gold lap
  EXPECT_EQ(PlayLauncher::outcome(), PlayLauncher::Outcome::Running);
}

TEST_F(StarProgress, ResetForTheEndScreenHidesTheStarsAndEmptiesTheBar) {
  game->LoadDataOnGame(1, 3, 0.6f);
  game->StartPregressStar();
  Tap(-10);
  Tap(-10);
  Run(1.9);
  ASSERT_EQ(game->_iStar, 1);
  game->ResetOnGame();
  EXPECT_EQ(game->_iStar, 0);
  EXPECT_EQ(game->_iScore, 0);
  EXPECT_EQ(game->txtScore->text, "0");
  EXPECT_EQ(game->txtComboPer->text, "");
  EXPECT_EQ(game->_countComboPer, 2);  // cleared by the next level load
  EXPECT_FLOAT_EQ(game->ProgressStarOn->fillAmount, 0);
  Run(3.0);
  EXPECT_FLOAT_EQ(game->ProgressStarOn->fillAmount, 0);  // the bar's sequence is gone
  EXPECT_EQ(game->_iStar, 0);
  for (Image* star : {game->Star1, game->Star2, game->Star3}) {
    EXPECT_FLOAT_EQ(star->color.a, 0);
    EXPECT_FLOAT_EQ(star->gameObject()->rect().localScale.x, 0);
  }
}

TEST_F(StarProgress, ResetWhileAStarLightsUpLeavesItHidden) {
  game->LoadDataOnGame(1, 3, 0.6f);
  game->StartPregressStar();
  Run(1.2);  // star 1 is in the middle of its punch
  ASSERT_EQ(game->_iStar, 1);
  game->ResetOnGame();
  Run(1.0);
  EXPECT_FLOAT_EQ(game->Star1->color.a, 0);
  EXPECT_FLOAT_EQ(game->tfStar1->localScale.x, 0);
}

}  // namespace
}  // namespace tiles::testing
