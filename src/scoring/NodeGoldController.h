// NodeGoldController: the gold lap that follows a won song.
//
// For now it holds only the calls a play makes: the block of gold nodes is not built yet,
// so the lap takes no gold and hands the win straight to the end of play.
#pragma once

#include "platform/scene/Component.h"

namespace tiles {

class NodeGoldController : public ComponentOf<NodeGoldController> {
 public:
  static inline NodeGoldController* instance = nullptr;

  int _iGoldPus = 0;  // gold nodes taken in this play's lap

  ~NodeGoldController() override;
  void Created() override;

  // Once, while the node pool is built, with the node height.
  void SpawnGold(float sizeNode);
  // At every level set-up: re-arms the block for a new lap.
  void RandomPosGold();
  // The third star of a finite song is lit: runs the lap, then the end of play.
  void MoveGoldWin();
};

}  // namespace tiles
