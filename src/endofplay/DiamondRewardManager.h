// DiamondRewardManager: the gold flight through which every gold reward is paid.
//
// The screen dims a little, the coins burst out from the overlay's centre, hang for a
// moment, then fly one after another into a gold counter, each with a sound; when the last
// has landed the gold is added to the stored balance and the counter shows it. Then the
// dimming fades and the overlay switches itself off. After the end-of-play flight, and only
// after it, the gift box is offered and the end screen's menu slides in.
//
// The flight keeps its own clock: each wait counts from the moment the one before it was
// due, not from the frame that ended it, so ten coins burst in 0.2 s, the gold is credited
// at 0.95 s and the overlay is gone at 1.2 s at any frame rate (a wait still lasts at least
// a frame). Flights never overlap: the callers start one only after the last has ended.
#pragma once

#include <vector>

#include "platform/anim/Scheduler.h"
#include "platform/anim/Tween.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace tiles {

class Image;
class RectTransform;
class TypeRegistry;

class DiamondRewardManager : public ComponentOf<DiamondRewardManager> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  static inline DiamondRewardManager* _instance = nullptr;

  Image* imgLoader = nullptr;                // the dimming layer
  std::vector<RectTransform*> lstGoldFly;    // the coins; between flights at (0, 0, 0), scale 0
  RectTransform* GoldTarget_Menu = nullptr;  // the menu's gold counter
  RectTransform* GoldTarget_EG = nullptr;    // the end screen's gold counter
  Ease valueEase = Ease::OutQuad;            // the ease of the coins' burst
  float _radius = 200;                       // coins land within _radius x 0.5 of the centre
  Vec3 vtTarget;                             // world position the coins fly to in this flight

  ~DiamondRewardManager() override;
  void Created() override;

  // The menu's gold advertisement has paid (100 gold), to the menu's counter, dimming 0.5.
  void Reward_Menu(int iGoldUp);
  // After the end-screen stars: the play's gold, to the end screen's counter, dimming 0.25.
  void Reward_EndGame(int iGoldUp);
  // The gift box has opened (100 gold), to the end screen's counter, dimming 0.25.
  void Reward_Box(int iGoldUp);

 private:
  void Begin(RectTransform* target, float dim);
  Task StartGoldFly(bool isMenu, int iGoldReward, bool isBox);
  void Credit(bool isMenu, int iGoldReward);
  void End(bool isMenu, bool isBox);
  int flights_ = 0;  // flights begun: only the last one's end hides the overlay
};

}  // namespace tiles
