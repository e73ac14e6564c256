// GlassButton: a glint sweeping across a button, again and again.
//
// The glint image moves from its start x to the mirrored x in 0.5 s, jumps back, and waits
// the button's own pause (chosen once, 1.0 to 3.0 s) before the next sweep.
#pragma once

#include "platform/scene/Component.h"

namespace tiles {

class RectTransform;
class TypeRegistry;

class GlassButton : public ComponentOf<GlassButton> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  RectTransform* Glass = nullptr;  // the glint image inside the button
  float xOld = 0;                  // the glint's local x at start
  float timeRandom = 0;            // the pause between sweeps

  GlassButton() = default;
  GlassButton(const GlassButton& other) = default;
  ~GlassButton() override;
  void RemapReferences(const CloneMap& map) override;
  void Started() override;
  void GlassNow();

 private:
  static constexpr float kSweep = 0.5f;
  void Sweep(float delay);
};

}  // namespace tiles
