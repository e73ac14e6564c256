// Registration: every component type the screen layout may name, registered once at start-up.
#pragma once

namespace tiles {

void RegisterAllTypes();

// One per area, each in its own file.
void RegisterPlatformTypes();  // images, texts, panel groups, buttons, triggers
void RegisterRenderTypes();    // particle effects, scrolling lists
void RegisterAudioTypes();     // audio sources, music and sound effects managers
void RegisterContentTypes();   // data and loading managers
void RegisterGameplayTypes();  // play field, nodes, scoring
void RegisterServicesTypes();  // settings panel, rate popup, app services
void RegisterMenuTypes();      // level list, mode popup, rank reveal
void RegisterEndOfPlayTypes(); // continue offer, end screen, stars, gift box, gold flight

}  // namespace tiles
