// RewardKind: what a rewarded ad pays for (AdsManager::idReward, named as the asks that set it:
// ShowAd_Mode, ShowAd_GoldMenu, ...). The connection notice that stands in for a missing ad
// takes the same kind: only a continue's notice resumes the continue offer's countdown. The
// event log writes a kind as its number.
#pragma once

namespace tiles {

enum class RewardKind {
  Mode = 0,       // unlock the mode entry the ad was asked from
  GoldMenu = 1,   // 100 gold in the menu
  Heart = 2,      // the play starts with three hearts
  GoldEG = 3,     // open the end screen's gift box
  Continues = 4,  // continue the lost play
};

}  // namespace tiles
