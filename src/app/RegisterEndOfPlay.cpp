// The end of a play's layout types: the continue offer and the end screen.
#include "app/Registration.h"
#include "endofplay/GamePlayManager.h"
#include "platform/input/PanelGroup.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Text.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {

void RegisterEndOfPlayTypes() {
  TypeRegistry& types = TypeRegistry::Get();
  types.Register<GamePlayManager>("GamePlayManager")
      .Field("cgPlay", &GamePlayManager::cgPlay)
      .Field("LOADER", &GamePlayManager::LOADER)
      .Field("PLAY", &GamePlayManager::PLAY)
      .Field("ENDGAME", &GamePlayManager::ENDGAME)
      .Field("CONTINUES", &GamePlayManager::CONTINUES)
      .Field("SpawnNodeOnj", &GamePlayManager::SpawnNodeOnj)
      .Field("MenuEndGame", &GamePlayManager::MenuEndGame)
      .Field("txtScore", &GamePlayManager::txtScore)
      .Field("txtNameSong", &GamePlayManager::txtNameSong)
      .Field("txtTopGold", &GamePlayManager::txtTopGold)
      .Field("txtGoldPlus", &GamePlayManager::txtGoldPlus)
      .Field("BarOn", &GamePlayManager::BarOn)
      .Field("txtCount", &GamePlayManager::txtCount)
      .Op("Button_X", &GamePlayManager::Button_X)
      .Op("Button_ContinuesNow", &GamePlayManager::Button_ContinuesNow);
}

}  // namespace tiles
