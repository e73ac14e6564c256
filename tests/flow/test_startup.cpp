// Boot and the start-up loading: the boot set hands over to "GamePlay" after 0.2 s at 60 fps;
// the loading text names each step that lasts frames and reads "Complete!" while the overlay
// fades; one row per catalogue entry, in id order, before the loading ends; the menu takes
// touches while the overlay fades, the node pool building behind it, and a play asked for
// before the pool is built waits for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "gameplay/SpawnNode.h"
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
  // wrote): the step that waits, never the two that finish inside their call; the node pool
  // builds behind the fading overlay.
  const auto from = std::find(shown.begin(), shown.end(), "Loading: LevelManager");
  const std::vector<std::string> loading(from, shown.end());
  const std::vector<std::string> expected = {"Loading: LevelManager", "Complete!"};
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

// The menu takes touches from the first frame of the overlay's fade, while the play field's
// node pool still builds behind it: a row's play button opens its mode popup at once.
TEST_F(Startup, TheMenuTakesTouchesWhileTheOverlayFadesAndThePoolBuildsBehindIt) {
  ASSERT_TRUE(RunUntil([] { return LoaderManager::instance->IsMenuUsable(); }));
  EXPECT_FALSE(LoaderManager::instance->IsStartupDone());
  EXPECT_FALSE(SpawnNode::isLoadDone) << "the pool comes behind the menu";
  EXPECT_GT(LoaderManager::instance->cgLoader->alpha, 0.9f);
  Click(Row(1) + "/ButtonPlay");
  EXPECT_TRUE(At("MODE")->activeSelf()) << "the tap reached the row through the fading overlay";
  UntilMenu();
  EXPECT_TRUE(SpawnNode::isLoadDone);
  EXPECT_TRUE(LoaderManager::instance->cgLoader->blocksRaycasts) << "later transitions cover the screen again";
  EXPECT_EQ(LoaderManager::instance->LoadOpen, nullptr);
}

// A mode played before the fade has ended and the node pool is built (a quick player, or a
// script's clicks) ends the fade at once and loads the level once the pool is there: the
// overlay covers the whole way and the play comes as from a menu that had finished.
TEST_F(Startup, APlayAskedForBeforeThePoolIsBuiltWaitsForIt) {
  ASSERT_TRUE(RunUntil([] { return LoaderManager::instance->IsMenuUsable(); }));
  ASSERT_FALSE(SpawnNode::isLoadDone);
  ASSERT_TRUE(GameMenuManager::instance->PlayShortcut(1, 1));
  EXPECT_TRUE(LoaderManager::instance->IsStartupDone()) << "the start-up fade ended at once";
  EXPECT_TRUE(OverlayOn());
  const auto playing = [this] { return Screens().back() == "play"; };
  bool covered = true;
  ASSERT_TRUE(RunUntil([&] {
    covered &= OverlayOn() || playing();
    return playing();
  }));
  EXPECT_TRUE(covered) << "the overlay stays on until the play shows";
  EXPECT_TRUE(SpawnNode::isLoadDone);
  EXPECT_EQ(SpawnNode::instance->_idLevel, 1);
  EXPECT_EQ(LoaderManager::instance->LoadOpen, nullptr);
  const std::vector<std::string> screens = Screens();
  EXPECT_EQ(std::vector<std::string>(screens.end() - 3, screens.end()),
            (std::vector<std::string>{"menu", "loading", "play"}));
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
