// BGManager: the play background. Cross-fades between the regular and the EDM background,
// shows the moving EDM background effects, and flashes the black overlay on EDM touches.
//
// The front image shows the current style; the back image fades in over it with the new
// sprite and hands it to the front when the fade completes. The black overlay covers the
// EDM background (alpha 1) and is lifted for a moment by every touch in the EDM style.
#pragma once

#include "platform/scene/Component.h"
#include "platform/anim/Tween.h"

namespace tiles {

class GameObject;
class Image;
struct Sprite;
class TypeRegistry;

class BGManager : public ComponentOf<BGManager> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  static inline BGManager* instance = nullptr;

  // References from the layout.
  GameObject* EffectBGMain = nullptr;  // main moving effect (EDM style, and the menu)
  GameObject* EffBGWind = nullptr;     // second moving effect (EDM style)
  Image* imgBGTruoc = nullptr;         // front: the current style's background
  Image* imgBGSau = nullptr;           // back: fades in with the new background
  Image* imgBGBlack = nullptr;         // black overlay: 1 in EDM, 0 in regular, flashes
  const Sprite* sprDefault = nullptr;
  const Sprite* sprEDM = nullptr;
  Sequence sqBlack;  // the running overlay flash

  ~BGManager() override;
  void Created() override;

  // Fades the background over to the EDM style (isEDM) or back to the regular one over
  // timeConvert seconds; the overlay follows in 0.1 s.
  void ConvertBG(float timeConvert, bool isEDM);
  // A touch in the EDM style: the overlay lifts for 0.1 s, stays off for the hold time of
  // a long node (0 for a plain node) and comes back over 0.25 s.
  void ShakeBG(float timeDelayLong);
  void setEffectBGMain(bool isOn);

 private:
  Tween fadeBack_;   // imgBGSau's cross-fade
  Tween fadeBlack_;  // the overlay's fade to the style's alpha
};

}  // namespace tiles
