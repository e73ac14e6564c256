// UiTablet: the wide-screen scaling rule, on the canvas beside its scaler.
//
// On a screen whose height / width is at most 1.6 (tablets) the scaler matches the height,
// so the whole 1280-unit-tall field fits and wide screens gain room at the sides instead of
// cropping the top and bottom. Taller screens keep the match the screen layout gave.
#pragma once

#include "platform/scene/Component.h"

namespace tiles {

class TypeRegistry;

class UiTablet : public ComponentOf<UiTablet> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  static constexpr float kTabletRatio = 1.6f;

  void Created() override;
  // Whether a screen of that size takes the height match.
  static bool IsWide(int width, int height);
};

}  // namespace tiles
