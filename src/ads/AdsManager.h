// AdsManager: shows advertisements and routes their rewards.
//
// For now it holds only the call a play makes. No advertising SDK is wired yet, so a
// rewarded advertisement asked for counts as watched and its reward is paid at once.
#pragma once

#include "platform/scene/Component.h"

namespace tiles {

class AdsManager : public ComponentOf<AdsManager> {
 public:
  static inline AdsManager* instance = nullptr;

  int idReward = 0;  // the reward kind of the rewarded advertisement asked for

  ~AdsManager() override;
  void Created() override;

  // The extra-hearts button: a rewarded advertisement of kind 2 (three hearts).
  void ShowAd_Heart();

  // The banner while the mode popup, the settings panel or the rate popup is open.
  void Show_Banner();
  void Hide_Banner();
};

}  // namespace tiles
