// The rank reveal over the menu: its timeline, the particles' colour per mode flying to the
// played row's marker, the marker lit at 1.4 s, the light's endless turn ended with it.
#include <gtest/gtest.h>

#include <cmath>

#include "menus/RoadWorld.h"
#include "platform/scene/ParticleEffect.h"

namespace tiles::testing {
namespace {

class RankReveal : public RoadWorld {
 protected:
  void SetUp() override {
    RoadWorld::SetUp();
    UntilMenu();
    reveal = RankShowManager::instance;
    ASSERT_NE(reveal, nullptr);
  }
  // The reveal for `mode` on level `level`'s row, as the way home starts it.
  void Start(int level, int mode) {
    GameMenuManager::instance->infoLevelPlay = LevelManager::instance->lstLevel[level - 1];
    LoaderManager::instance->RANKSHOW->SetActive(true);
    reveal->ShowRank(mode);
    started = Time::time();
  }
  void RunTo(double t) {
    while (Time::time() < started + t - 1e-6) Frame();
  }
  float LightAngle() const { return reveal->LightParRank->transform()->localRotationZ; }

  RankShowManager* reveal = nullptr;
  double started = 0;
};

TEST_F(RankReveal, ModeThreeFollowsItsTimelineToTheThirdMarker) {
  InfoLevel* row = LevelManager::instance->lstLevel[1];
  const Vec3 marker = row->posRank(3);
  Start(2, 3);
  EXPECT_EQ(reveal->imgRank->sprite, reveal->lstRank[2]);
  EXPECT_EQ(reveal->ParRank->startColor, (Color{203 / 255.0f, 82 / 255.0f, 45 / 255.0f, 1}));
  const auto ranks = Events("rank");
  ASSERT_EQ(ranks.size(), 1u);
  EXPECT_EQ(ranks[0].value("level", 0), 2);
  EXPECT_EQ(ranks[0].value("mode", 0), 3);
  RunTo(0.2);  // the backdrop is darkened; the badge starts from nothing
  EXPECT_NEAR(reveal->imgBGRank->color.a, 0.5f, 0.02f);
  EXPECT_NEAR(reveal->imgRank->transform()->localScale.x, 0, 0.3f);
  RunTo(0.4);  // the badge has popped in, the light is up and turning
  EXPECT_NEAR(reveal->imgRank->transform()->localScale.x, 3, 0.05f);
  EXPECT_NEAR(reveal->imgRank->color.a, 1, 0.02f);
  EXPECT_NEAR(reveal->LightParRank->color.a, 0.5f, 0.02f);
  EXPECT_LT(LightAngle(), -10);
  RunTo(1.35);  // flying: the marker is still dark
  EXPECT_EQ(row->lstRank[2]->color, row->clRankOff);
  RunTo(1.42);  // landed: the burst at the marker, the marker lit
  EXPECT_EQ(row->lstRank[2]->color, row->clRankOn);
  EXPECT_EQ(row->lstRank[1]->color, row->clRankOff);
  const Vec3 at = reveal->ParRank->transform()->WorldPosition();
  EXPECT_NEAR(at.x, marker.x, 0.5f);
  EXPECT_NEAR(at.y, marker.y, 0.5f);
  EXPECT_GT(reveal->ParRank->particleCount(), 0);
  EXPECT_NEAR(reveal->imgRank->transform()->localScale.x, 1, 0.05f);
  RunTo(1.65);  // the badge, now the row's marker, has gone before the dim looks gone
  EXPECT_LT(reveal->imgRank->color.a, 0.01f);
  RunTo(2.35);
  EXPECT_TRUE(LoaderManager::instance->RANKSHOW->activeSelf());
  RunTo(2.45);  // faded away and off
  EXPECT_FALSE(LoaderManager::instance->RANKSHOW->activeSelf());
  EXPECT_NEAR(reveal->imgBGRank->color.a, 0, 1e-3);
}

TEST_F(RankReveal, EachModeHasItsBadgeAndColourAndALaterRevealTurnsAfresh) {
  const Color colours[] = {{0, 180 / 255.0f, 1, 1}, {198 / 255.0f, 81 / 255.0f, 238 / 255.0f, 1},
                           {203 / 255.0f, 82 / 255.0f, 45 / 255.0f, 1}, {1, 200 / 255.0f, 0, 1}};
  for (int mode = 1; mode <= 4; ++mode) {
    Start(5, mode);
    EXPECT_EQ(reveal->imgRank->sprite, reveal->lstRank[mode - 1]) << mode;
    EXPECT_EQ(reveal->ParRank->startColor, colours[mode - 1]) << mode;
    EXPECT_EQ(LightAngle(), 0) << "every reveal starts the light from rotation zero";
    RunTo(2.5);
    EXPECT_FALSE(LoaderManager::instance->RANKSHOW->activeSelf()) << mode;
    const float angle = LightAngle();
    Run(0.5);
    EXPECT_EQ(LightAngle(), angle) << "the light's turn ends with the reveal";
    EXPECT_EQ(LevelManager::instance->lstLevel[4]->lstRank[mode - 1]->color, LevelManager::instance->lstLevel[4]->clRankOn);
  }
}

}  // namespace
}  // namespace tiles::testing
