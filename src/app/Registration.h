// Registration: every component type the screen layout may name, registered once at start-up.
// The engine's types register in platform/EngineTypes; each game class binds its own name,
// fields and operations in its own file (X::Bind), so a new field touches its class and the
// layout only. A new class adds one line here.
#pragma once

namespace tiles {

void RegisterAllTypes();

}  // namespace tiles
