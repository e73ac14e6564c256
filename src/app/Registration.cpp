/*
 * Fills the one type registry with the engine's types and then the game's component classes.
 * Control runs straight down a single function: it fetches the registry by reference and hands
 * that same reference to each class's static Bind, so no component instance is needed to register
 * its type. The calls are explicit, so their order is the order written here and does not depend
 * on the initialisation order of statics across source files.
 */
#include "app/Registration.h"

#include "ads/AdsManager.h"
#include "audio/MusicManager.h"
#include "audio/SfxManager.h"
#include "content/DataManager.h"
#include "endofplay/DiamondRewardManager.h"
#include "endofplay/GamePlayManager.h"
#include "endofplay/GiftEG.h"
#include "endofplay/StarEndGame.h"
#include "flow/AssetBundles.h"
#include "flow/GameMenuManager.h"
#include "flow/LevelImport.h"
#include "flow/LoadOpenGame.h"
#include "flow/LoaderManager.h"
#include "gameplay/BGManager.h"
#include "gameplay/InfoLineTap.h"
#include "gameplay/InfoNode.h"
#include "gameplay/PauseManager.h"
#include "gameplay/PlayManager.h"
#include "gameplay/SpawnNode.h"
#include "menus/InfoLevel.h"
#include "menus/InfoMode.h"
#include "menus/LevelDelete.h"
#include "menus/LevelManager.h"
#include "menus/ModeController.h"
#include "menus/RankShowManager.h"
#include "scoring/InfoNodeGold.h"
#include "scoring/NodeGoldController.h"
#include "scoring/OnGameEffect.h"
#include "services/CalibrationManager.h"
#include "services/CameraController.h"
#include "services/GameManager.h"
#include "services/GlassButton.h"
#include "services/RateManager.h"
#include "services/SettingManager.h"
#include "services/UiTablet.h"
#include "services/zTest.h"
#include "platform/EngineTypes.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {

void RegisterAllTypes() {
  // Lives for the whole process, so a second call returns before touching the registry and no type
  // is bound twice.
  static bool done = false;
  if (done) return;
  // Set before the first Bind, not after the last: a call made from inside a Bind would return at
  // once instead of starting the list again.
  done = true;
  TypeRegistry& types = TypeRegistry::Get();
  // The engine's types go in ahead of every game class below.
  RegisterEngineTypes(types);
  // gameplay/
  SpawnNode::Bind(types);
  InfoNode::Bind(types);
  PlayManager::Bind(types);
  PauseManager::Bind(types);
  BGManager::Bind(types);
  InfoLineTap::Bind(types);
  // scoring/
  OnGameEffect::Bind(types);
  NodeGoldController::Bind(types);
  InfoNodeGold::Bind(types);
  // endofplay/
  GamePlayManager::Bind(types);
  StarEndGame::Bind(types);
  GiftEG::Bind(types);
  DiamondRewardManager::Bind(types);
  // content/
  DataManager::Bind(types);
  // flow/
  AssetBundles::Bind(types);
  LoadOpenGame::Bind(types);
  LoaderManager::Bind(types);
  GameMenuManager::Bind(types);
  LevelImport::Bind(types);
  // menus/
  LevelManager::Bind(types);
  InfoLevel::Bind(types);
  ModeController::Bind(types);
  InfoMode::Bind(types);
  RankShowManager::Bind(types);
  LevelDelete::Bind(types);
  // audio/
  MusicManager::Bind(types);
  SfxManager::Bind(types);
  // ads/
  AdsManager::Bind(types);
  // services/
  GameManager::Bind(types);
  SettingManager::Bind(types);
  CalibrationManager::Bind(types);
  RateManager::Bind(types);
  UiTablet::Bind(types);
  GlassButton::Bind(types);
  zTest::Bind(types);
  // The groups follow the source folders; a class added to one also needs its header included
  // above.
  CameraController::Bind(types);
}

}  // namespace tiles
