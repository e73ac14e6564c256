// Tap judgement: perfect and cool bounds, score and combo with their texts, the judgement
// effects, the EDM tap effects and the miss that leads to the continue offer.
#include <cmath>
#include <limits>

#include "ScoringWorld.h"
#include "services/GameManager.h"

namespace tiles::testing {
namespace {

using Judgement = ScoringWorld;

// The distance d is signed: 0 is the tap line itself and negative values lie below it. Both ends
// of the perfect range count, so 0 and -320 score 3 while 0.5 and -320.5 score 1. NaN fails any
// ordered comparison and has to come out as a cool.
TEST_F(Judgement, BoundsOfPerfectIncludeTheLineAndThreeHundredTwentyBelow) {
  struct Case {
    float d;
    bool perfect;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {{0, true},     {-320, true},   {-160, true}, {0.5f, false},
                        {-320.5f, false}, {250, false}, {-900, false}, {nan, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    // The score runs on through the cases, so each one is judged by its gain and not by the total.
    const int before = game->_iScore;
    Tap(c.d, 2);
    EXPECT_EQ(game->_iScore - before, c.perfect ? 3 : 1);
    const nlohmann::json ev = LastEvent("judge");
    EXPECT_EQ(ev["result"], c.perfect ? "perfect" : "cool");
    EXPECT_EQ(ev["lane"], 2);
    EXPECT_EQ(ev["score"], game->_iScore);
    EXPECT_EQ(ev["combo"], game->_countComboPer);
    // NaN never equals itself, so the echoed distance can't be compared for that case.
    if (!std::isnan(c.d)) {
      EXPECT_FLOAT_EQ(ev["d"].get<float>(), c.d);
    }
  }
}

TEST_F(Judgement, ComboShowsFromTheSecondPerfectAndACoolBreaksItWithoutClearing) {
  Tap(-10);
  EXPECT_EQ(game->txtScore->text, "3");
  EXPECT_EQ(game->txtComboPer->text, "");  // a single perfect shows no combo
  Tap(-10);
  EXPECT_EQ(game->txtComboPer->text, "x2");
  for (int i = 0; i < 3; ++i) Tap(-100);
  EXPECT_EQ(game->txtComboPer->text, "x5");

  Tap(40);  // cool
  EXPECT_EQ(game->_countComboPer, 0);
  EXPECT_EQ(game->txtComboPer->text, "x5");  // left to fade by itself
  // Five perfects and one cool: 5 * 3 + 1 = 16.
  EXPECT_EQ(game->txtScore->text, "16");
  // The count restarts at 1, and a count of 1 writes no text, so the old "x5" stays until the
  // second perfect replaces it with "x2".
  Tap(-10);
  EXPECT_EQ(game->_countComboPer, 1);
  EXPECT_EQ(game->txtComboPer->text, "x5");
  Tap(-10);
  EXPECT_EQ(game->txtComboPer->text, "x2");
}

TEST_F(Judgement, ScoreCountsThreeAPerfectAndOneACool) {
  Tap(5);
  EXPECT_EQ(game->txtScore->text, "1");
  game->LoadDataOnGame(1, 90, 2);
  EXPECT_EQ(game->txtScore->text, "0");  // the new play reads 0 before its first hit
  for (int i = 0; i < 30; ++i) Tap(-50);
  EXPECT_EQ(game->_iScore, 90);
  EXPECT_EQ(game->txtComboPer->text, "x30");
  EXPECT_EQ(game->ReturnScore(), 90);
}

TEST_F(Judgement, ScoreTextPopsAndAFastTapRestartsThePopFromWhereItStands) {
  RectTransform& rect = game->txtScore->gameObject()->rect();
  Tap(-10);
  Run(0.1);
  EXPECT_NEAR(rect.localScale.x, 1.3f, 0.01f);
  Run(0.15);
  EXPECT_NEAR(rect.localScale.x, 1.0f, 0.01f);

  Tap(-10);
  // Stops partway up the 0.1 s rise, so the next tap interrupts a pop that is still growing.
  Run(0.05);
  const float midway = rect.localScale.x;
  EXPECT_GT(midway, 1.05f);
  Tap(-10);
  Run(0.1);
  EXPECT_NEAR(rect.localScale.x, 1.3f, 0.01f);  // never stacks past 1.3
  Run(0.3);
  EXPECT_NEAR(rect.localScale.x, 1.0f, 0.01f);
  EXPECT_NEAR(rect.localScale.y, 1.0f, 0.01f);
}

TEST_F(Judgement, ComboTextFadesOutOnePointOneSecondsAfterTheLastPerfect) {
  Text* combo = game->txtComboPer;
  Tap(-10);
  Tap(-10);
  Run(0.1);
  EXPECT_NEAR(combo->color.a, 1.0f, 0.02f);
  EXPECT_NEAR(combo->gameObject()->rect().localScale.x, 1.3f, 0.02f);
  // Now 0.38 s after the last perfect: the pop has settled, and the fade is just about to begin.
  Run(0.28);
  EXPECT_NEAR(combo->color.a, 1.0f, 0.02f);  // held until 0.4 s
  EXPECT_NEAR(combo->gameObject()->rect().localScale.x, 1.0f, 0.02f);
  // At 0.78 s the fade, which runs from 0.4 s to 1.1 s, is roughly half done, hence the wide
  // bounds on alpha.
  Run(0.4);
  EXPECT_GT(combo->color.a, 0.2f);
  EXPECT_LT(combo->color.a, 0.8f);
  Run(0.35);
  EXPECT_NEAR(combo->color.a, 0.0f, 0.001f);
}

TEST_F(Judgement, EffectsOfAPerfectAndOfACoolReplaceEachOther) {
  Tap(-10);
  for (ParticleEffect* p : game->lstParPerfect) EXPECT_TRUE(p->IsPlaying());
  for (ParticleEffect* p : game->lstParCool) EXPECT_FALSE(p->IsPlaying());
  Frame();
  Tap(100);
  // Being stopped is not enough: particles already emitted must vanish too, or both judgements
  // would show at once.
  for (ParticleEffect* p : game->lstParPerfect) EXPECT_EQ(p->particleCount(), 0);
  for (ParticleEffect* p : game->lstParCool) EXPECT_TRUE(p->IsPlaying());

  // Cool effects beyond the perfect list are never started.
  game->lstParCool.push_back(Effect(game->gameObject(), "ExtraCool"));
  Tap(100);
  EXPECT_FALSE(game->lstParCool.back()->IsPlaying());
}

TEST_F(Judgement, EdmTapBurstsTheLaneAndFlashesTheBackgroundForTheHold) {
  bg->ConvertBG(0, true);
  Run(0.2);
  ASSERT_NEAR(bg->imgBGBlack->color.a, 1.0f, 0.001f);

  // The background is already in the EDM style here, but the tap effects follow isTapEDM, which is
  // still off.
  Tap(-10, 1, 0);  // regular style: no EDM effects
  for (InfoLineTap* lane : game->lstParLine) EXPECT_FALSE(lane->lstParLine[0]->IsPlaying());
  Run(0.1);
  EXPECT_NEAR(bg->imgBGBlack->color.a, 1.0f, 0.001f);

  spawn->isTapEDM = true;
  Tap(-10, 3, 0.5f);  // a long node held for 0.5 s
  for (int lane = 0; lane < 4; ++lane) {
    for (ParticleEffect* p : game->lstParLine[lane]->lstParLine) EXPECT_EQ(p->IsPlaying(), lane == 3);
  }
  Run(0.1);
  EXPECT_NEAR(bg->imgBGBlack->color.a, 0.0f, 0.01f);  // uncovered for the hold
  // At 0.6 s after the tap the 0.5 s hold is over, yet the cover has not visibly started back; by
  // 0.85 s it is opaque again.
  Run(0.5);
  EXPECT_NEAR(bg->imgBGBlack->color.a, 0.0f, 0.01f);
  Run(0.25);
  EXPECT_NEAR(bg->imgBGBlack->color.a, 1.0f, 0.01f);
}

TEST_F(Judgement, ALaneWithoutATapLineEffectIsLoggedAndStillScores) {
  spawn->isTapEDM = true;
  // Only lanes 0 to 3 have a tap-line effect. An index past the end and a negative one must both
  // skip the burst without losing the 3 points.
  Tap(-10, 7);
  EXPECT_EQ(game->_iScore, 3);
  EXPECT_TRUE(Log::Contains("no tap-line effect for lane 7"));
  Tap(-10, -1);
  EXPECT_EQ(game->_iScore, 6);
}

TEST_F(Judgement, MissBreaksTheComboPausesTheStarsAndOpensTheContinueOfferASecondLater) {
  // A 6 s song with a 1 s run-out gives star segments of 2, 2 and 3 s, so the miss at 0.5 s falls
  // inside the first.
  game->LoadDataOnGame(1, 6, 1);
  game->StartPregressStar();
  Tap(-10);
  Tap(-10);
  Run(0.5);
  game->ShowFXMiss();
  EXPECT_EQ(game->_countComboPer, 0);
  EXPECT_TRUE(game->ParMiss->IsPlaying());
  for (ParticleEffect* p : game->lstParPerfect) EXPECT_FALSE(p->IsPlaying());

  const float fill = game->ProgressStarOn->fillAmount;
  // Just short of the one-second delay; the further 0.1 s below crosses it.
  Run(0.95);
  EXPECT_FALSE(endOfPlay->gameObject()->activeSelf());
  EXPECT_EQ(CountEvents("continue"), 0);
  EXPECT_FLOAT_EQ(game->ProgressStarOn->fillAmount, fill);  // the bar waits
  Run(0.1);
  EXPECT_TRUE(endOfPlay->gameObject()->activeSelf());
  EXPECT_EQ(LastEvent("continue").value("op", ""), "offer");
  EXPECT_EQ(game->_iScore, 6);  // the score stands for the end screen
}

TEST_F(Judgement, PanelMovesBelowACutOutWhenItFirstShows) {
  ASSERT_TRUE(Screen::SetDevice("phone-cutout"));  // a safe area 90 pixels short
  // The shift is applied once, when the panel first starts, so the manager has to exist before
  // this frame. A quarter of the missing 90 pixels gives 22.5, negative because the panel moves
  // down.
  root->AddChild("GameManager")->AddComponent<GameManager>();
  Frame();
  EXPECT_FLOAT_EQ(game->transform()->anchoredPosition.y, -22.5f);

  Screen::SetCustom(720, 1280);
  GameObject* other = root->AddChild("Other");
  // Kept inactive so that its first start, and with it the shift, waits until the object is
  // activated on the full screen.
  other->SetActive(false);
  OnGameEffect* second = other->AddComponent<OnGameEffect>();  // the slot is taken
  EXPECT_EQ(OnGameEffect::_instance, game);
  other->SetActive(true);
  Frame();
  EXPECT_FLOAT_EQ(second->transform()->anchoredPosition.y, 0);  // no cut-out, no shift
}

}  // namespace
}  // namespace tiles::testing
