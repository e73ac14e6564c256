// EngineTypes: the engine's components as the screen layout names them (images, texts, panel
// groups, buttons, key focus, box triggers, canvas scalers, scroll lists, particle effects,
// audio sources).
#pragma once

namespace tiles {

class TypeRegistry;

void RegisterEngineTypes(TypeRegistry& types);

}  // namespace tiles
