// SpritePreparation (engine internals): what a loaded tree can show, hidden parts included, at
// the sizes the frame's walk asks for, so its pictures are rasterised before they are drawn.
#pragma once

#include <vector>

#include "platform/render/SpriteTextures.h"

namespace tiles {

class GameObject;
struct Sprite;

namespace render_detail {

// The pictures of the tree under `root` (drawn by the state's world-to-pixels), and `named`
// sprites at the sizes of the images of their shape: the first in tree order, up to several
// screens' worth of pixels.
std::vector<PreparedSprite> SpritesToPrepare(const GameObject& root, const std::vector<const Sprite*>& named);

}  // namespace render_detail
}  // namespace tiles
