#include "services/GlassButton.h"

#include "platform/anim/Tween.h"
#include "platform/core/Random.h"
#include "platform/scene/RectTransform.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {

GlassButton::~GlassButton() {
  if (Glass) TweenEngine::KillTarget(Glass);
}

void GlassButton::RemapReferences(const CloneMap& map) { map.Remap(Glass); }

void GlassButton::Started() {
  // Between 1.0 and 3.0 s, kept for the whole run: every button sweeps at its own beat.
  timeRandom = Random::Float(10, 30) / 10;
  if (!Glass) return;
  xOld = Glass->LocalPosition().x;
  GlassNow();
}

void GlassButton::GlassNow() { Sweep(0); }

// The pause before a sweep is the sweep's own delay, so a button re-arms without a timer.
void GlassButton::Sweep(float delay) {
  tween::LocalMoveX(Glass, -xOld, kSweep).SetDelay(delay).SetEase(Ease::Linear).OnComplete([this] {
    Vec3 p = Glass->LocalPosition();
    p.x = xOld;
    Glass->SetLocalPosition(p);
    Sweep(timeRandom);
  });
}

void GlassButton::Bind(TypeRegistry& types) {
  types.Register<GlassButton>("GlassButton").Field("Glass", &GlassButton::Glass);
}

}  // namespace tiles
