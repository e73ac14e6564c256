// ImageDraw (engine internals): an Image drawn as quads: simple (whole, or with its aspect
// kept), filled, sliced in nine, tiled; a background reaching far off the frame is rasterised
// only where it shows.
#pragma once

#include <SDL.h>

#include "platform/core/Math.h"
#include "platform/render/SpriteTextures.h"

namespace tiles {

class Image;
class RectTransform;
struct Sprite;

namespace render_detail {

struct Box {
  float x0, y0, x1, y1;
};

// The box a simple image's sprite fills: the whole box, or with preserveAspect the largest
// box of the sprite's shape that fits, centred.
Box SimpleBox(const Image& img, const Sprite& sp, const Box& b);
// A picture reaching well past the frame (a background made to cover every screen shape) is
// rasterised only where it can show: `part` of its whole-pixel rectangle, drawn at `dst`.
// False for a picture that shows (nearly) whole, turned or mirrored.
bool FramePart(const Affine2& m, const Box& r, SpritePart& part, SDL_FRect& dst);
// Whether a frame part is a background's: about a screen of pixels. A smaller picture cut by
// the frame's edge (a row sliding in at the bottom) is rasterised whole, once, and copied cut:
// a part of it would be rasterised anew on every frame it slides further in.
bool IsBackgroundPart(const SpritePart& part);

void DrawImage(const Image& img, const RectTransform& rt, const Affine2& m, float alpha);

}  // namespace render_detail
}  // namespace tiles
