// Boot and the start-up loading: the boot set hands over to "GamePlay" after 0.2 s at 60 fps;
// the loading text names each step that lasts frames and reads "Complete!" while the overlay
// fades; one row per catalogue entry, in id order, before the loading ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "menus/RoadWorld.h"

namespace tiles::testing {
namespace {

class Startup : public RoadWorld {};

TEST_F(Startup, TheLoadingTextsThatReachTheScreen) {
  std::vector<std::string> shown;
  std::set<float> alphas;
  bool openCover = true;
  while (!LoaderManager::instance->IsStartupDone() && Time::time() < 10) {
    Frame();
    const std::string text = LoaderManager::instance->txtLoading ? LoaderManager::instance->txtLoading->text : "";
    if (!text.empty() && (shown.empty() || shown.back() != text)) shown.push_back(text);
    if (text == "Complete!") alphas.insert(LoaderManager::instance->cgLoader->alpha);
    openCover &= LoaderManager::instance->LoadOpen != nullptr || LoaderManager::instance->IsStartupDone();
  }
  ASSERT_TRUE(LoaderManager::instance->IsStartupDone());
  // What a frame shows of the start-up loading (after what the advertising step's watch
  // wrote): the steps that wait, never the two that finish inside their call.
  const auto from = std::find(shown.begin(), shown.end(), "Loading: NodePool");
  const std::vector<std::string> loading(from, shown.end());
  const std::vector<std::string> expected = {"Loading: NodePool", "Loading: LevelManager", "Complete!"};
  EXPECT_EQ(loading, expected);
  for (const std::string& text : shown) {
    EXPECT_EQ(text.find("DataManager"), std::string::npos);
    EXPECT_EQ(text.find("AssetBundle"), std::string::npos);
  }
  EXPECT_GE(alphas.size(), 10u) << "the overlay fades while the text reads Complete!";
  EXPECT_TRUE(openCover);
  // The cover is gone, the overlay off and black, the menu shows with its music.
  EXPECT_EQ(LoaderManager::instance->LoadOpen, nullptr);
  EXPECT_EQ(root->Find("Canvas/LOADER/LoadOpen"), nullptr);
  EXPECT_FALSE(OverlayOn());
  EXPECT_EQ(LoaderManager::instance->imgLoader->color.r, 0);
  EXPECT_EQ(Screens(), std::vector<std::string>{"menu"});
  EXPECT_TRUE(MusicManager::instance->aSource->IsPlaying());
  EXPECT_EQ(MusicManager::instance->SongPlay, AssetBundles::instance->Song_1);  // a fresh install
  EXPECT_EQ(server.AllRequests(), 0);
}

TEST_F(Startup, OneRowPerCatalogueEntryBuiltBeforeTheLoadingEnds) {
  int rowsWhenDone = -1;
  while (!LoaderManager::instance->IsStartupDone() && Time::time() < 10) {
    Frame();
    if (LevelManager::isLoadDone && rowsWhenDone < 0) rowsWhenDone = static_cast<int>(LevelManager::instance->lstLevel.size());
    if (!LevelManager::isLoadDone) {
      EXPECT_EQ(LoaderManager::instance->txtLoading->text.find("Complete"), std::string::npos);
    }
  }
  const auto& levels = DataManager::listLevels;
  ASSERT_EQ(levels.size(), 20u);
  EXPECT_EQ(rowsWhenDone, 20);
  const auto& rows = LevelManager::instance->lstLevel;
  ASSERT_EQ(rows.size(), levels.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i]->idLevel, static_cast<int>(i) + 1);
    EXPECT_EQ(rows[i]->NAMESONG->text, levels[i].nameLevel);
    EXPECT_EQ(rows[i]->SINGER->text, levels[i].singer);
    EXPECT_EQ(rows[i]->HEADLEVEL->sprite->name, "cover_" + std::to_string(i + 1));
    EXPECT_EQ(rows[i]->gameObject()->parent(), LevelManager::instance->Content->gameObject());
    EXPECT_TRUE(rows[i]->gameObject()->activeSelf());
  }
  // The pictures are all different.
  std::set<const Sprite*> covers;
  for (const InfoLevel* row : rows) covers.insert(row->HEADLEVEL->sprite);
  EXPECT_EQ(covers.size(), 20u);
}

// The boot set: 60 frames a second, and "GamePlay" after 0.2 s.
TEST_F(Startup, BootHandsOverToTheMainSetAfterAFifthOfASecond) {
  root.reset();
  ResetEngineState();
  Time::SetTargetFrameRate(30);
  root = std::make_unique<GameObject>("Root");
  InstallInputStages(*root);
  std::string error;
  ASSERT_TRUE(LayoutLoader::LoadScreenSet("Boot", *root, error)) << error;
  double handedOver = -1;
  while (Time::time() < 1 && handedOver < 0) {
    Frame();
    if (LayoutLoader::currentSet() == "GamePlay") handedOver = Time::time();
  }
  EXPECT_EQ(Time::targetFrameRate(), 60);
  EXPECT_GT(handedOver, 0.2);
  EXPECT_LT(handedOver, 0.2 + 3 * kFrame);
  EXPECT_NE(LoaderManager::instance, nullptr);
  UntilMenu();
}

}  // namespace
}  // namespace tiles::testing
