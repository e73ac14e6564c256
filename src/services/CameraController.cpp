/*
 * Registers the camera's component by name, with no fields or operations.
 */
#include "services/CameraController.h"

#include "platform/scene/TypeRegistry.h"

namespace tiles {

void CameraController::Bind(TypeRegistry& types) {
  types.Register<CameraController>("CameraController");
}

}  // namespace tiles
