// AdsManager: shows advertisements and routes their rewards.
//
// For now it holds only the calls the play and the menu make. No advertising SDK is wired
// yet, so the app-open step ends at once, and a rewarded advertisement asked for counts as
// watched and its reward is paid.
#pragma once

#include "platform/scene/Component.h"

namespace tiles {

class InfoMode;

class AdsManager : public ComponentOf<AdsManager> {
 public:
  static inline AdsManager* instance = nullptr;

  int idReward = 0;  // the reward kind of the rewarded advertisement asked for

  ~AdsManager() override;
  void Created() override;
  // The start-up app-open step: with no SDK it ends at once and the start-up loading begins.
  void Started() override;

  // The extra-hearts button: a rewarded advertisement of kind 2 (three hearts).
  void ShowAd_Heart();
  // A locked mode's ad button: kind 0; the entry is unlocked and played on the next frame.
  void ShowAd_Mode(InfoMode* ifMode);
  // The menu's free-gold button: kind 1; the menu's gold flight follows on the next frame.
  void ShowAd_GoldMenu();

  // The banner while the mode popup, the settings panel or the rate popup is open.
  void Show_Banner();
  void Hide_Banner();
};

}  // namespace tiles
