#include "services/UiTablet.h"

#include "platform/core/Screen.h"
#include "platform/scene/CanvasScaler.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {

bool UiTablet::IsWide(int width, int height) {
  // Compared as integers scaled by 5: 1600 x 1000 is exactly 1.6 and must count.
  return width > 0 && height * 5 <= width * 8;
}

void UiTablet::Created() {
  if (!IsWide(Screen::width(), Screen::height())) return;
  CanvasScaler* scaler = gameObject()->GetComponent<CanvasScaler>();
  if (!scaler) return;
  scaler->matchWidthOrHeight = 1;
  // Components created after this one lay themselves out from the canvas size.
  scaler->Apply();
}

void UiTablet::Bind(TypeRegistry& types) {
  types.Register<UiTablet>("UiTablet");
}

}  // namespace tiles
