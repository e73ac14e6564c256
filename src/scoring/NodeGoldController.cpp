#include "scoring/NodeGoldController.h"

#include "endofplay/GamePlayManager.h"

namespace tiles {

NodeGoldController::~NodeGoldController() {
  if (instance == this) instance = nullptr;
}

void NodeGoldController::Created() {
  if (!instance) instance = this;
}

void NodeGoldController::SpawnGold(float /*sizeNode*/) {}

void NodeGoldController::RandomPosGold() { _iGoldPus = 0; }

void NodeGoldController::MoveGoldWin() {
  if (GamePlayManager::instance) GamePlayManager::instance->ShowWin(_iGoldPus);
}

}  // namespace tiles
