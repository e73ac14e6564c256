// CameraController: the main camera's component. The camera never moves in this game, so
// it holds no state and does nothing; it marks the camera object of the screen layout.
#pragma once

#include "platform/scene/Component.h"

namespace tiles {

class TypeRegistry;

class CameraController : public ComponentOf<CameraController> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);
};

}  // namespace tiles
