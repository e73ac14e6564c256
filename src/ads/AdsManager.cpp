#include "ads/AdsManager.h"

#include "content/GameMenuManager.h"
#include "content/LoaderManager.h"
#include "endofplay/GamePlayManager.h"
#include "gameplay/SpawnNode.h"
#include "menus/InfoMode.h"
#include "platform/anim/Scheduler.h"
#include "platform/core/Log.h"

namespace tiles {

AdsManager::~AdsManager() {
  if (instance == this) instance = nullptr;
}

void AdsManager::Created() {
  if (!instance) instance = this;
}

void AdsManager::Started() {
  if (LoaderManager::instance) LoaderManager::instance->LoadDataGame();
}

void AdsManager::ShowAd_Mode(InfoMode* ifMode) {
  idReward = 0;
  // The reward arrives in a later frame than the press, as an SDK's would.
  Scheduler::Invoke(this, "AdsDone_Mode", 0, [ifMode] { ifMode->UnlockMode(); });
}

void AdsManager::ShowAd_GoldMenu() {
  idReward = 1;
  Scheduler::Invoke(this, "AdsDone_GoldMenu", 0, [] {
    if (GameMenuManager::instance) GameMenuManager::instance->AdsDone_Reward_Gold();
  });
}

void AdsManager::ShowAd_Heart() {
  idReward = 2;
  Log::Line("no advertising yet: the extra hearts are paid at once");
  if (SpawnNode::instance) SpawnNode::instance->AdsDone_HeartLive();
}

void AdsManager::ShowAd_Continues() {
  idReward = 4;
  Scheduler::Invoke(this, "AdsDone_Continues", 0, [] {
    if (GamePlayManager::instance) GamePlayManager::instance->AdsDone_Continues();
  });
}

void AdsManager::Show_Inter() {
  Scheduler::Invoke(this, "ShowEndGame", 0, [] {
    if (GamePlayManager::instance) GamePlayManager::instance->ShowEndGame();
  });
}

void AdsManager::Show_RewardInter() {
  Scheduler::Invoke(this, "AdsDone_Continues", 0, [] {
    if (GamePlayManager::instance) GamePlayManager::instance->AdsDone_Continues();
  });
}

// No advertising SDK is wired yet, so there is no banner view to show or hide.
void AdsManager::Show_Banner() {}
void AdsManager::Hide_Banner() {}

}  // namespace tiles
