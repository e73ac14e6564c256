/*
 * Takes the menu's button presses to the panels and managers that serve them: settings, rating,
 * the gold advertisement and the start of a play. A play starts in two steps: Level_To_ShowMode
 * keeps the chosen row in infoLevelPlay and opens the mode panel, then Mode_To_GamePlay loads that
 * row's level in the chosen mode. The rank methods work on the same kept row.
 */
#include "flow/GameMenuManager.h"

#include "ads/AdsManager.h"
#include "audio/MusicManager.h"
#include "audio/SfxManager.h"
#include "flow/LoaderManager.h"
#include "endofplay/DiamondRewardManager.h"
#include "menus/InfoLevel.h"
#include "menus/LevelManager.h"
#include "menus/ModeController.h"
#include "platform/core/Screen.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/RectTransform.h"
#include "services/RateManager.h"
#include "services/SettingManager.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {
namespace {

void Click() {
  if (SfxManager::instance) SfxManager::instance->SFX_Click();
}

}  // namespace

GameMenuManager::~GameMenuManager() {
  // Created keeps the first object as the instance, so the end of a later one must not clear it.
  if (instance == this) instance = nullptr;
}

void GameMenuManager::Created() {
  if (!instance) instance = this;
}

void GameMenuManager::Started() {
  const ScreenRect safe = Screen::safeArea();
  // The strip above the safe area in pixels, with y counted from the bottom: a height of 2400 and
  // a safe area from 0 to 2300 give 100. At a world scale of 2 the header then sits at -50 units.
  // The scale is tested because it divides.
  const float gap = static_cast<float>(Screen::height()) - (safe.y + safe.height);
  const float pixelsPerUnit = transform()->WorldScale().y;
  if (Header && gap > 0 && pixelsPerUnit > 0) Header->anchoredPosition.y = -gap / pixelsPerUnit;
}

void GameMenuManager::Button_Setting_Click() {
  Click();
  if (SETTING) SETTING->SetActive(true);
  if (SettingManager::instance) SettingManager::instance->LoadSetting();
}

void GameMenuManager::Button_Rate_Click() {
  Click();
  if (RATE) RATE->SetActive(true);
  if (RateManager::instance) RateManager::instance->LoadRate();
}

void GameMenuManager::ButtonAds_RewardGold() {
  Click();
  if (AdsManager::instance) AdsManager::instance->ShowAd_GoldMenu();
}

// Pays the 100 gold; ButtonAds_RewardGold only asks for the advertisement.
void GameMenuManager::AdsDone_Reward_Gold() {
  if (REWARD) REWARD->SetActive(true);
  if (DiamondRewardManager::_instance) DiamondRewardManager::_instance->Reward_Menu(100);
}

void GameMenuManager::Level_To_ShowMode(InfoLevel* row) {
  infoLevelPlay = row;
  if (MODE) MODE->SetActive(true);
  LoaderManager::NoteScreen("mode_popup");
  if (ModeController::instance && row) ModeController::instance->LoadMode(row->idLevel);
}

void GameMenuManager::Mode_To_GamePlay(int idMode) {
  if (MusicManager::instance) MusicManager::instance->StopMusicMain();
  if (LOADER) LOADER->SetActive(true);
  if (LoaderManager::instance && infoLevelPlay) LoaderManager::instance->LoadToGamePlay(infoLevelPlay->idLevel, idMode);
}

// ShowModeShortcut must come first, since it sets the row whose level Mode_To_GamePlay loads. True
// means the row was found, not that the level has loaded.
bool GameMenuManager::PlayShortcut(int idLevel, int idMode) {
  if (!ShowModeShortcut(idLevel)) return false;
  Mode_To_GamePlay(idMode);
  return true;
}

bool GameMenuManager::ShowModeShortcut(int idLevel) {
  InfoLevel* row = LevelManager::instance ? LevelManager::instance->RowOf(idLevel) : nullptr;
  if (!row) return false;
  Level_To_ShowMode(row);
  return true;
}

// With no row chosen yet, the position is the zero vector.
Vec3 GameMenuManager::posRankLevel(int idMode) const {
  return infoLevelPlay ? infoLevelPlay->posRank(idMode) : Vec3{};
}

void GameMenuManager::RankOnLevel(int idMode) {
  if (infoLevelPlay) infoLevelPlay->RankOn(idMode);
}

void GameMenuManager::Bind(TypeRegistry& types) {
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

}  // namespace tiles
