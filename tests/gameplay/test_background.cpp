// The play background: the cross-fade between the regular and the EDM style, the moving EDM
// effects, the touch flash of the black overlay, and the lanes' tap-line effects.
#include "scoring/ScoringWorld.h"

namespace tiles::testing {
namespace {

using Background = ScoringWorld;

TEST_F(Background, ConvertToEdmFadesTheBackOverTheFrontAndHandsItTheSprite) {
  bg->ConvertBG(0.5f, true);
  EXPECT_EQ(bg->imgBGSau->sprite, &sprEDM);
  EXPECT_TRUE(bg->EffectBGMain->activeSelf());
  EXPECT_TRUE(bg->EffBGWind->activeSelf());
  Run(0.1);
  EXPECT_NEAR(bg->imgBGBlack->color.a, 1, 0.001f);
  EXPECT_NEAR(bg->imgBGSau->color.a, 0.2f, 0.02f);
  EXPECT_EQ(bg->imgBGTruoc->sprite, &sprDefault);  // until the fade is over
  Run(0.45);
  EXPECT_EQ(bg->imgBGTruoc->sprite, &sprEDM);
  EXPECT_FLOAT_EQ(bg->imgBGSau->color.a, 0);
}

TEST_F(Background, ConvertToRegularHidesTheEffectsAndStopsARunningFlash) {
  bg->ConvertBG(0, true);
  Run(0.2);
  bg->ShakeBG(1.0f);
  Run(0.05);
  bg->ConvertBG(0.25f, false);
  EXPECT_FALSE(bg->EffectBGMain->activeSelf());
  EXPECT_FALSE(bg->EffBGWind->activeSelf());
  EXPECT_EQ(bg->imgBGSau->sprite, &sprDefault);
  EXPECT_FALSE(bg->sqBlack.IsActive());
  Run(2.0);
  EXPECT_FLOAT_EQ(bg->imgBGBlack->color.a, 0);  // the flash never brings the overlay back
  EXPECT_EQ(bg->imgBGTruoc->sprite, &sprDefault);
}

TEST_F(Background, ALaterChangeWinsOverAnEarlierOneStillFading) {
  bg->ConvertBG(2.0f, true);  // a long hold into EDM...
  Run(0.5);
  bg->ConvertBG(0.25f, false);  // ...cut short by the level's own style
  Run(2.5);
  EXPECT_EQ(bg->imgBGTruoc->sprite, &sprDefault);
  EXPECT_FLOAT_EQ(bg->imgBGSau->color.a, 0);
  EXPECT_FLOAT_EQ(bg->imgBGBlack->color.a, 0);
}

TEST_F(Background, TouchFlashUncoversTheBackgroundForTheHoldAndRestartsOnTheNextTouch) {
  bg->ConvertBG(0, true);
  Run(0.2);
  bg->ShakeBG(0);
  Run(0.1);
  EXPECT_NEAR(bg->imgBGBlack->color.a, 0, 0.01f);
  Run(0.1);
  EXPECT_GT(bg->imgBGBlack->color.a, 0.3f);
  bg->ShakeBG(0);  // from where it stands back to 0
  Run(0.1);
  EXPECT_NEAR(bg->imgBGBlack->color.a, 0, 0.01f);
  Run(0.3);
  EXPECT_NEAR(bg->imgBGBlack->color.a, 1, 0.01f);
}

TEST_F(Background, MainEffectCanBeShownOnItsOwn) {
  bg->ConvertBG(0, false);
  bg->setEffectBGMain(true);
  EXPECT_TRUE(bg->EffectBGMain->activeSelf());
  EXPECT_FALSE(bg->EffBGWind->activeSelf());
  bg->setEffectBGMain(false);
  EXPECT_FALSE(bg->EffectBGMain->activeSelf());
}

TEST_F(Background, MissingImagesAreLoggedNotFollowed) {
  bg->imgBGSau = nullptr;
  bg->ConvertBG(0.25f, true);
  EXPECT_TRUE(Log::Contains("background images are not set"));
  Run(0.5);
}

TEST_F(Background, TapLineEffectsFitTheScreenShape) {
  struct Case {
    int w, h;
    float size0, scale1, scale2;
  };
  const Case cases[] = {{720, 1280, 2, 12, 1.5f}, {1080, 1920, 2, 12, 1.5f},
                        {1080, 2340, 1080.0f / 2340 * 32 / 9, 1080.0f / 2340 * 64 / 3, 1080.0f / 2340 * 8 / 3},
                        {1536, 2048, 0.75f * 32 / 9, 16, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.h);
    Screen::SetCustom(c.w, c.h);
    GameObject* line = root->AddChild("Line");
    InfoLineTap* tap = line->AddComponent<InfoLineTap>();
    for (int k = 0; k < 3; ++k) tap->lstParLine.push_back(Effect(line, "Par"));
    tap->lstParLine[0]->startSize = {1, 7};
    tap->lstParLine[1]->shapeScale = {1, 5};
    tap->lstParLine[2]->shapeScale = {1, 9};
    Frame();
    EXPECT_NEAR(tap->lstParLine[0]->startSize.x, c.size0, 1e-4f);
    EXPECT_NEAR(tap->lstParLine[1]->shapeScale.x, c.scale1, 1e-4f);
    EXPECT_NEAR(tap->lstParLine[2]->shapeScale.x, c.scale2, 1e-4f);
    EXPECT_FLOAT_EQ(tap->lstParLine[0]->startSize.y, 7);  // the other axes are kept
    EXPECT_FLOAT_EQ(tap->lstParLine[1]->shapeScale.y, 5);
    EXPECT_FLOAT_EQ(tap->lstParLine[2]->shapeScale.y, 9);
    GameObject::Destroy(line);
  }
}

TEST_F(Background, TapLineBurstStartsAgainFromItsFirstParticle) {
  InfoLineTap* lane = game->lstParLine[0];
  lane->ShakePar();
  Run(0.2);
  for (ParticleEffect* p : lane->lstParLine) {
    ASSERT_TRUE(p->IsPlaying());
    ASSERT_GT(p->particleCount(), 0);
  }
  Random::Seed(1);
  lane->ShakePar();  // the old particles go, a fresh burst comes
  for (ParticleEffect* p : lane->lstParLine) EXPECT_EQ(p->particleCount(), p->burstCount);

  InfoLineTap broken;  // fewer than three effects: nothing to burst
  broken.ShakePar();
}

}  // namespace
}  // namespace tiles::testing
