// TextRenderer: rendered texts as textures, cached by what they show.
//
// A text is rendered white (the draw tints it) at a pixel size, wrapped at a pixel width
// and aligned line by line; given a number of lines, it keeps that many at most, the last
// cut to the width with an ellipsis ("…") where the text went on. The cache is keyed by content, size, face, wrap width and
// alignment, so a steady frame renders nothing; entries unused for a few seconds of
// frames are dropped. Rich-text tags (<b>, <color=...>, ...) are removed when asked.
// Textures belong to the cache; the pointer is valid until the next EndFrame().
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/scene/Text.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace tiles {

struct TextTexture {
  SDL_Texture* texture = nullptr;
  int width = 0, height = 0;  // pixels
  int lineHeight = 0;
};

class TextRenderer {
 public:
  static void SetRenderer(SDL_Renderer* renderer);  // drops every cached texture

  // nullptr for empty text or when the font is not ready. `maxLines` 0 keeps every line.
  static const TextTexture* Get(std::string_view text, int pixelSize, bool bold, int wrapWidth,
                                TextAlign align, bool richText, int maxLines = 0);

  // Drops entries unused for a while (call once a frame).
  static void EndFrame();
  static void Clear();

  static int64_t renderCount();  // texts rendered since start (tests, benchmarks)
  static int cachedCount();
  static int64_t heldBytes();  // the cached texts' pixels
};

}  // namespace tiles
