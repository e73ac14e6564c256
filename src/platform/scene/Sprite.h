// Sprite: a picture the game draws, as the layout names it.
//
// Sprites are SVG (or PNG) files in the data dir's sprites/ folder. The slice borders
// (for sliced and tiled drawing) are the sprite's own metadata, in the sprite's units,
// so an image that changes its sprite at run time takes the new sprite's borders with it.
// Sprites are owned by the SpriteCache for the whole run; images keep plain pointers.
#pragma once

#include <string>

#include "platform/core/Math.h"

namespace tiles {

struct SpriteBorder {
  float left = 0, bottom = 0, right = 0, top = 0;
};

struct Sprite {
  std::string name;   // e.g. "tile_normal"
  std::string file;   // full path of the source file
  Vec2 size{100, 100};  // natural size in canvas units (the SVG's view box)
  SpriteBorder border;
};

}  // namespace tiles
