/*
 * Computes sizes, positions and matrices on demand by walking up the parent chain. Nothing is
 * cached, so a change to an ancestor shows in the next query. The setters solve the same formulas
 * backwards for sizeDelta and anchoredPosition.
 */
#include "platform/scene/RectTransform.h"

#include "platform/scene/GameObject.h"

namespace tiles {
namespace {

const RectTransform* ParentRect(const GameObject* owner) {
  return owner && owner->parent() ? &owner->parent()->rect() : nullptr;
}

}  // namespace

Vec2 RectTransform::Size() const {
  const RectTransform* parent = ParentRect(owner_);
  const Vec2 parentSize = parent ? parent->Size() : Vec2{0, 0};
  // Under a parent 200 wide, anchors 0 to 1 with a sizeDelta of -20 give a width of 180. Without a
  // parent the size is sizeDelta alone.
  return parentSize * (anchorMax - anchorMin) + sizeDelta;
}

void RectTransform::SetSize(Vec2 size) {
  const RectTransform* parent = ParentRect(owner_);
  const Vec2 parentSize = parent ? parent->Size() : Vec2{0, 0};
  sizeDelta = size - parentSize * (anchorMax - anchorMin);
}

Vec2 RectTransform::AnchorReference() const {
  const RectTransform* parent = ParentRect(owner_);
  if (!parent) return {0, 0};
  const Vec2 parentSize = parent->Size();
  const Vec2 parentMin = parent->RectMin();
  const Vec2 lo = parentMin + parentSize * anchorMin;
  const Vec2 hi = parentMin + parentSize * anchorMax;
  // The pivot picks the point between the two anchors. In a parent 200 wide with pivot 0.5,
  // anchors 0.25 and 0.75 lie at -50 and 50, so a pivot of 0 gives -50.
  return Lerp(lo, hi, 0) + (hi - lo) * pivot;
}

Vec3 RectTransform::LocalPosition() const {
  const Vec2 p = AnchorReference() + anchoredPosition;
  return {p.x, p.y, localZ};
}

void RectTransform::SetLocalPosition(Vec3 p) {
  anchoredPosition = Vec2{p.x, p.y} - AnchorReference();
  localZ = p.z;
}

Vec2 RectTransform::RectMin() const { return (pivot * -1.0f) * Size(); }

Affine2 RectTransform::LocalMatrix() const {
  const Vec3 p = LocalPosition();
  return Affine2::TRS({p.x, p.y}, localRotationZ, {localScale.x, localScale.y});
}

Affine2 RectTransform::WorldMatrix() const {
  const RectTransform* parent = ParentRect(owner_);
  return parent ? parent->WorldMatrix() * LocalMatrix() : LocalMatrix();
}

Vec3 RectTransform::WorldPosition() const {
  const Vec2 p = WorldMatrix().Apply({0, 0});
  const RectTransform* parent = ParentRect(owner_);
  // Depth is a plain sum of localZ up the chain, untouched by scale or rotation; SetWorldPosition
  // subtracts the parent's sum to match.
  return {p.x, p.y, (parent ? parent->WorldPosition().z : 0) + localZ};
}

void RectTransform::SetWorldPosition(Vec3 p) {
  const RectTransform* parent = ParentRect(owner_);
  if (!parent) {
    SetLocalPosition(p);
    return;
  }
  const Vec2 local = parent->WorldToLocal({p.x, p.y});
  SetLocalPosition(Vec3{local.x, local.y, p.z - parent->WorldPosition().z});
}

}  // namespace tiles
