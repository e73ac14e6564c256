// SpriteTextures: sprites rasterised at the pixel size they are drawn at.
//
// An SVG sprite is rasterised stretched to exactly the asked pixel size, so it stays sharp
// at any scale; sizes are rounded up into buckets (eight a doubling) so an animated scale
// reuses a handful of textures instead of rasterising every frame. A PNG sprite has one
// texture at its own size. Textures are owned here; the least recently used are dropped
// when the cache outgrows its budget or stays unused for a while.
#pragma once

#include <cstdint>

#include "platform/Sprite.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace tiles {

class SpriteTextures {
 public:
  static void SetRenderer(SDL_Renderer* renderer);  // drops every texture

  // The bucket a pixel length rounds up to (1..4096).
  static int Bucket(float pixels);

  // The sprite drawn about `width` x `height` pixels; nullptr when it cannot be rasterised
  // (logged once per sprite).
  static SDL_Texture* Get(const Sprite& sprite, float width, float height);

  // A new surface of the sprite at exactly w x h pixels (caller frees), or nullptr.
  static SDL_Surface* Rasterise(const Sprite& sprite, int width, int height);

  static void EndFrame();
  static void Clear();

  static int64_t rasterCount();  // rasterisations since start
  static int cachedCount();
};

}  // namespace tiles
