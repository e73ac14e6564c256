// CanvasScaler: fits the canvas of reference size onto the screen.
//
// On the canvas root object. The scale (pixels per canvas unit) blends, in log space,
// between matching the screen's width and its height: matchWidthOrHeight 0 matches the
// width (the default), 1 the height (tablets). The root's scale becomes that factor and
// its size the screen measured in canvas units, centred on the world origin, so a
// 1080 x 2340 screen gets a canvas 720 x 1560 at scale 1.5.
#pragma once

#include "platform/scene/Component.h"
#include "platform/core/Math.h"

namespace tiles {

class CanvasScaler : public ComponentOf<CanvasScaler> {
 public:
  Vec2 referenceResolution{720, 1280};
  float matchWidthOrHeight = 0;  // 0 width .. 1 height

  // Pixels per canvas unit for the current screen.
  float ScaleFactor() const;
  // Sets the root's scale and size for the current screen (each frame, and at once).
  void Apply();

  void Created() override { Apply(); }
  void Update(float) override { Apply(); }
};

}  // namespace tiles
