// LevelManager: the menu's scrolling list of every catalogue level, and its four tabs.
//
// The rows are made from the row template once per run, a batch a step, by the start-up
// loading, and stay for the whole run; the tabs (0 all, 1 new, 2 hot, 3 favourites, 4 the
// player's own levels) only show and hide them. The catalogue's rows come first, row i showing
// level i + 1, then the player's levels (whose ids are above every catalogue id); rows and
// the id lists are ascending, which the filter walk relies on. A level the player makes adds
// its row at the end, and one they remove takes its row away.
#pragma once

#include <vector>

#include "platform/anim/Scheduler.h"
#include "platform/scene/Component.h"

namespace tiles {

class GameObject;
class InfoDataLevel;
class InfoLevel;
class RectTransform;
struct Sprite;
class TypeRegistry;

class LevelManager : public ComponentOf<LevelManager> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  static inline LevelManager* instance = nullptr;
  std::vector<const Sprite*> lstHead;   // one picture per catalogue entry, by position
  GameObject* LevelTemplate = nullptr;  // the row template
  RectTransform* Content = nullptr;     // the scrolling list's content; rows are appended to it
  const Sprite* sprHot = nullptr;
  const Sprite* sprNew = nullptr;
  std::vector<InfoLevel*> lstLevel;     // every row, in catalogue order
  std::vector<int> lstLevelHot;         // ids with status 2, ascending
  std::vector<int> lstLevelNew;         // ids with status 1, ascending
  std::vector<int> lstLevelFavorite;    // favourite ids, ascending
  std::vector<int> lstLevelMine;        // ids of the player's own levels, ascending
  std::vector<GameObject*> lstFrameOn;  // the highlight of each tab, by tab id
  GameObject* EmptyFav = nullptr;       // the hint of an empty Favourites tab
  GameObject* EmptyMine = nullptr;      // the hint of an empty Mine tab: how to make a level
  int idMenuToping = 0;                 // the tab just pressed
  int idMenuToped = 0;                  // the tab whose highlight is on
  bool isShowFAV = false;               // the favourites tab is showing
  static inline bool isLoadDone = false;  // every row is built

  LevelManager() = default;
  LevelManager(const LevelManager&) = default;
  ~LevelManager() override;
  void Created() override;
  // Below a cut-out the list moves down by the app services' shift.
  void Started() override;

  // Builds the rows, a batch a step (the start-up loading waits for isLoadDone).
  void LoadLevel();
  // Rows built a step: a row takes 20-35 us, so a batch is about a millisecond of a frame
  // here and a few on a slow phone.
  static constexpr size_t kRowsPerStep = 32;
  void ButtonMenuTop(int idMenu);
  // The tab's highlight and filter, without the tab's sound (the import shows its level's tab).
  void ShowTab(int idMenu);
  void ShowAll();
  void ShowLevelOther(const std::vector<int>& lstLevelOther);
  // Keeps the favourite list ascending as a row's favourite button flips; a favourite
  // removed while its tab shows hides its row (`Level`) at once.
  void ChangeFav(int id, bool isAdd, GameObject* Level);
  // The row of a level; nullptr for none.
  InfoLevel* RowOf(int idLevel) const;
  // A level the player made: its row joins the end of the list, under the tab showing.
  InfoLevel* AddMine(const InfoDataLevel& entry);
  // A level the player removed: its row goes, and its id from every list.
  void RemoveMine(int idLevel);
  // Every row's rank markers coloured from the store again (the menu shows what it holds).
  void SetupRanks();
  // The picture drawn for a level that has none of its own.
  static const Sprite* MadeCover(int id);
  // The picture of catalogue position `idLevel` (level id - 1): the published catalogue's
  // cover, else the layout's picture, else one made for the level.
  const Sprite* sprAvatar(int idLevel) const;

  // Makes the row of catalogue position `position` and appends it (one step of the build;
  // the benchmark times it alone).
  void BuildRow(int position);

 private:
  Task SpawnLevel();
  InfoLevel* AddRow(const InfoDataLevel& entry, const Sprite* head);
  void ShowEmptyHints();
};

}  // namespace tiles
