/*
 * Lists the engine's component types for the screen layout, tying each text name to a C++ member.
 * Field names a value, Enum names a value together with the words allowed for it, and Op names a
 * method that can be called by name. The types are registered one after another into the registry
 * the caller passes in, and nothing is kept here.
 */
#include "platform/EngineTypes.h"

#include "platform/audio/AudioSource.h"
#include "platform/input/BoxTrigger.h"
#include "platform/input/Button.h"
#include "platform/input/KeyFocus.h"
#include "platform/input/PanelGroup.h"
#include "platform/input/ScrollList.h"
#include "platform/scene/CanvasScaler.h"
#include "platform/scene/Image.h"
#include "platform/scene/ParticleEffect.h"
#include "platform/scene/Text.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {

// The strings are what layouts are written against, while the member pointers are checked by the
// compiler. Renaming a member therefore only needs its pointer changed here, but changing a string
// cuts off the layouts that use it.
void RegisterEngineTypes(TypeRegistry& types) {
  // The layout's name for the member type is "imageType", the one field of Image whose two names
  // differ. A new ImageType value needs its word in this table before a layout can name it.
  types.Register<Image>("Image")
      .Field("sprite", &Image::sprite)
      .Field("color", &Image::color)
      .Enum("imageType", &Image::type,
            {{"Simple", ImageType::Simple}, {"Sliced", ImageType::Sliced}, {"Tiled", ImageType::Tiled},
             {"Filled", ImageType::Filled}})
      .Field("fillAmount", &Image::fillAmount)
      .Field("raycastTarget", &Image::raycastTarget)
      .Field("preserveAspect", &Image::preserveAspect);

  // The words for align are matched to TextAlign values here, so the order of the enum itself does
  // not matter to a layout.
  types.Register<Text>("Text")
      .Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("color", &Text::color)
      .Enum("align", &Text::align, {{"Left", TextAlign::Left}, {"Center", TextAlign::Center}, {"Right", TextAlign::Right}})
      .Field("bold", &Text::bold)
      .Field("richText", &Text::richText)
      .Field("shrinkToFit", &Text::shrinkToFit)
      .Field("minFontSize", &Text::minFontSize)
      .Field("raycastTarget", &Text::raycastTarget);

  types.Register<PanelGroup>("PanelGroup")
      .Field("alpha", &PanelGroup::alpha)
      .Field("blocksRaycasts", &PanelGroup::blocksRaycasts)
      .Field("interactable", &PanelGroup::interactable);

  // "onClick" and "target" of a button are its binding, read by the layout loader itself.
  types.Register<Button>("Button")
      .Field("interactable", &Button::interactable);

  // A value set by the layout is only a start: ModeController::LoadMode replaces submit on its own
  // object at every opening.
  types.Register<KeyFocus>("KeyFocus")
      .Field("submit", &KeyFocus::submit)
      .Field("cancel", &KeyFocus::cancel)
      .Field("cancelQuits", &KeyFocus::cancelQuits);

  types.Register<BoxTrigger>("BoxTrigger")
      .Field("size", &BoxTrigger::size)
      .Field("offset", &BoxTrigger::offset);

  types.Register<CanvasScaler>("CanvasScaler")
      .Field("referenceResolution", &CanvasScaler::referenceResolution)
      .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);

  // The content named here is the object whose rows the list shows; LevelManager appends its rows
  // to such a content while the app runs, so they need no entry in the layout.
  types.Register<ScrollList>("ScrollList")
      .Field("content", &ScrollList::content)
      .Field("decelerationRate", &ScrollList::decelerationRate)
      .Field("elasticity", &ScrollList::elasticity)
      .Field("dragThreshold", &ScrollList::dragThreshold)
      .Field("clip", &ScrollList::clip)
      .Field("stackChildren", &ScrollList::stackChildren)
      .Field("spacing", &ScrollList::spacing)
      .Field("paddingTop", &ScrollList::paddingTop)
      .Field("paddingBottom", &ScrollList::paddingBottom);

  // These values are an effect's starting state, and code may write over them: RankShowManager
  // sets startColor for the mode before each burst. Play, Stop and Clear are the same methods that
  // C++ code calls, so a call by name and a direct one behave alike.
  types.Register<ParticleEffect>("ParticleEffect")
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

  // Pause and Stop are registered as separate operations, so a layout must name the one it means.
  types.Register<AudioSource>("AudioSource")
      .Field("clip", &AudioSource::clip)
      .Field("volume", &AudioSource::volume)
      .Field("pitch", &AudioSource::pitch)
      .Field("loop", &AudioSource::loop)
      .Field("mute", &AudioSource::mute)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Op("Play", &AudioSource::Play)
      .Op("Pause", &AudioSource::Pause)
      .Op("Stop", &AudioSource::Stop);
}

}  // namespace tiles
