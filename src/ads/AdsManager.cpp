#include "ads/AdsManager.h"

#include "gameplay/SpawnNode.h"
#include "platform/core/Log.h"

namespace tiles {

AdsManager::~AdsManager() {
  if (instance == this) instance = nullptr;
}

void AdsManager::Created() {
  if (!instance) instance = this;
}

void AdsManager::ShowAd_Heart() {
  idReward = 2;
  Log::Line("no advertising yet: the extra hearts are paid at once");
  if (SpawnNode::instance) SpawnNode::instance->AdsDone_HeartLive();
}

// No advertising SDK is wired yet, so there is no banner view to show or hide.
void AdsManager::Show_Banner() {}
void AdsManager::Hide_Banner() {}

}  // namespace tiles
