/*
 * Shows two timed notices and opens the outside links. Each notice is a single delayed alpha
 * tween: it stands at full alpha for its hold, fades, and is switched off by the tween's
 * completion. The connection notice also blocks the game's raycasts while it is up and carries
 * _isResumeContinue to its end, where AdsManager hears that a waiting continue can go on.
 */
#include "services/GameManager.h"

#include "ads/AdsManager.h"
#include "platform/anim/Tween.h"
#include "platform/core/EventLog.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/input/PanelGroup.h"
#include "platform/io/Links.h"
#include "platform/scene/GameObject.h"
#include "services/AppLinks.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {
namespace {

constexpr float kNoticeHold = 1.5f;
constexpr float kNoticeFade = 0.2f;
constexpr float kSaveNoticeHold = 4.0f;
constexpr float kSaveNoticeFade = 0.3f;

}  // namespace

// These initializers take precedence over the default that the header gives Pack.
GameManager::GameManager()
    : idRate(applinks::kStoreId),
      urlPolicy(applinks::kPrivacyPolicy),
      Pack(applinks::kStoreLinkPrefix),
      urlStoreWeb(applinks::kStoreWebPrefix) {}

// Both fades call back into this object, so they must end with it.
GameManager::~GameManager() {
  if (cgErrorConnect) TweenEngine::KillTarget(cgErrorConnect);
  if (cgSaveFail) TweenEngine::KillTarget(cgSaveFail);
  if (instance == this) instance = nullptr;
}

void GameManager::Created() {
  if (!instance) instance = this;
}

// A screen 2400 pixels high with a safe height of 2280 gives (2400 - 2280) * 0.25 = 30. A safe
// area that is only narrower gives 0 too.
float GameManager::uiDown() const {
  const ScreenRect full{0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
  const ScreenRect safe = Screen::safeArea();
  if (safe == full) return 0;
  return (full.height - safe.height) * 0.25f;
}

// --- the connection-failure notice

void GameManager::ShowConnectFail(RewardKind idReward) {
  // With no notice to wait for, the ads are told at once, whatever the reward kind, so a waiting
  // continue is not left hanging.
  if (!ErrorConnect || !cgErrorConnect || !cgGAME) {
    Log::Line("connection-failure notice: not in this screen set");
    if (AdsManager::instance) AdsManager::instance->ConnectFailEnded(idReward);
    return;
  }
  // A second notice while one is up restarts the hold; a continue waiting on the first
  // still resumes when the last one ends.
  _isResumeContinue = _isResumeContinue || idReward == RewardKind::Continues;
  // The earlier tween's completion would hide the new notice and give input back too soon.
  TweenEngine::KillTarget(cgErrorConnect);
  ErrorConnect->SetActive(true);
  cgGAME->blocksRaycasts = false;
  EventLog::Write("screen", {{"name", "connect_fail"}});
  // An earlier fade leaves the alpha at 0, or partway down if it was cut short.
  cgErrorConnect->alpha = 1;
  tween::Alpha(cgErrorConnect, 0, kNoticeFade)
      .SetDelay(kNoticeHold)
      .SetEase(Ease::Linear)
      .OnComplete([this] { HideConnectFail(); });
}

void GameManager::HideConnectFail() {
  cgGAME->blocksRaycasts = true;
  ErrorConnect->SetActive(false);
  // Copied and cleared before the call below, so a notice raised from inside that call can set the
  // flag again without losing it.
  const bool resume = _isResumeContinue;
  _isResumeContinue = false;
  if (resume && AdsManager::instance) AdsManager::instance->ConnectFailEnded(RewardKind::Continues);
}

// Covers the connection notice only; the save notice does not count.
bool GameManager::IsNoticeShowing() const { return ErrorConnect && ErrorConnect->activeSelf(); }

// --- the save notice

void GameManager::ShowSaveFail() {
  if (!SaveFail || !cgSaveFail) {
    Log::Line("save notice: not in this screen set");
    return;
  }
  // A repeated failure starts the full hold again instead of letting the first fade hide the
  // notice.
  TweenEngine::KillTarget(cgSaveFail);
  SaveFail->SetActive(true);
  EventLog::Write("screen", {{"name", "save_fail"}});
  cgSaveFail->alpha = 1;
  tween::Alpha(cgSaveFail, 0, kSaveNoticeFade)
      .SetDelay(kSaveNoticeHold)
      .SetEase(Ease::Linear)
      .OnComplete([this] { SaveFail->SetActive(false); });
}

// --- outside links

void GameManager::RateClick() { OpenStorePage(); }
void GameManager::PolicyClick() { OpenPolicyPage(); }

void GameManager::OpenStorePage() {
  // Where no app takes store links (a desktop), the store's web page shows the same listing;
  // only when that fails too does the player's click fail, in one line.
  if (Links::TryOpen(Pack + idRate)) return;
  Log::Debug("store link not opened; opening the store's web page instead");
  Links::Open(urlStoreWeb + idRate);
}

void GameManager::OpenPolicyPage() { Links::Open(urlPolicy); }

void GameManager::Bind(TypeRegistry& types) {
  types.Register<GameManager>("GameManager")
      .Field("ErrorConnect", &GameManager::ErrorConnect)
      .Field("cgErrorConnect", &GameManager::cgErrorConnect)
      .Field("cgGAME", &GameManager::cgGAME)
      .Field("SaveFail", &GameManager::SaveFail)
      .Field("cgSaveFail", &GameManager::cgSaveFail)
      .Op("ShowConnectFail", &GameManager::ShowConnectFail)
      .Op("RateClick", &GameManager::RateClick)
      .Op("PolicyClick", &GameManager::PolicyClick);
}

}  // namespace tiles
