/*
 * Works out a box's corners and point hits from its object's world matrix on each call, caching
 * nothing, so answers follow the object as it moves.
 */
#include "platform/input/BoxTrigger.h"

#include <cmath>

#include "platform/scene/GameObject.h"
#include "platform/input/Physics2D.h"

namespace tiles {

void BoxTrigger::Created() { Physics2D::Register(this); }

const std::string& BoxTrigger::tag() const {
  // The return is a reference, so the empty fallback must outlive the call.
  static const std::string none;
  return gameObject() ? gameObject()->tag : none;
}

bool BoxTrigger::IsLive() const {
  const GameObject* owner = gameObject();
  return enabled && owner && owner->activeInHierarchy();
}

void BoxTrigger::WorldCorners(Vec2 out[4]) const {
  WorldCorners(transform() ? transform()->WorldMatrix() : Affine2{}, out);
}

void BoxTrigger::WorldCorners(const Affine2& m, Vec2 out[4]) const {
  // The absolute size keeps the corner order when a size is negative: width -100 still gives half
  // 50.
  const Vec2 half{std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f};
  out[0] = m.Apply({offset.x - half.x, offset.y - half.y});
  out[1] = m.Apply({offset.x + half.x, offset.y - half.y});
  out[2] = m.Apply({offset.x + half.x, offset.y + half.y});
  out[3] = m.Apply({offset.x - half.x, offset.y + half.y});
}

bool BoxTrigger::ContainsWorldPoint(Vec2 world) const {
  if (!transform()) return false;
  const Affine2 m = transform()->WorldMatrix();
  if (m.Determinant() == 0) return false;  // squashed flat: covers no area
  // Taking the point into local space lets a turned box be tested with two comparisons; edges
  // count as inside.
  const Vec2 local = m.Inverse().Apply(world) - offset;
  return std::fabs(local.x) <= std::fabs(size.x) * 0.5f && std::fabs(local.y) <= std::fabs(size.y) * 0.5f;
}

}  // namespace tiles
