// ModeController: the mode popup. It slides up over the dimmed menu with the level's picture
// and title and one entry per mode (InfoMode), open with its best stars or locked with its
// price. It is filled anew at every opening, so it always shows what is stored. The banner
// advertisement shows while it is open. Space and Enter press its main button: the first open
// mode's play, or, when no mode is open, the first mode's gold button.
#pragma once

#include <vector>

#include "platform/scene/Component.h"

namespace tiles {

class Button;
class Image;
class InfoMode;
class RectTransform;
struct Sprite;
class Text;
class TypeRegistry;

class ModeController : public ComponentOf<ModeController> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  static inline ModeController* instance = nullptr;
  RectTransform* MovePopup = nullptr;    // the sliding panel
  std::vector<InfoMode*> lstMode;        // entry i is mode i + 1
  std::vector<const Sprite*> lstStar;    // best-star pictures for 0 to 3 stars
  Text* txtNameSong = nullptr;
  Image* imgBG = nullptr;                // the dimming behind the panel
  Image* imgAvatar = nullptr;            // the level picture
  float oldPosY = 0;                     // the panel's local y at rest (hidden), from the layout

  ModeController() = default;
  ModeController(const ModeController&) = default;
  ~ModeController() override;
  void Created() override;

  // Fills the popup for a level and slides it in (the popup's object is already on).
  void LoadMode(int idLevel);
  // Shows the picture of `iStar` stars (0 to 3) in `BestStar`.
  void setBestStar(Image* BestStar, int iStar);
  void Close_Click();
  // Hides the popup at once (a level load begins).
  void HideMode();

 private:
  // The button Space and Enter press, of the entries as they are now filled.
  Button* MainButton() const;
};

}  // namespace tiles
