/*
 * Registers the data manager, then the types that carry a player from boot through the menu into a
 * level. The public function handles the data manager itself and hands the same registry to a
 * helper private to this file for the rest. The types registered here are tied together by layout
 * fields, so a new member the layout must fill needs an entry here as well as in its class.
 */
#include "app/Registration.h"
#include "content/AssetBundles.h"
#include "content/DataManager.h"
#include "content/GameMenuManager.h"
#include "content/LoadOpenGame.h"
#include "content/LoaderManager.h"
#include "platform/input/PanelGroup.h"
#include "platform/scene/Image.h"
#include "platform/scene/Text.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {

namespace {

// The boot screen, the loading overlay, the level bundles and the menu's buttons.
void RegisterRoad(TypeRegistry& types) {
  // No fields or ops: the layout can place this component but has nothing to set on it and no
  // method to bind to a button.
  types.Register<LoadOpenGame>("LoadOpenGame");
  // LoadABBackHome is the one method open to button bindings; the other loader methods can be
  // reached from C++ only.
  types.Register<LoaderManager>("LoaderManager")
      .Field("cgLoader", &LoaderManager::cgLoader)
      .Field("cgPlay", &LoaderManager::cgPlay)
      .Field("imgLoader", &LoaderManager::imgLoader)
      .Field("GAMEMENU", &LoaderManager::GAMEMENU)
      .Field("GAMEPLAY", &LoaderManager::GAMEPLAY)
      .Field("PLAY", &LoaderManager::PLAY)
      .Field("LoadOpen", &LoaderManager::LoadOpen)
      .Field("LoadAB", &LoaderManager::LoadAB)
      .Field("RANKSHOW", &LoaderManager::RANKSHOW)
      .Field("ABError", &LoaderManager::ABError)
      .Field("txtLoading", &LoaderManager::txtLoading)
      .Op("LoadABBackHome", &LoaderManager::LoadABBackHome);
  // Fields only, so no button can call into the bundles directly. SpawnNodeObj is spelled
  // differently from the SpawnNodeOnj field of GamePlayManager; the two strings are not
  // interchangeable.
  types.Register<AssetBundles>("AssetBundles")
      .Field("SpawnNodeObj", &AssetBundles::SpawnNodeObj)
      .Field("txtPercent", &AssetBundles::txtPercent)
      .Field("Level_1", &AssetBundles::Level_1)
      .Field("Song_1", &AssetBundles::Song_1)
      .Field("nameFileAB", &AssetBundles::nameFileAB)
      .Field("nameSong", &AssetBundles::nameSong)
      .Field("nameLevel", &AssetBundles::nameLevel);
  // The upper-case names are fields and the four ops are the methods a menu button may name, for
  // example "GameMenuManager.Button_Rate_Click".
  types.Register<GameMenuManager>("GameMenuManager")
      .Field("SETTING", &GameMenuManager::SETTING)
      .Field("RATE", &GameMenuManager::RATE)
      .Field("MODE", &GameMenuManager::MODE)
      .Field("LOADER", &GameMenuManager::LOADER)
      .Field("REWARD", &GameMenuManager::REWARD)
      .Field("Header", &GameMenuManager::Header)
      .Op("Button_Setting_Click", &GameMenuManager::Button_Setting_Click)
      .Op("Button_Rate_Click", &GameMenuManager::Button_Rate_Click)
      .Op("ButtonAds_RewardGold", &GameMenuManager::ButtonAds_RewardGold)
      .Op("Mode_To_GamePlay", &GameMenuManager::Mode_To_GamePlay);
}

}  // namespace

// Called once from RegisterAllTypes, after the platform, render and audio types.
void RegisterContentTypes() {
  // The KEY_ members and the two version members are registered as ordinary fields, so a layout
  // may give them values of its own. Check the layout as well as the class before relying on a
  // default set in C++.
  TypeRegistry::Get()
      .Register<DataManager>("DataManager")
      .Field("tmpMoneyGold", &DataManager::tmpMoneyGold)
      .Field("tmpMoneyGold_EG", &DataManager::tmpMoneyGold_EG)
      .Field("KEY_OPENGAME", &DataManager::KEY_OPENGAME)
      .Field("KEY_LEVEL", &DataManager::KEY_LEVEL)
      .Field("KEY_LEVEL_MODE", &DataManager::KEY_LEVEL_MODE)
      .Field("KEY_LEVEL_STAR_MODE", &DataManager::KEY_LEVEL_STAR_MODE)
      .Field("KEY_LEVEL_SELECTED", &DataManager::KEY_LEVEL_SELECTED)
      .Field("KEY_LEVEL_FAV", &DataManager::KEY_LEVEL_FAV)
      .Field("KEY_MONEY_GOLD", &DataManager::KEY_MONEY_GOLD)
      .Field("KEY_RATE", &DataManager::KEY_RATE)
      .Field("KEY_RATE_SHOW", &DataManager::KEY_RATE_SHOW)
      .Field("KEY_RATE_COUNT", &DataManager::KEY_RATE_COUNT)
      .Field("Version", &DataManager::Version)
      .Field("VersionRate", &DataManager::VersionRate)
      .Field("AssetData", &DataManager::AssetData)
      .Op("LoadDataMoney", &DataManager::LoadDataMoney)
      .Op("GetJsonData", &DataManager::GetJsonData)
      .Op("TESTDATA", &DataManager::TESTDATA);
  // Passes the registry by reference, so the helper adds to the same set of types.
  RegisterRoad(TypeRegistry::Get());
}

}  // namespace tiles
