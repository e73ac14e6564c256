#include "flow/LoaderManager.h"

#include "audio/MusicManager.h"
#include "flow/AssetBundles.h"
#include "content/DataManager.h"
#include "endofplay/GamePlayManager.h"
#include "endofplay/GiftEG.h"
#include "gameplay/SpawnNode.h"
#include "menus/LevelManager.h"
#include "menus/ModeController.h"
#include "menus/RankShowManager.h"
#include "platform/anim/Tween.h"
#include "platform/core/EventLog.h"
#include "platform/input/PanelGroup.h"
#include "platform/render/Renderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Text.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {
namespace {

void Show(GameObject* object, bool on) {
  if (object) object->SetActive(on);
}

}  // namespace

LoaderManager::~LoaderManager() {
  if (instance == this) instance = nullptr;
}

void LoaderManager::Created() {
  if (!instance) instance = this;
}

void LoaderManager::NoteScreen(const char* name) {
  if (EventLog::IsOpen()) EventLog::Write("screen", {{"name", name}});
}

// --- start-up

void LoaderManager::LoadDataGame() { Scheduler::Start(this, ieLoadDataGame()); }

void LoaderManager::setTextLoad(const std::string& str) {
  if (txtLoading) txtLoading->text = "Loading: " + str;
}

// Each readiness flag is looked at right after its call; only a flag not yet true waits.
// The level list is what the first screen shows, so its rows come before the play field's
// node pool, which builds behind the menu while the overlay fades (a play asked for sooner
// waits for it): the menu takes touches from the first frame of the fade.
Task LoaderManager::ieLoadDataGame() {
  if (DataManager::instance) DataManager::instance->GetJsonData();
  setTextLoad("DataManager");
  co_await Until([] { return DataManager::isLoadDone; });
  if (AssetBundles::instance) AssetBundles::instance->LoadAB();
  setTextLoad("AssetBundle");
  co_await Until([] { return AssetBundles::isLoadDone || !AssetBundles::instance; });
  if (LevelManager::instance) LevelManager::instance->LoadLevel();
  setTextLoad("LevelManager");
  co_await Until([] { return LevelManager::isLoadDone || !LevelManager::instance; });
  if (SpawnNode::instance) SpawnNode::instance->SpawnPool();
  if (txtLoading) txtLoading->text = "Complete!";
  if (cgLoader) cgLoader->blocksRaycasts = false;
  menuUsable_ = true;
  startupFade_ = tween::NewSequence()
                     .Append(tween::Alpha(cgLoader, 0, 0.25f).SetEase(Ease::Linear))
                     .OnComplete([this] { FinishStartup(); });
}

void LoaderManager::FinishStartup() {
  // The loading text lives on the cover: it goes with it.
  if (LoadOpen && txtLoading && LoadOpen->IsAncestorOf(txtLoading->gameObject())) txtLoading = nullptr;
  if (LoadOpen) GameObject::Destroy(LoadOpen);
  LoadOpen = nullptr;
  SetLoaderColor(false);
  if (cgLoader) cgLoader->blocksRaycasts = true;  // every later transition covers the screen
  gameObject()->SetActive(false);
  startupDone_ = true;
  NoteScreen("menu");
}

void LoaderManager::EndStartupFade() {
  if (!startupFade_.IsActive()) return;
  startupFade_.Complete();
  gameObject()->SetActive(true);
}

void LoaderManager::SetLoaderColor(bool white) {
  if (!imgLoader) return;
  const float alpha = imgLoader->color.a;
  imgLoader->color = white ? Color::White() : Color{0, 0, 0, 1};
  imgLoader->color.a = alpha;
}

// --- menu to play

void LoaderManager::LoadToGamePlay(int idLevel, int idMode) {
  EndStartupFade();  // a mode tapped while the menu still fades in: this fade takes the overlay
  _idMode = idMode;
  NoteScreen("loading");
  if (cgLoader) cgLoader->alpha = 0;
  tween::Alpha(cgLoader, 1, 0.25f).SetEase(Ease::Linear).OnComplete([this, idLevel, idMode] {
    // Behind the covering overlay, the pictures still rasterised in the background are
    // finished: no frame of the play waits for one.
    Renderer::FinishPreparing();
    Show(PLAY, true);
    if (ModeController::instance) ModeController::instance->HideMode();
    Show(GAMEMENU, false);
    Scheduler::Start(this, LoadLevelWithPool(idLevel, idMode));
  });
}

Task LoaderManager::LoadLevelWithPool(int idLevel, int idMode) {
  co_await Until([] { return SpawnNode::isLoadDone || !SpawnNode::instance; });
  if (AssetBundles::instance) AssetBundles::instance->DownLoadLevel(idLevel, idMode);
}

void LoaderManager::LoadDoneLevel() {
  NoteScreen("play");
  tween::Alpha(cgLoader, 0, 0.2f).SetEase(Ease::Linear).OnComplete([this] {
    if (cgPlay) cgPlay->blocksRaycasts = true;
    if (_isLoadAB) {
      SetLoaderColor(false);
      Show(LoadAB, false);
    }
    gameObject()->SetActive(false);
  });
}

// --- download panel

void LoaderManager::ShowLoadOnGame(bool isLoadAB) {
  _isLoadAB = isLoadAB;
  if (!isLoadAB) return;
  NoteScreen("download");
  Show(LoadAB, true);
  SetLoaderColor(true);
  tween::Alpha(cgLoader, 1, 0.15f).SetEase(Ease::Linear);
}

void LoaderManager::LoadABFail() {
  NoteScreen("download_failed");
  Show(ABError, true);
}

void LoaderManager::LoadABCancel() {
  if (AssetBundles::instance && AssetBundles::instance->CancelLoad()) LoadABBackHome();
}

void LoaderManager::LoadABBackHome() {
  Show(LoadAB, false);
  Show(PLAY, false);
  Show(GAMEMENU, true);
  Show(ABError, false);
  NoteScreen("menu");
  tween::Alpha(cgLoader, 1, 0.15f).SetEase(Ease::Linear).OnComplete([this] {
    tween::Alpha(cgLoader, 0, 0.15f).SetEase(Ease::Linear).OnComplete([this] {
      SetLoaderColor(false);
      if (MusicManager::instance) MusicManager::instance->PlayMainMusic();
      gameObject()->SetActive(false);
    });
  });
}

// --- home

void LoaderManager::NoteRankEarned() { rankEarned_ = true; }

void LoaderManager::LoadEndGameToHome(bool isRankOn) {
  const bool reveal = isRankOn || rankEarned_;
  rankEarned_ = false;
  tween::Alpha(cgLoader, 1, 0.15f).SetEase(Ease::Linear).OnComplete([this, reveal] {
    if (GamePlayManager::instance) GamePlayManager::instance->ResetEndGame();
    if (GiftEG::instance) GiftEG::instance->ResetBoxGift();
    Show(GAMEMENU, true);
    Show(GAMEPLAY, false);
    if (LevelManager::instance) LevelManager::instance->SetupRanks();
    Show(PLAY, false);  // the way home from a pause leaves the play screen itself
    if (DataManager::instance) DataManager::instance->LoadDataMoney();
    if (MusicManager::instance) MusicManager::instance->PlayMainMusic();
    NoteScreen("menu");
    tween::Alpha(cgLoader, 0, 0.2f).SetDelay(0.2f).OnComplete([this] { gameObject()->SetActive(false); });
    if (!reveal || !RankShowManager::instance) return;
    Show(RANKSHOW, true);
    NoteScreen("rank");
    RankShowManager::instance->ShowRank(_idMode);
  });
}

void LoaderManager::Bind(TypeRegistry& types) {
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
      .Op("LoadABBackHome", &LoaderManager::LoadABBackHome)
      .Op("LoadABCancel", &LoaderManager::LoadABCancel);
}

}  // namespace tiles
