/*
 * Registers the basic interface components that the screens are built from: pictures, texts, panel
 * groups, buttons, key focus and box triggers. They expose data only, with no ops, so bindings
 * point at the game's own managers instead. RegisterAllTypes runs this group first.
 */
#include "app/Registration.h"
#include "platform/input/BoxTrigger.h"
#include "platform/input/Button.h"
#include "platform/input/KeyFocus.h"
#include "platform/scene/Image.h"
#include "platform/input/PanelGroup.h"
#include "platform/scene/Text.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {

void RegisterPlatformTypes() {
  TypeRegistry& registry = TypeRegistry::Get();
  // The layout key is "imageType" although the member is called type. Its words map to ImageType
  // values, so "Filled" gives ImageType::Filled.
  registry.Register<Image>("Image")
      .Field("sprite", &Image::sprite)
      .Field("color", &Image::color)
      .Enum("imageType", &Image::type,
            {{"Simple", ImageType::Simple}, {"Sliced", ImageType::Sliced}, {"Tiled", ImageType::Tiled},
             {"Filled", ImageType::Filled}})
      .Field("fillAmount", &Image::fillAmount)
      .Field("raycastTarget", &Image::raycastTarget)
      .Field("preserveAspect", &Image::preserveAspect);
  // align takes one of three words; "Center" is stored as TextAlign::Center.
  registry.Register<Text>("Text")
      .Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("color", &Text::color)
      .Enum("align", &Text::align, {{"Left", TextAlign::Left}, {"Center", TextAlign::Center}, {"Right", TextAlign::Right}})
      .Field("bold", &Text::bold)
      .Field("richText", &Text::richText)
      .Field("shrinkToFit", &Text::shrinkToFit)
      .Field("raycastTarget", &Text::raycastTarget);
  // These settings belong to the group, apart from the raycastTarget of a single image or text.
  registry.Register<PanelGroup>("PanelGroup")
      .Field("alpha", &PanelGroup::alpha)
      .Field("blocksRaycasts", &PanelGroup::blocksRaycasts)
      .Field("interactable", &PanelGroup::interactable);
  // "onClick" and "target" of a button are its binding, read by the layout loader itself.
  registry.Register<Button>("Button")
      .Field("interactable", &Button::interactable);
  // cancelQuits is a separate field from cancel.
  registry.Register<KeyFocus>("KeyFocus")
      .Field("submit", &KeyFocus::submit)
      .Field("cancel", &KeyFocus::cancel)
      .Field("cancelQuits", &KeyFocus::cancelQuits);
  registry.Register<BoxTrigger>("BoxTrigger")
      .Field("size", &BoxTrigger::size)
      .Field("offset", &BoxTrigger::offset);
}

}  // namespace tiles
