// Image: a sprite drawn over the object's rectangle.
#pragma once

#include "platform/scene/Component.h"
#include "platform/core/Math.h"
#include "platform/scene/Sprite.h"

namespace tiles {

enum class ImageType { Simple, Sliced, Tiled, Filled };

class Image : public ComponentOf<Image> {
 public:
  const Sprite* sprite = nullptr;  // nullptr draws a plain rectangle of `color`
  Color color = Color::White();
  ImageType type = ImageType::Simple;
  float fillAmount = 1;        // Filled: the visible part, from the left
  bool raycastTarget = false;  // the touch-target flag: catches clicks
  bool preserveAspect = false;

  void SetAlpha(float a) { color.a = a; }
};

}  // namespace tiles
