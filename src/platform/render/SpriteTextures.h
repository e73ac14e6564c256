// SpriteTextures: sprites rasterised at the pixel size they are drawn at.
//
// An SVG sprite is rasterised stretched to exactly the pixel size it is drawn at, so it
// stays sharp at any scale and copies 1:1. While a drawn size keeps changing (a tween of
// scale), and on the frames it comes into view, the sprite is drawn from a picture the loaded
// screens prepared, scaled (the nearest of its shape from a quarter to four thirds of the
// size), or else from a texture of the size's bucket (eight a doubling, at most 12.5% larger),
// and gets its exact texture once the size holds for a few frames. A PNG sprite has one texture at its own size. Textures without see-through
// pixels are marked opaque, so opaque copies skip blending. Textures are owned here; the least recently used are dropped
// when the cache outgrows its budget or stays unused for a while.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/Renderer.h"
#include "platform/scene/Sprite.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace tiles {

// Pixels of a picture at its full drawn size: the part a background shows (empty: whole).
struct SpritePart {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const SpritePart&) const = default;
};

// A picture the loaded screens may show: the sprite at width x height pixels (or a part);
// `shown` when the coming frame shows it.
struct PreparedSprite {
  const Sprite* sprite = nullptr;
  int width = 0, height = 0;
  SpritePart part;
  bool shown = true;
  bool operator==(const PreparedSprite&) const = default;
};

class SpriteTextures {
 public:
  static void SetRenderer(SDL_Renderer* renderer);  // drops every texture

  // The bucket a pixel length rounds up to (1..4096).
  static int Bucket(float pixels);

  // The sprite drawn about `width` x `height` pixels; nullptr when it cannot be rasterised
  // (logged once per sprite).
  static SDL_Texture* Get(const Sprite& sprite, float width, float height, SpritePart part = {});

  // Rasterises what is not cached yet and keeps these textures while they go unused, until
  // the next Prepare: the screens just loaded draw them at once when they come into view,
  // without a hitch. The shown pictures are ready on return; the others are rasterised by
  // worker threads while frames go on and become textures at frames' ends (a frame that
  // draws one sooner waits for it).
  // With `ahead` off nothing is rasterised: the pictures are only promised, made when a frame
  // first draws one, so a run that draws few frames picks the same pictures as one drawing all.
  static void Prepare(const std::vector<PreparedSprite>& wanted, bool ahead = true);
  // Waits for every picture still rasterised in the background and makes its texture: a
  // play calls it before it starts moving, so none of its frames waits.
  static void FinishPrepared();
  static int preparingCount();  // pictures still rasterised in the background

  // A new surface of the sprite at exactly w x h pixels (caller frees), or nullptr.
  static SDL_Surface* Rasterise(const Sprite& sprite, int width, int height);
  // The same as pixels (tests and tools). False when it cannot be rasterised.
  static bool RasteriseToPixels(const Sprite& sprite, int width, int height, PixelImage& out);

  static bool IsOpaque(SDL_Texture* texture);

  static void EndFrame();
  static void Clear();

  static int64_t rasterCount();  // rasterisations since start
  static int cachedCount();
  static int64_t heldBytes();      // the pictures' pixels
  static int64_t preparedBytes();  // of those, the ones kept for the loaded screens
};

}  // namespace tiles
