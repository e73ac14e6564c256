// ScrollList: a vertical list that the player drags, with inertia, clipped to its rectangle.
//
// The object's rectangle is the viewport; `content` (default: the first child) is the tall
// rectangle that moves, pivoted at its top (Started re-pivots it in place): scroll 0 is where
// the layout put it (usually its top on the viewport's top), and the scroll runs to content
// height - viewport height.
// A press inside the viewport that moves beyond `dragThreshold` pixels becomes a drag;
// on release the list coasts, slowing by `decelerationRate` (the speed left after one
// second), and springs back when dragged past either end. The mouse wheel or a touchpad's
// scroll over the viewport pushes the list the same way (`wheelSpeed` a line), and its coast
// stops at either end, never past it. The renderer clips the object's children to the viewport.
//
// With `stackChildren` on (the default), the content's active children are stacked from
// its top edge down, `spacing` apart, after `paddingTop`, and the content's height is fitted
// to them each frame; hiding a row closes its gap (the level list's tabs rely on this).
#pragma once

#include "platform/scene/Component.h"
#include "platform/core/Math.h"

namespace tiles {

class ScrollList : public ComponentOf<ScrollList> {
 public:
  RectTransform* content = nullptr;
  float decelerationRate = 0.135f;
  float elasticity = 0.1f;     // seconds to spring back from past an end
  float dragThreshold = 12;    // screen pixels
  bool clip = true;
  bool stackChildren = true;
  float spacing = 0;       // canvas units between stacked rows
  float paddingTop = 0;
  float paddingBottom = 0;
  float wheelSpeed = 400;  // canvas units a second that one wheel line adds to the coast (some 200 units of travel)

  // Scroll offset in canvas units (0 = top).
  float scroll() const { return scroll_; }
  float maxScroll() const;
  void SetScroll(float offset);  // clamped, stops any coasting
  float velocity() const { return velocity_; }

  // True while a press on this list has turned into a drag (buttons under it should not
  // take the release as a click).
  bool IsDragging() const { return dragging_; }
  // True while any list is being dragged or was in the frame's release.
  static bool AnyDragging();

  void RemapReferences(const CloneMap& map) override;
  void Started() override;
  void Update(float dt) override;

 private:
  bool PointerInside(Vec2 pixel) const;
  void ApplyScroll();
  void StackContent();
  void Drag(Vec2 pixel, float dt);
  void Coast(float dt);
  void Wheel();
  bool PointerState(bool& down, bool& held, Vec2& pixel);
  float ScreenToContentScale() const;  // canvas units per screen pixel along y

  float scroll_ = 0;
  float velocity_ = 0;  // canvas units a second, positive scrolls down the list
  bool pressed_ = false;
  bool dragging_ = false;
  Vec2 pressPixel_;
  float lastPointerY_ = 0;
  float baseY_ = 0;       // the content's anchored y at scroll 0
  int fingerId_ = -1;
  bool releasedThisFrame_ = false;
  bool wheeling_ = false;  // the coast comes from the wheel: it stops at the ends
};

}  // namespace tiles
