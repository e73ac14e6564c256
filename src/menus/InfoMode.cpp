/*
 * Decides whether a mode entry is open or locked and carries its three clicks to the start of a
 * play. LoadInfoMode must run first, since it sets the level and price that the later handlers
 * use. Gold and advertisement unlocks both end in StartAndStore, while an open entry starts the
 * play directly.
 */
#include "menus/InfoMode.h"

#include <string>

#include "ads/AdsManager.h"
#include "audio/SfxManager.h"
#include "content/DataManager.h"
#include "flow/GameMenuManager.h"
#include "menus/ModeController.h"
#include "platform/core/EventLog.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Text.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {
namespace {

void SetShown(GameObject* object, bool on) {
  if (object) object->SetActive(on);
}

}  // namespace

void InfoMode::LoadInfoMode(int level, int modePrice) {
  idLevel = level;
  price = modePrice;
  DataManager* store = DataManager::instance;
  // A price of 0 opens the mode even without a DataManager; any other price needs a stored value
  // of 1 for this level and mode.
  const bool open = price == 0 || (store && store->GetLevel_Mode(idLevel, idMode) == 1);
  ShowOpen(open);
  if (!open && txtPrice) txtPrice->text = std::to_string(price);
  // A locked entry shows 0 stars without asking the store.
  const int best = open && store ? store->GetLevel_BestStar_Mode(idLevel, idMode) : 0;
  if (ModeController::instance) ModeController::instance->setBestStar(BestStar, best);
}

void InfoMode::ModePlay_Click() {
  if (SfxManager::instance) SfxManager::instance->SFX_Play();
  if (GameMenuManager::instance) GameMenuManager::instance->Mode_To_GamePlay(idMode);
}

void InfoMode::ModeGold_Click() {
  // The payment and the unlock are one write: a run killed between them keeps both or neither.
  DataManager::Transaction purchase;
  // A refused payment returns before StartAndStore, so the entry stays locked and nothing starts.
  // On success the transaction object lives until the method ends and so also spans the unlock
  // stored there.
  if (!DataManager::instance || !DataManager::instance->isUnlockLevelGold(price)) {
    if (SfxManager::instance) SfxManager::instance->SFX_GoldNot();
    return;
  }
  StartAndStore("gold");
}

void InfoMode::ModeAds_Click() {
  if (SfxManager::instance) SfxManager::instance->SFX_Click();
  // Nothing is unlocked here; the entry passes itself on, and the unlock happens in UnlockMode.
  if (AdsManager::instance) AdsManager::instance->ShowAd_Mode(this);
}

void InfoMode::UnlockMode() { StartAndStore("ad"); }

void InfoMode::ShowOpen(bool open) {
  SetShown(ButtonPlay, open);
  SetShown(ButtonAds, !open);
  SetShown(ButtonLock, !open);
}

// Shows the entry open, asks for the play and stores the unlock within one call. `by` only labels
// the event log entry.
void InfoMode::StartAndStore(const char* by) {
  if (SfxManager::instance) SfxManager::instance->SFX_Play();
  ShowOpen(true);
  if (GameMenuManager::instance) GameMenuManager::instance->Mode_To_GamePlay(idMode);
  if (DataManager::instance) DataManager::instance->SetLevel_Mode(idLevel, idMode);
  if (EventLog::IsOpen()) EventLog::Write("unlock", {{"level", idLevel}, {"mode", idMode}, {"by", by}});
}

void InfoMode::Bind(TypeRegistry& types) {
  types.Register<InfoMode>("InfoMode")
      .Field("idMode", &InfoMode::idMode)
      .Field("BestStar", &InfoMode::BestStar)
      .Field("ButtonPlay", &InfoMode::ButtonPlay)
      .Field("ButtonAds", &InfoMode::ButtonAds)
      .Field("ButtonLock", &InfoMode::ButtonLock)
      .Field("txtPrice", &InfoMode::txtPrice)
      .Op("ModePlay_Click", &InfoMode::ModePlay_Click)
      .Op("ModeGold_Click", &InfoMode::ModeGold_Click)
      .Op("ModeAds_Click", &InfoMode::ModeAds_Click);
}

}  // namespace tiles
