/*
 * Derives one uniform scale from the screen size and writes the root's whole rect from it, so
 * repeated calls do not accumulate.
 */
#include "platform/scene/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/GameObject.h"
#include "platform/core/Screen.h"

namespace tiles {

float CanvasScaler::ScaleFactor() const {
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
  const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  const float byWidth = std::log2(Screen::width() / referenceResolution.x);
  const float byHeight = std::log2(Screen::height() / referenceResolution.y);
  // Averaging logs gives a geometric mean: factors 2 and 0.5 at match 0.5 give 1, not 1.25.
  return std::exp2(Lerp(byWidth, byHeight, match));
}

void CanvasScaler::Apply() {
  GameObject* root = gameObject();
  if (!root) return;
  const float scale = ScaleFactor();
  RectTransform& rt = root->rect();
  rt.localScale = {scale, scale, 1};
  rt.localRotationZ = 0;
  rt.pivot = {0.5f, 0.5f};
  rt.anchoredPosition = {0, 0};
  rt.SetSize({Screen::width() / scale, Screen::height() / scale});
}

}  // namespace tiles
