// The level list as a player uses it: the four tabs and their highlights, the badges, the
// favourite buttons kept ascending and stored, and rank markers read from the store.
#include <gtest/gtest.h>

#include "menus/RoadWorld.h"

namespace tiles::testing {
namespace {

// Drives the level list through clicks on the loaded menu and compares what shows with the
// catalogue and the store. The fixture brings the world up to the menu and keeps the list's
// instance. Expected rows are computed from the catalogue rather than written out, so both sides
// must list ids in the same order. Tests that check stored values tear the world down and load it
// again, after which the list must be fetched anew.
class LevelList : public RoadWorld {
 protected:
  void SetUp() override {
    RoadWorld::SetUp();
    UntilMenu();
    list = LevelManager::instance;
  }
  // The ids of the rows that show, in list order.
  std::vector<int> Shown() const {
    std::vector<int> ids;
    for (const InfoLevel* row : list->lstLevel) {
      if (row->gameObject()->activeSelf()) ids.push_back(row->idLevel);
    }
    return ids;
  }
  std::vector<int> WithStatus(int status) const {
    std::vector<int> ids;
    for (const auto& e : DataManager::listLevels) {
      if (e.status == status) ids.push_back(e.idLevel);
    }
    return ids;
  }
  void Tab(int id) { Click("GAMEMENU/Header/Tabs/Tab" + std::to_string(id)); }
  bool HighlightOn(int id) { return At("GAMEMENU/Header/Tabs/Tab" + std::to_string(id) + "/FrameOn")->activeSelf(); }
  void Favourite(int level) {
    OpenRow(level);
    Click(Row(level) + "/ButtonFAV");
  }
  // Brings the row into view so that its button can be clicked. Rows further down have a lower
  // anchored y, hence the sign change: a row at -500 gives a scroll of 480. The frame runs before
  // the caller's click.
  void OpenRow(int level) {
    auto* scroll = At("GAMEMENU/ListArea/List")->GetComponent<ScrollList>();
    scroll->SetScroll(-list->lstLevel[level - 1]->transform()->anchoredPosition.y - 20);
    Frame();
  }

  LevelManager* list = nullptr;
};

TEST_F(LevelList, TheTabsFilterTheRowsAndMoveTheHighlight) {
  EXPECT_EQ(Shown().size(), 20u);
  EXPECT_TRUE(HighlightOn(0));
  Tab(0);  // already on: no highlight changes
  EXPECT_TRUE(HighlightOn(0));
  for (int t = 1; t < 4; ++t) EXPECT_FALSE(HighlightOn(t));

  Tab(1);
  EXPECT_EQ(Shown(), WithStatus(1));
  EXPECT_EQ(list->lstLevelNew, WithStatus(1));
  EXPECT_TRUE(HighlightOn(1));
  EXPECT_FALSE(HighlightOn(0));
  Tab(2);
  EXPECT_EQ(Shown(), WithStatus(2));
  EXPECT_FALSE(WithStatus(2).empty());
  EXPECT_TRUE(HighlightOn(2));
  EXPECT_FALSE(HighlightOn(1));
  Tab(3);
  EXPECT_TRUE(Shown().empty());  // no favourites yet
  EXPECT_TRUE(list->isShowFAV);
  Tab(0);
  EXPECT_EQ(Shown().size(), 20u);
  EXPECT_FALSE(list->isShowFAV);
  // Every press sounds, even the first one on the tab already on: tabs 0, 1, 2, 3 and 0 make five.
  int clicks = 0;
  for (const auto& e : Events("sfx")) clicks += e.value("name", "") == "SFX_Click_Status";
  EXPECT_EQ(clicks, 5);
}

TEST_F(LevelList, BadgesFollowTheStatus) {
  for (const InfoLevel* row : list->lstLevel) {
    const int status = DataManager::listLevels[row->idLevel - 1].status;
    const GameObject* badge = row->STATUS->gameObject();
    EXPECT_EQ(badge->activeSelf(), status != 0) << row->idLevel;
    // Status 0 has no picture to compare, so expected stays null and only the hidden badge is
    // checked.
    const Sprite* expected = status == 1 ? list->sprNew : status == 2 ? list->sprHot : nullptr;
    if (expected) {
      EXPECT_EQ(row->STATUS->sprite, expected) << row->idLevel;
    }
  }
}

TEST_F(LevelList, FavouritesStayAscendingAreStoredAndFollowTheTab) {
  // Pressed out of order, so neither press order nor its reverse could pass for ascending.
  for (int level : {7, 3, 5}) Favourite(level);
  EXPECT_EQ(list->lstLevelFavorite, (std::vector<int>{3, 5, 7}));
  for (int level : {3, 5, 7}) {
    EXPECT_EQ(DataManager::instance->GetLevel_Fav(level), 1);
    EXPECT_EQ(list->lstLevel[level - 1]->ButtonFAV->sprite, list->lstLevel[level - 1]->sprFavOn);
  }
  const auto favourites = Events("favourite");
  ASSERT_EQ(favourites.size(), 3u);
  // The log keeps press order, unlike the sorted list: index 1 is level 3, the second press.
  EXPECT_EQ(favourites[1].value("level", 0), 3);
  EXPECT_TRUE(favourites[1].value("on", false));
  Tab(3);
  EXPECT_EQ(Shown(), (std::vector<int>{3, 5, 7}));
  // Removed while its tab shows: the row goes at once; the all tab shows it again.
  Favourite(5);
  EXPECT_EQ(Shown(), (std::vector<int>{3, 7}));
  EXPECT_EQ(DataManager::instance->GetLevel_Fav(5), 0);
  Tab(0);
  EXPECT_EQ(Shown().size(), 20u);
  // After a restart the list is what was stored.
  TearDown();
  Load("desktop");
  UntilMenu();
  // The earlier pointer belonged to the world just torn down.
  list = LevelManager::instance;
  EXPECT_EQ(list->lstLevelFavorite, (std::vector<int>{3, 7}));
  EXPECT_TRUE(list->lstLevel[2]->isFAV);
  EXPECT_FALSE(list->lstLevel[4]->isFAV);
  Tab(3);
  EXPECT_EQ(Shown(), (std::vector<int>{3, 7}));
}

// An empty Favourites tab says how to add one; the hint goes with the first favourite and
// comes back when the last one is taken off while the tab shows.
TEST_F(LevelList, AnEmptyFavouritesTabSaysHowToAddOne) {
  GameObject* hint = list->EmptyFav;
  ASSERT_NE(hint, nullptr);
  EXPECT_FALSE(hint->activeInHierarchy());
  Tab(3);
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(hint->activeInHierarchy());
  Tab(0);
  EXPECT_FALSE(hint->activeInHierarchy());
  Favourite(4);
  Tab(3);
  EXPECT_FALSE(hint->activeInHierarchy());
  EXPECT_EQ(Shown(), (std::vector<int>{4}));
  Favourite(4);  // taken off while its tab shows
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(hint->activeInHierarchy());
}

TEST_F(LevelList, RankMarkersComeFromTheStoredBestStars) {
  // Mode 2 gets three stars and mode 3 only two, so after the reload just the second marker is
  // lit: two stars are not enough.
  DataManager::instance->SetLevel_BestStar_Mode(4, 2, 3);
  DataManager::instance->SetLevel_BestStar_Mode(4, 3, 2);
  TearDown();
  Load("desktop");
  UntilMenu();
  const InfoLevel* row = LevelManager::instance->lstLevel[3];
  ASSERT_EQ(row->lstRank.size(), 4u);
  for (int m = 1; m <= 4; ++m) {
    EXPECT_EQ(row->lstRank[m - 1]->color, m == 2 ? row->clRankOn : row->clRankOff) << m;
  }
  EXPECT_EQ(row->clRankOff, (Color{0, 0, 0, 75.0f / 255.0f}));
}

}  // namespace
}  // namespace tiles::testing
