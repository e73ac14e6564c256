// GamePlayManager: the screens that follow the nodes (continue offer, interstitial, end
// screen).
//
// For now it holds only the two calls a play makes. Until the end-of-play screens exist, a
// lost play ends the run when the continue offer would open, and a won play when the end
// screen would open; the play has already written its `lost` or `win` event.
#pragma once

#include "platform/scene/Component.h"

namespace tiles {

class GamePlayManager : public ComponentOf<GamePlayManager> {
 public:
  static inline GamePlayManager* instance = nullptr;

  int iGoldWinPlus = 0;  // gold taken in the gold lap of this play

  ~GamePlayManager() override;
  void Created() override;

  // 1 s after the last heart went: opens the continue offer.
  void ShowContinues();
  // The gold lap has ended with `iGoldPlus` gold taken.
  void ShowWin(int iGoldPlus);
  // After an advertisement for a continue closed or failed: resumes the offer's countdown.
  void Check_RIContinues();
};

}  // namespace tiles
