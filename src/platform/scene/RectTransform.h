// RectTransform: where an object sits, relative to its parent's rectangle.
//
// Like a UI rect: anchors (min, max) in the parent's rectangle, a pivot in the own
// rectangle, an anchored position of the pivot from the anchor reference point, and a
// size delta (the size when both anchors coincide). Local position is derived from these;
// setting it moves the anchored position. World units are screen pixels, origin at the
// screen centre, y up.
#pragma once

#include "platform/core/Math.h"

namespace tiles {

class GameObject;

class RectTransform {
 public:
  explicit RectTransform(GameObject* owner) : owner_(owner) {}

  GameObject* gameObject() const { return owner_; }

  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{0, 0};
  float localZ = 0;
  Vec3 localScale{1, 1, 1};
  float localRotationZ = 0;  // degrees, counter-clockwise

  // The rectangle's size, after the anchors stretch it over the parent.
  Vec2 Size() const;
  // Sets the size along each axis (keeps the anchors; changes sizeDelta).
  void SetSize(Vec2 size);

  // Position of the pivot in the parent's local space.
  Vec3 LocalPosition() const;
  void SetLocalPosition(Vec3 p);
  void SetLocalPosition(Vec2 p) { SetLocalPosition(Vec3{p.x, p.y, localZ}); }

  Affine2 LocalMatrix() const;
  Affine2 WorldMatrix() const;
  Vec3 WorldPosition() const;
  void SetWorldPosition(Vec3 p);
  Vec2 WorldScale() const { return WorldMatrix().AxisScale(); }

  // The own rectangle in local space: lower-left corner and size (pivot at the origin).
  Vec2 RectMin() const;
  // World space point -> local space of this rectangle.
  Vec2 WorldToLocal(Vec2 world) const { return WorldMatrix().Inverse().Apply(world); }

 private:
  friend class GameObject;
  Vec2 AnchorReference() const;  // anchor point in parent local space, for pivot at it
  GameObject* owner_;
};

}  // namespace tiles
