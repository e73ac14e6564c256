// UiInput: clicks on the screen's buttons (the frame loop's clicks stage).
//
// Each pointer (the primary mouse button, and every touch) that goes down is hit-tested
// against the tree under the root: the topmost object that catches it (last in tree order)
// wins. Catching objects are buttons and images or texts whose raycastTarget is on (a
// full-screen one swallows every touch). A panel group whose blocksRaycasts is off makes its
// whole subtree ignore pointers, which fall through to what lies below; a group that is not
// interactable leaves its buttons catching but unusable. The button pressed is the first
// button on the hit object or its ancestors. When the same pointer is released over the
// same button, and the button is still usable (interactable, active, in interactable
// groups), its bound operation is called and a `click` event {path} is written.
// A pointer that drags further than kDragPixels from where it went down clicks nothing
// (the scrolling list takes it).
#pragma once

#include "platform/core/Math.h"

namespace tiles {

class Button;
class GameObject;

class UiInput {
 public:
  static constexpr float kDragPixels = 24;

  static void SetRoot(GameObject* root);
  static void Update();

  // The topmost object catching a pointer at a world point, or nullptr.
  static GameObject* HitTest(Vec2 world);
  // The button a pointer at that world point would press (usable or not), or nullptr.
  static Button* ButtonAt(Vec2 world);
  // Usable now: interactable, active in the hierarchy, in interactable groups.
  static bool IsUsable(const Button& button);

  static void Reset();  // forgets root and pressed pointers (tests)
};

}  // namespace tiles
