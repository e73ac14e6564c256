// SoftPictures: the pixels of sprite pictures and texts for the software renderer, which copies
// them into the frame itself (FramePixels::Copy, ::Turn, ::FadedCopy): SDL's own modulated,
// scaled or turned copy costs several times as much a pixel, a turned or edge-crossing one
// allocates scratch pictures on every draw, and a background under a fade is copied and faded in
// one pass.
//
// A picture is held once: the kept pixels are the texture's own (SDL's software renderer keeps a
// texture as a surface in memory), read in place, not a copy beside it.
#pragma once

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace tiles {

class SoftPictures {
 public:
  static constexpr int kMaxPixels = 1536 * 2560;  // a tablet's or a cut-out phone's whole screen

  // The texture of `surface` on SDL's software renderer (nullptr, SDL's error set, when it
  // cannot be made). An ARGB8888 picture small enough is kept: its texture is made streaming, the
  // one kind whose pixels SDL shows, and those are what Get returns. The caller still frees
  // `surface`; the texture's colour, alpha and blend modes are SDL's defaults for it.
  static SDL_Texture* MakeTexture(SDL_Renderer* renderer, SDL_Surface* surface);
  // The texture's pixels as a surface (not to be freed), or nullptr: none kept.
  static SDL_Surface* Get(SDL_Texture* texture);
  // Forgets the texture's pixels before it is destroyed.
  static void Forget(SDL_Texture* texture);
  static void Clear();
};

}  // namespace tiles
