// AdsManager: shows advertisements and routes their rewards.
//
// For now it holds only the calls the play, the menu and the end of play make. No
// advertising SDK is wired yet, so every ask behaves as with the developer switch: the
// app-open step ends at once; a rewarded advertisement asked for counts as watched and its
// reward is paid (the extra hearts at once, the others on the next frame); the interstitial
// step ends at once and the end screen follows on the next frame.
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
  // The continue offer's continue-now button: kind 4; the play continues on the next frame.
  void ShowAd_Continues();
  // Every end of a play (a win, a declined continue): the interstitial, then the end screen.
  void Show_Inter();
  // The continue countdown ran out unanswered: the rewarded interstitial; pays on the next frame.
  void Show_RewardInter();

  // The banner while the mode popup, the settings panel or the rate popup is open.
  void Show_Banner();
  void Hide_Banner();
};

}  // namespace tiles
