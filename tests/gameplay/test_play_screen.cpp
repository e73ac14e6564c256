// The play screen as the player sees it: the GamePlay screen set loaded and drawn headless
// in the regular and in the EDM style, mid-play, with touched nodes, score, combo and a
// lit star. The frames are written as PNG files (into the build's test output folder) so a
// person can look at them, and checked for the look of each style.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/Registration.h"
#include "content/DataManager.h"
#include "flow/LoaderManager.h"
#include "gameplay/BGManager.h"
#include "gameplay/InfoNode.h"
#include "gameplay/SpawnNode.h"
#include "platform/EngineReset.h"
#include "platform/core/EventLog.h"
#include "platform/render/Fonts.h"
#include "platform/FrameLoop.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/input/Input.h"
#include "platform/InputStages.h"
#include "platform/LayoutLoader.h"
#include "platform/core/Log.h"
#include "platform/input/Physics2D.h"
#include "platform/core/Random.h"
#include "platform/render/Renderer.h"
#include "platform/anim/Scheduler.h"
#include "platform/core/Screen.h"
#include "platform/render/Screenshot.h"
#include "platform/render/SpriteCache.h"
#include "platform/scene/Text.h"
#include "platform/core/Time.h"
#include "platform/anim/Tween.h"
#include "platform/input/UiInput.h"
#include "scoring/OnGameEffect.h"
#include "support/Luma.h"

namespace tiles {
namespace {

using tiles::testing::Luma;

constexpr double kFrame = 1.0 / 60.0;

// A chart of plain, long and double nodes, two node heights a second at 12 s; with
// `convertAt`, the long node at that start converts the style.
std::string Chart(int convertAt = -1) {
  struct E {
    int type;
    double start, length;
  };
  std::vector<E> entries;
  for (int i = 0; i < 24; ++i) {
    const double start = 1 + i;
    if (i % 7 == 4) {
      entries.push_back({i + 1 == convertAt ? 2 : 0, start, 1.8});  // long
      ++i;
    } else if (i % 5 == 2) {
      entries.push_back({1, start, 0});  // double
    } else {
      entries.push_back({0, start, 0});
    }
  }
  std::string text = "{\"ListNote\":[";
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i) text += ",";
    text += "{\"typenode\":" + std::to_string(entries[i].type) + ",\"startpos\":" + std::to_string(entries[i].start) +
            ",\"longnode\":" + std::to_string(entries[i].length) + "}";
  }
  return text + "]}";
}

class PlayScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    Scheduler::Clear();
    TweenEngine::KillAll();
    Time::Reset();
    Random::Seed(3);
    Screen::SetCustom(720, 1280);
    std::string error;
    ASSERT_TRUE(Fonts::Init(TILES_BINARY_DIR "/data/fonts", error)) << error;
    ASSERT_TRUE(Renderer::InitHeadless(error)) << error;
    SpriteCache::SetDirectory(TILES_BINARY_DIR "/data/sprites");
    LayoutLoader::SetDataDirectory(TILES_BINARY_DIR "/data");
    RegisterAllTypes();
    outDir = std::filesystem::path(TILES_BINARY_DIR) / "test_output";
    std::filesystem::create_directories(outDir);
  }
  void TearDown() override {
    root.reset();
    FrameLoop::ClearStages();
    ResetEngineState();
    Renderer::Shutdown();
    Fonts::Shutdown();
    SpriteCache::Clear();
  }

  // Loads the screen set and plays a few seconds of a level in the given style, touching
  // each node as it reaches the tap line.
  void Play(int startsEdm, double seconds, int convertAt = -1) {
    root = std::make_unique<GameObject>("Root");
    InstallInputStages(*root);
    std::string error;
    ASSERT_TRUE(LayoutLoader::LoadScreenSet("GamePlay", *root, error)) << error;
    field = SpawnNode::instance;
    ASSERT_NE(field, nullptr);
    ASSERT_NE(OnGameEffect::_instance, nullptr);
    ASSERT_NE(BGManager::instance, nullptr);
    // The start-up loading builds the pools and the menu; then the play screen shows, as the
    // road into a play shows it, with a catalogue of the test's one level.
    LoaderManager* loader = LoaderManager::instance;
    ASSERT_NE(loader, nullptr);
    for (int i = 0; i < 300 && !loader->IsStartupDone(); ++i) Frame();
    ASSERT_TRUE(loader->IsStartupDone());
    DataManager::listLevels = {InfoDataLevel(1, "Test", "Tester", 12, 0, startsEdm, {0, 0, 0, 0})};
    loader->PLAY->SetActive(true);
    loader->GAMEMENU->SetActive(false);
    field->SpawnLevel(1, 1, Chart(convertAt));
    Run(0.3);
    field->ButtonStart_Click();
    OnGameEffect::_instance->StartPregressStar();  // the song's start, without the music player
    const int frames = static_cast<int>(seconds / kFrame);
    for (int i = 0; i < frames; ++i) {
      TouchArrivals();
      Frame();
    }
  }

  void TouchArrivals() {
    const float line = field->_posLineTap;
    for (auto* pool : {&field->lstInfoNodePool, &field->lstInfoNodePool_Multi}) {
      for (InfoNode* node : *pool) {
        if (!node->gameObject()->activeSelf() || node->isTouchDown) continue;
        const float d = node->LowerEdge() - line;
        if (d <= -40 && d > -320) node->TouchDownNode(node->transform()->WorldPosition().y + 30);
      }
    }
  }

  void Frame() { FrameLoop::RunFrame(root.get(), kFrame); }
  void Run(double s) {
    for (int i = 0; i < static_cast<int>(s / kFrame + 0.5); ++i) Frame();
  }

  PixelImage Shot(const std::string& name) {
    Renderer::DrawFrame(*root);
    Renderer::Present();
    PixelImage frame;
    EXPECT_TRUE(Renderer::ReadPixels(frame));
    EXPECT_TRUE(Screenshot::Save((outDir / name).string()));
    return frame;
  }

  std::unique_ptr<GameObject> root;
  SpawnNode* field = nullptr;
  std::filesystem::path outDir;
};

TEST_F(PlayScreen, RegularStyleShowsDarkTilesOnALightField) {
  ASSERT_NO_FATAL_FAILURE(Play(0, 4.6));
  const PixelImage frame = Shot("play_regular.png");
  OnGameEffect* game = OnGameEffect::_instance;
  EXPECT_GT(game->_iScore, 0);
  EXPECT_GE(game->_iStar, 1);
  EXPECT_FALSE(game->txtScore->text.empty());
  // The field between the lanes' tiles is light; the top corner has no tile.
  EXPECT_GT(Luma(frame.ColorAt(20, 330)), 0.85f);
  EXPECT_EQ(BGManager::instance->imgBGTruoc->sprite, BGManager::instance->sprDefault);
  EXPECT_FALSE(BGManager::instance->EffectBGMain->activeSelf());
}

TEST_F(PlayScreen, EdmStyleShowsNeonTilesOnADarkMovingBackground) {
  ASSERT_NO_FATAL_FAILURE(Play(1, 4.6));
  const PixelImage frame = Shot("play_edm.png");
  EXPECT_LT(Luma(frame.ColorAt(20, 330)), 0.35f);
  EXPECT_EQ(BGManager::instance->imgBGTruoc->sprite, BGManager::instance->sprEDM);
  EXPECT_TRUE(BGManager::instance->EffectBGMain->activeInHierarchy());
  EXPECT_TRUE(BGManager::instance->EffBGWind->activeInHierarchy());
  EXPECT_EQ(SpawnNode::instance->lstInfoNodePool[0]->imgNode->type, ImageType::Tiled);
}

TEST_F(PlayScreen, ConvertNodeLeadsIntoTheEdmStyleWhileItIsHeld) {
  ASSERT_NO_FATAL_FAILURE(Play(0, 6.5, 12));  // the long node at start 12 converts
  const PixelImage frame = Shot("play_convert.png");
  EXPECT_TRUE(SpawnNode::instance->isTapEDM);
  EXPECT_TRUE(BGManager::instance->EffectBGMain->activeInHierarchy());
  Run(1.5);
  Shot("play_convert_after.png");
  EXPECT_EQ(BGManager::instance->imgBGTruoc->sprite, BGManager::instance->sprEDM);
}

}  // namespace
}  // namespace tiles
