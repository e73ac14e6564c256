/*
 * Builds the shared state on first use, and converts colours, coordinates and picture parts for
 * drawing.
 */
#include "platform/render/RenderState.h"

#include <algorithm>
#include <cmath>

namespace tiles::render_detail {

State& S() {
  static State state;
  return state;
}

SDL_Color ToSdl(Color c) {
  auto byte = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

// Clamped before the cast, which is undefined beyond int's range; NaN becomes -16777216.
int PixelEdge(float v) {
  constexpr float kFar = 1 << 24;
  return static_cast<int>(std::fmin(std::fmax(v, -kFar), kFar));
}

// Borrows the surface's 4-byte pixels: `r` must lie inside it.
PictureView PicturePixels(SDL_Surface* surface, const SDL_Rect& r) {
  const int pitch = surface->pitch / 4;
  return {static_cast<const uint32_t*>(surface->pixels) + static_cast<int64_t>(r.y) * pitch + r.x, pitch, r.w, r.h};
}

}  // namespace tiles::render_detail
