#include "endofplay/GamePlayManager.h"

#include "app/PlayLauncher.h"
#include "platform/core/Log.h"

namespace tiles {

GamePlayManager::~GamePlayManager() {
  if (instance == this) instance = nullptr;
}

void GamePlayManager::Created() {
  if (!instance) instance = this;
}

void GamePlayManager::ShowContinues() {
  Log::Line("the play is lost; no continue offer yet, the run ends");
  PlayLauncher::EndRun(PlayLauncher::Outcome::Lost);
}

void GamePlayManager::ShowWin(int iGoldPlus) {
  iGoldWinPlus = iGoldPlus;
  Log::Line("the play is won; no end screen yet, the run ends");
  PlayLauncher::EndRun(PlayLauncher::Outcome::Won);
}

// No continue offer exists yet, so there is no countdown to resume.
void GamePlayManager::Check_RIContinues() {}

}  // namespace tiles
