// ScrollList: a vertical list that the player drags, with inertia, clipped to its rectangle.
//
// The object's rectangle is the viewport; `content` (default: the first child) is the tall
// rectangle that moves. Content is laid out from its top edge: at scroll 0 the content's
// top meets the viewport's top, and the scroll runs to content height - viewport height.
// A press inside the viewport that moves beyond `dragThreshold` pixels becomes a drag;
// on release the list coasts, slowing by `decelerationRate` (the speed left after one
// second), and springs back when dragged past either end. The renderer clips the
// object's children to the viewport.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace tiles {

class ScrollList : public ComponentOf<ScrollList> {
 public:
  RectTransform* content = nullptr;
  float decelerationRate = 0.135f;
  float elasticity = 0.1f;     // seconds to spring back from past an end
  float dragThreshold = 12;    // screen pixels
  bool clip = true;

  // Scroll offset in canvas units (0 = top).
  float scroll() const { return scroll_; }
  float maxScroll() const;
  void SetScroll(float offset);  // clamped, stops any coasting
  float velocity() const { return velocity_; }

  // True while a press on this list has turned into a drag (buttons under it should not
  // take the release as a click).
  bool isDragging() const { return dragging_; }
  // True while any list is being dragged or was in the frame's release.
  static bool AnyDragging();

  void RemapReferences(const CloneMap& map) override;
  void Started() override;
  void Update(float dt) override;

 private:
  bool PointerInside(Vec2 pixel) const;
  void ApplyScroll();
  float ScreenToContentScale() const;  // canvas units per screen pixel along y

  float scroll_ = 0;
  float velocity_ = 0;  // canvas units a second, positive scrolls down the list
  bool pressed_ = false;
  bool dragging_ = false;
  Vec2 pressPixel_;
  float lastPointerY_ = 0;
};

}  // namespace tiles
