#include "gameplay/PauseManager.h"

#include <cmath>
#include <string>

#include "audio/MusicManager.h"
#include "flow/LoaderManager.h"
#include "gameplay/BGManager.h"
#include "gameplay/SpawnNode.h"
#include "platform/AppPause.h"
#include "platform/ads/AdSdk.h"
#include "platform/anim/Scheduler.h"
#include "platform/core/EventLog.h"
#include "platform/core/Time.h"
#include "platform/input/Button.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Text.h"
#include "platform/scene/TypeRegistry.h"
#include "scoring/NodeGoldController.h"
#include "scoring/OnGameEffect.h"

namespace tiles {
namespace {

bool Shown(const GameObject* object) { return object && object->activeInHierarchy(); }

void Show(GameObject* object, bool on) {
  if (object) object->SetActive(on);
}

void Note(const char* op) {
  if (EventLog::IsOpen()) EventLog::Write("pause", {{"op", op}});
}

bool LapRunning() { return NodeGoldController::instance && NodeGoldController::instance->IsLapRunning(); }

}  // namespace

PauseManager::~PauseManager() {
  if (instance != this) return;
  instance = nullptr;
  AppPause::SetOnReturn(nullptr);
  AppPause::Hold(false);
}

void PauseManager::Created() {
  if (instance) return;
  instance = this;
  AppPause::SetOnReturn([this] { OnReturn(); });
}

bool PauseManager::CanPause() const {
  const SpawnNode* field = SpawnNode::instance;
  // The end-of-play screen stays on through a Replay and after a continue: its panels say
  // whether the play is over.
  if (!field || !Shown(PLAY) || Shown(CONTINUES) || Shown(ENDGAME) || Shown(LOADER)) return false;
  // A lost play waits for its continue offer; a won one for its gold lap.
  const bool lost = field->isContinues && !field->isGameRuning && field->ButtonStart &&
                    !field->ButtonStart->gameObject()->activeSelf();
  const bool won = !field->gameObject()->activeSelf() && !LapRunning();
  return !lost && !won;
}

// --- the panel

void PauseManager::Button_Pause() {
  if (isPaused || !CanPause()) return;
  isPaused = true;
  isCounting = false;
  Show(COUNTIN, false);
  if (txtHint) txtHint->text = LapRunning() ? hintWon : hintPlay;
  Show(PAUSE, true);
  AppPause::Hold(true);
  Note("open");
}

void PauseManager::ClosePause() {
  isPaused = false;
  Show(PAUSE, false);
}

void PauseManager::Button_Resume() {
  if (!isPaused) return;
  ClosePause();
  Note("resume");
  StartCountIn();
}

void PauseManager::Button_Restart() {
  if (!isPaused) return;
  ClosePause();
  AppPause::Hold(false);
  KeepWonSong();
  Note("restart");
  AbandonPlay();
  SpawnNode* field = SpawnNode::instance;
  if (!field) return;
  field->gameObject()->SetActive(true);  // a won play's field is off during the lap
  field->SetReplay();
}

void PauseManager::Button_Home() {
  if (!isPaused) return;
  ClosePause();
  AppPause::Hold(false);
  KeepWonSong();
  Note("home");
  AbandonPlay();
  Show(LOADER, true);
  if (BGManager::instance) BGManager::instance->setEffectBGMain(true);
  if (LoaderManager::instance) LoaderManager::instance->LoadEndGameToHome(false);
}

// A song is won once its last tile has gone: leaving its gold lap keeps the win.
void PauseManager::KeepWonSong() {
  if (NodeGoldController::instance) NodeGoldController::instance->LeaveLap();
}

void PauseManager::AbandonPlay() {
  if (MusicManager::instance) {
    Scheduler::Cancel(MusicManager::instance, "PlayNow");
    MusicManager::instance->PauseMusic();
  }
  if (NodeGoldController::instance) NodeGoldController::instance->RandomPosGold();
  if (OnGameEffect::_instance) OnGameEffect::_instance->ResetOnGame();
  if (SpawnNode* field = SpawnNode::instance) {
    field->isGameRuning = false;
    field->ResetSpawn();
  }
}

// --- the count-in

void PauseManager::OnReturn() {
  if (isPaused || !CanPause()) return;
  const SpawnNode* field = SpawnNode::instance;
  // Only a play that moves counts in; one waiting for its start tap waits still.
  if (field->isGameRuning || LapRunning()) StartCountIn();
}

void PauseManager::StartCountIn() {
  AppPause::Hold(true);
  isCounting = true;
  countLeft_ = kCountIn;
  shown_ = 0;
  Show(COUNTIN, true);
  ShowCount(kCountIn);
}

void PauseManager::ShowCount(int left) {
  if (left == shown_) return;
  shown_ = left;
  if (txtCountIn) txtCountIn->text = std::to_string(left);
  if (EventLog::IsOpen()) EventLog::Write("countin", {{"left", left}});
}

void PauseManager::Update(float /*dt*/) {
  if (!isCounting) return;
  // A full-screen ad that comes up (the one a return from the background shows) holds the app
  // by its own rule; the count-in runs again when it closes.
  if (AdSdk::IsShowingFullScreen()) {
    StopCountIn();
    return;
  }
  countLeft_ -= Time::frameStep();
  if (countLeft_ > 1e-9) {
    ShowCount(static_cast<int>(std::ceil(countLeft_ - 1e-9)));
    return;
  }
  StopCountIn();
  ShowCount(0);
}

void PauseManager::StopCountIn() {
  isCounting = false;
  Show(COUNTIN, false);
  AppPause::Hold(false);
}

void PauseManager::Bind(TypeRegistry& types) {
  types.Register<PauseManager>("PauseManager")
      .Field("PLAY", &PauseManager::PLAY)
      .Field("CONTINUES", &PauseManager::CONTINUES)
      .Field("ENDGAME", &PauseManager::ENDGAME)
      .Field("LOADER", &PauseManager::LOADER)
      .Field("PAUSE", &PauseManager::PAUSE)
      .Field("COUNTIN", &PauseManager::COUNTIN)
      .Field("txtCountIn", &PauseManager::txtCountIn)
      .Field("txtHint", &PauseManager::txtHint)
      .Field("hintPlay", &PauseManager::hintPlay)
      .Field("hintWon", &PauseManager::hintWon)
      .Op("Button_Pause", &PauseManager::Button_Pause)
      .Op("Button_Resume", &PauseManager::Button_Resume)
      .Op("Button_Restart", &PauseManager::Button_Restart)
      .Op("Button_Home", &PauseManager::Button_Home);
}

}  // namespace tiles
