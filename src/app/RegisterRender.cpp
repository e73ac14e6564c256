/*
 * Registers the canvas scaler, the scrolling list and the particle effect, with the values a
 * layout may tune on each. The scaler and the list are pure data, while the particle effect also
 * offers ops, so a button binding can start, stop or clear it. Defaults come from the classes,
 * which makes the layout the second place to look when a screen behaves differently from the C++
 * values.
 */
#include "app/Registration.h"
#include "platform/scene/CanvasScaler.h"
#include "platform/scene/ParticleEffect.h"
#include "platform/input/ScrollList.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {

void RegisterRenderTypes() {
  TypeRegistry& registry = TypeRegistry::Get();
  // Both values are independent fields, so a layout can set one without the other.
  registry.Register<CanvasScaler>("CanvasScaler")
      .Field("referenceResolution", &CanvasScaler::referenceResolution)
      .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
  // stackChildren, spacing and the two paddings concern how the rows are laid out; the fields
  // before them concern dragging and clipping.
  registry.Register<ScrollList>("ScrollList")
      .Field("content", &ScrollList::content)
      .Field("decelerationRate", &ScrollList::decelerationRate)
      .Field("elasticity", &ScrollList::elasticity)
      .Field("dragThreshold", &ScrollList::dragThreshold)
      .Field("clip", &ScrollList::clip)
      .Field("stackChildren", &ScrollList::stackChildren)
      .Field("spacing", &ScrollList::spacing)
      .Field("paddingTop", &ScrollList::paddingTop)
      .Field("paddingBottom", &ScrollList::paddingBottom);
  // shape is the one field given as a word: "Box" is stored as EmitterShape::Box. A new emitter
  // shape needs its pair in this table too. shapeScale is a field of its own, so choosing another
  // word leaves the scale as it was.
  registry.Register<ParticleEffect>("ParticleEffect")
      .Field("startColor", &ParticleEffect::startColor)
      .Field("startSize", &ParticleEffect::startSize)
      .Field("startLifetime", &ParticleEffect::startLifetime)
      .Field("shapeScale", &ParticleEffect::shapeScale)
      .Enum("shape", &ParticleEffect::shape,
            {{"Circle", EmitterShape::Circle}, {"Box", EmitterShape::Box}, {"Edge", EmitterShape::Edge}})
      .Field("burstCount", &ParticleEffect::burstCount)
      .Field("rateOverTime", &ParticleEffect::rateOverTime)
      .Field("duration", &ParticleEffect::duration)
      .Field("loop", &ParticleEffect::loop)
      .Field("startSpeed", &ParticleEffect::startSpeed)
      .Field("gravity", &ParticleEffect::gravity)
      .Field("spread", &ParticleEffect::spread)
      .Field("direction", &ParticleEffect::direction)
      .Field("randomness", &ParticleEffect::randomness)
      .Field("endSize", &ParticleEffect::endSize)
      .Field("endAlpha", &ParticleEffect::endAlpha)
      .Field("maxSpin", &ParticleEffect::maxSpin)
      .Field("worldSpace", &ParticleEffect::worldSpace)
      .Field("playOnAwake", &ParticleEffect::playOnAwake)
      .Field("maxParticles", &ParticleEffect::maxParticles)
      .Field("sprite", &ParticleEffect::sprite)
      .Op("Play", &ParticleEffect::Play)
      .Op("Stop", &ParticleEffect::Stop)
      .Op("Clear", &ParticleEffect::Clear);
}

}  // namespace tiles
