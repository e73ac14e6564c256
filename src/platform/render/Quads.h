// Quads (engine internals): every picture is a textured rectangle. Unturned ones are plain
// copies (the fast path of every SDL renderer, the software one included); turned ones are
// copies with an angle. Into a software frame, fades, glows and see-through copies are drawn by
// the game's own pixel loops (FramePixels), and a full-frame opaque rectangle waits as the
// frame's cover, so what lies under it is never drawn.
#pragma once

#include <SDL.h>

#include <cmath>

#include "platform/core/Math.h"

namespace tiles::render_detail {

// The frame, or the scrolling list's view while one clips.
SDL_Rect View();
// Draws the waiting full-frame rectangle, with the frame unclipped.
void DrawCover();
// A pixel rectangle `dst` turned by `angle` degrees (clockwise on screen) about its centre.
void Copy(SDL_Texture* texture, const SDL_Rect* src, SDL_FRect dst, double angle, int flip, SDL_Color c);

inline bool Unturned(const Affine2& m) { return std::abs(m.b) < 1e-5f && std::abs(m.c) < 1e-5f; }
inline Vec2 Round(Vec2 p) { return {std::round(p.x), std::round(p.y)}; }

// The pixel size a local rectangle is drawn at (whole pixels when unturned, as Quad draws it).
Vec2 PixelSize(const Affine2& m, float x0, float y0, float x1, float y1);
// An axis-aligned local rectangle (x0, y0)-(x1, y1) showing texture columns u0..u1 and
// rows vTop..vBottom (texture rows run top-down), mapped to pixels by `m`. A skewed `m`
// (a turned child of an unevenly scaled parent) is drawn as its nearest turned rectangle.
void Quad(SDL_Texture* texture, const Affine2& m, float x0, float y0, float x1, float y1, float u0, float u1,
          float vTop, float vBottom, SDL_Color c);

}  // namespace tiles::render_detail
