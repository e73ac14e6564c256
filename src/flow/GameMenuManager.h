// GameMenuManager: the menu's buttons, and the hand-over from the level list to the mode
// popup and from the mode popup to a play. It remembers the row whose play button opened the
// popup: that row names the level of the current play and is the one the rank reveal lights.
#pragma once

#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace tiles {

class GameObject;
class InfoLevel;
class RectTransform;
class TypeRegistry;

class GameMenuManager : public ComponentOf<GameMenuManager> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  static inline GameMenuManager* instance = nullptr;
  GameObject* SETTING = nullptr;  // the settings panel
  GameObject* RATE = nullptr;     // the rate popup
  GameObject* MODE = nullptr;     // the mode popup
  GameObject* LOADER = nullptr;   // the loading overlay
  GameObject* REWARD = nullptr;   // the gold reward overlay
  InfoLevel* infoLevelPlay = nullptr;  // the row whose play button opened the mode popup
  RectTransform* Header = nullptr;     // the gold, the buttons and the tabs, along the top

  GameMenuManager() = default;
  GameMenuManager(const GameMenuManager&) = default;
  ~GameMenuManager() override;
  void Created() override;
  // The header moves below a cut-out: the safe area's top gap, in canvas units.
  void Started() override;

  // The menu's buttons.
  void Button_Setting_Click();
  void Button_Rate_Click();
  void ButtonAds_RewardGold();
  // The menu's gold advertisement has paid: 100 gold fly to the menu's counter.
  void AdsDone_Reward_Gold();

  // A row's play button: opens the mode popup for its level.
  void Level_To_ShowMode(InfoLevel* infoLevelPlay);
  // The mode popup starts a mode: the menu music fades, the overlay covers, the level loads.
  void Mode_To_GamePlay(int idMode);
  // `--play LEVEL:MODE`: the same road as a tap on the level's row and then on the mode,
  // whether the mode is unlocked or not (nothing is stored). False for a level with no row.
  bool PlayShortcut(int idLevel, int idMode);
  // The tap on the level's row alone: its mode popup opens. False for a level with no row.
  bool ShowModeShortcut(int idLevel);

  // The remembered row's rank marker of `idMode`: where it is, and lighting it.
  Vec3 posRankLevel(int idMode) const;
  void RankOnLevel(int idMode);
};

}  // namespace tiles
