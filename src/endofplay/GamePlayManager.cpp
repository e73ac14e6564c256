#include "endofplay/GamePlayManager.h"

#include <cstdint>
#include <limits>
#include <string>

#include "ads/AdsManager.h"
#include "app/PlayLauncher.h"
#include "audio/SfxManager.h"
#include "gameplay/SpawnNode.h"
#include "platform/core/EventLog.h"
#include "platform/core/Log.h"
#include "platform/input/PanelGroup.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Text.h"
#include "services/GameManager.h"

namespace tiles {
namespace {

SfxManager* Sfx() { return SfxManager::instance; }

void NoteContinue(const char* op) {
  if (EventLog::IsOpen()) EventLog::Write("continue", {{"op", op}});
}

void NoteScreen(const char* name) {
  if (EventLog::IsOpen()) EventLog::Write("screen", {{"name", name}});
}

}  // namespace

// --- instance and fields

GamePlayManager::~GamePlayManager() {
  if (instance == this) instance = nullptr;
}

void GamePlayManager::Created() {
  if (!instance) instance = this;
  if (MenuEndGame) oldPosMenuEG = Vec3{MenuEndGame->anchoredPosition.x, MenuEndGame->anchoredPosition.y, 0};
}

void GamePlayManager::Started() {
  // The end screen sits below a cut-out.
  const float offset = GameManager::instance ? GameManager::instance->uiDown() : 0.0f;
  if (offset != 0 && ENDGAME) ENDGAME->rect().anchoredPosition.y = -offset;
}

int GamePlayManager::GoldOf(int lapGold, int mode, int stars, int score) {
  if (mode < 1 || mode > 4) {
    Log::Line("the end screen got mode %d, not one of modes 1 to 4: only the lap gold is paid", mode);
    return lapGold;
  }
  const std::int64_t gold = static_cast<std::int64_t>(lapGold) + 7LL * mode * stars + score / (7 * mode);
  const std::int64_t top = std::numeric_limits<std::int32_t>::max();
  return static_cast<int>(gold > top ? top : (gold < 0 ? 0 : gold));
}

// --- continue offer

void GamePlayManager::ShowContinues() {
  if (cgPlay) cgPlay->blocksRaycasts = false;
  if (CONTINUES) CONTINUES->SetActive(true);
  NoteScreen("continue");
  NoteContinue("offer");
  _countContinue = 4;
  if (Sfx()) Sfx()->SFX_Count();
  if (txtCount) txtCount->text = std::to_string(_countContinue + 1);  // "5"
  if (BarOn) BarOn->fillAmount = 1;
  sqContinues.Kill();
  sqContinues = tween::NewSequence();
  if (BarOn) sqContinues.Append(tween::Fill(BarOn, 0.8f, 1.0f).SetEase(Ease::Linear));
  sqContinues.SetLoops(5, LoopType::Incremental)
      .OnStepComplete([this] { OnCountStep(); })
      .OnComplete([this] {
        if (BarOn) BarOn->fillAmount = 0;  // five steps of 0.2 leave a float's crumb above 0
        if (AdsManager::instance) AdsManager::instance->Show_RewardInter();
      });
}

// Each second of the countdown: the count sound and the next number.
void GamePlayManager::OnCountStep() {
  if (Sfx()) Sfx()->SFX_Count();
  if (txtCount) txtCount->text = std::to_string(_countContinue);
  --_countContinue;
}

void GamePlayManager::Button_ContinuesNow() {
  if (Sfx()) Sfx()->SFX_Click();
  sqContinues.Pause();
  NoteContinue("now");
  if (AdsManager::instance) AdsManager::instance->ShowAd_Continues();
}

void GamePlayManager::Check_RIContinues() {
  if (BarOn && BarOn->fillAmount > 0) sqContinues.Play();
}

void GamePlayManager::AdsDone_Continues() {
  sqContinues.Kill();
  if (Sfx()) Sfx()->SFX_Play();
  if (cgPlay) cgPlay->blocksRaycasts = true;
  if (SpawnNode::instance) SpawnNode::instance->SetupContinues();
  if (CONTINUES) CONTINUES->SetActive(false);
}

void GamePlayManager::Button_X() {
  if (Sfx()) Sfx()->SFX_Click();
  iGoldWinPlus = 0;
  sqContinues.Kill();
  NoteContinue("declined");
  if (AdsManager::instance) AdsManager::instance->Show_Inter();
}

// --- win and end screen

void GamePlayManager::ShowWin(int iGoldPlus) {
  iGoldWinPlus = iGoldPlus;
  if (AdsManager::instance) AdsManager::instance->Show_Inter();
}

void GamePlayManager::ShowEndGame() {
  Log::Line("the play is over; no end screen yet, the run ends");
  PlayLauncher::EndRun(PlayLauncher::Outcome::Won);
}

}  // namespace tiles
