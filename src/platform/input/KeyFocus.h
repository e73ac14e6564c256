// KeyFocus: the keys of a panel: Space or Enter presses its `submit` button, Escape its
// `cancel` button (the panel's close, or the way back).
//
// A panel opts in by carrying the component (the screen layout names the two buttons).
// Of the panels that carry one and are active, the one drawn on top (last in tree order)
// takes the keys; a button that is not usable now, or that a finger could not reach (in a
// group that takes no touches now, or covered by something that catches them), ignores them. Escape on a panel with
// `cancelQuits` and no cancel button asks the app to quit (the menu's way out). A key press
// clicks as a pointer's click does: the same `click` event, the same operation.
// The frame loop's clicks stage calls Update after the pointers' clicks.
#pragma once

#include <functional>

#include "platform/scene/Component.h"

namespace tiles {

class Button;
class GameObject;

class KeyFocus : public ComponentOf<KeyFocus> {
 public:
  Button* submit = nullptr;
  Button* cancel = nullptr;
  bool cancelQuits = false;

  void RemapReferences(const CloneMap& map) override;

  static void SetRoot(GameObject* root);
  // Called when Escape asks the app to quit (the window's quit); none: Escape does nothing.
  static void SetQuit(std::function<void()> quit);
  static void Update();
  // The panel that takes the keys now, or nullptr.
  static KeyFocus* Focused();
  static void Reset();
};

}  // namespace tiles
