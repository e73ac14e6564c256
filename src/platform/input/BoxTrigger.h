// BoxTrigger: a 2D box volume that follows its object.
//
// The box is `size` wide and high, centred at `offset` from the object's pivot, both in the
// object's local units, so it moves, scales and turns with the object's world transform
// (nodes riding a moving, scaled play field keep their volumes on them). The tag is the
// GameObject's `tag`. When this volume stops overlapping another, `onExit` is called with
// the other volume (see Physics2D). A volume counts while its object is active in the
// hierarchy and the component is enabled; hiding it forgets its overlaps without an event.
//
// The volume registers with Physics2D when created (also as a template copy) and is
// forgotten when its object is freed.
#pragma once

#include <functional>
#include <string>

#include "platform/scene/Component.h"
#include "platform/core/Math.h"

namespace tiles {

class BoxTrigger : public ComponentOf<BoxTrigger> {
 public:
  Vec2 size{100, 100};
  Vec2 offset{0, 0};
  // Copies of a template keep the callback; the game usually sets it in its own Created().
  std::function<void(BoxTrigger& other)> onExit;

  void Created() override;

  const std::string& tag() const;
  // Counts for overlaps and point queries: enabled, on an object active in the hierarchy.
  bool IsLive() const;
  // The box's corners in world units, counter-clockwise from the lower-left; the second
  // form takes the object's world matrix when the caller has it already.
  void WorldCorners(Vec2 out[4]) const;
  void WorldCorners(const Affine2& world, Vec2 out[4]) const;
  bool ContainsWorldPoint(Vec2 world) const;
};

}  // namespace tiles
