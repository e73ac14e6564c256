// Physics2D: overlap tracking of the box triggers, exit events and the point query.
//
// Update (the frame loop's triggers stage) finds every pair of live volumes that overlap
// and compares with the pairs of the last update. A pair that no longer overlaps while both
// volumes are still live raises an exit event on both volumes (each volume's onExit with the
// other), in a fixed order (older volume pair first), so runs are reproducible. A pair whose
// volume was hidden, disabled or freed is forgotten without an event.
//
// PointQuery tests the current transforms, not those of the last update. When several
// volumes contain the point the one drawn on top (last in tree order) wins.
//
// No allocation in a steady frame: the volume list and pair lists keep their capacity.
#pragma once

#include "platform/core/Math.h"

namespace tiles {

class BoxTrigger;

class Physics2D {
 public:
  static void Update();
  // The live volume at a world point, or nullptr.
  static BoxTrigger* PointQuery(Vec2 world);

  // BoxTrigger's side: a volume joins when created and leaves when its object is freed.
  static void Register(BoxTrigger* volume);
  static int volumeCount();       // registered volumes still alive
  static int overlapCount();      // overlapping pairs found by the last update
  static void Reset();            // forgets every volume and pair (tests)
};

}  // namespace tiles
