// RateManager: the rating popup of the menu.
//
// A small panel grows in over a darkened background with two buttons: rate now (opens the
// game's page in the store) and later. Only the menu's rate button opens it; it neither
// reads nor writes the stored rating counters, and it can be opened any number of times.
// The banner shows while it is open.
#pragma once

#include "platform/scene/Component.h"

namespace tiles {

class Image;
class RectTransform;
class TypeRegistry;

class RateManager : public ComponentOf<RateManager> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  static inline RateManager* instance = nullptr;

  RectTransform* RatePopup = nullptr;  // the panel that grows and shrinks
  Image* imgBG = nullptr;              // the darkening background, on the popup's own object

  ~RateManager() override;
  // Registers the instance and takes imgBG from its own object.
  void Created() override;

  // The menu's rate button, right after it makes the popup's object active.
  void LoadRate();
  // Opens the store page at once, then closes the popup.
  void ButtonRateNow_Click();
  void ButtonRateLater_Click();

 private:
  void Close();
};

}  // namespace tiles
