// GiftEG: the gift box of the end screen. Offered once the end-of-play gold has landed, it
// pops up and pulses; a touch asks for a rewarded advertisement, and when that pays the box
// opens (the lid lifts and fades), sends 100 gold on the gold flight to the end screen's
// counter, then shrinks away. While it opens, a full-screen image takes every touch.
#pragma once

#include "platform/anim/Tween.h"
#include "platform/scene/Component.h"

namespace tiles {

class Button;
class GameObject;
class Image;
class RectTransform;
class TypeRegistry;

class GiftEG : public ComponentOf<GiftEG> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  static inline GiftEG* instance = nullptr;

  static constexpr int kGiftGold = 100;

  RectTransform* ButtonBox = nullptr;  // the box; scale 0 hides it, 1 shows it
  RectTransform* BoxUp = nullptr;      // the lid, lifted when the box opens
  Image* imgBoxUp = nullptr;           // the lid's image, faded out when the box opens
  Image* imgBoxAds = nullptr;          // the advertisement mark, faded out when the box opens
  GameObject* RewardInfo = nullptr;    // what the box gave, shown while it opens
  GameObject* REWARD = nullptr;        // the gold-flight overlay (DiamondRewardManager)
  Image* imgBoxScreen = nullptr;       // full screen; takes every touch while the box opens
  Button* btnBox = nullptr;            // the box's button
  Sequence sqBoxScale;                 // the waiting box's pulse
  bool isResetBox = true;              // hidden and reset: a second reset does nothing

  ~GiftEG() override;
  void Created() override;

  // The end-of-play gold flight has landed: the box pops up and pulses.
  void ShowBox();
  // The box's button: asks for the gift advertisement; the box keeps pulsing meanwhile.
  void ButtonUnbox();
  // The gift advertisement has paid: the box opens and its 100 gold fly.
  void AdsDone_UnBox();
  // Hides the box and puts lid, marks and button back (Replay, Home, the end of the opening).
  void ResetBoxGift();

 private:
  bool IsComplete() const;  // the layout gave the box, its lid and its marks
};

}  // namespace tiles
