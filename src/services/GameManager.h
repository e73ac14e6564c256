// GameManager: app services.
//
// For now it holds only what the play screen asks: the downward shift of panels on a
// screen whose safe area leaves out a cut-out.
#pragma once

#include "platform/scene/Component.h"

namespace tiles {

class GameManager : public ComponentOf<GameManager> {
 public:
  static inline GameManager* instance = nullptr;

  ~GameManager() override;
  void Created() override;

  // 0 when the safe area is the whole screen; else a quarter of the height it leaves out
  // (screen pixels).
  float uiDown() const;
};

}  // namespace tiles
