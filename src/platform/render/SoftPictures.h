// SoftPictures: the pixels of sprite pictures, kept beside their textures for the software
// renderer, which copies them into the frame itself (FramePixels::Copy, ::Turn, ::FadedCopy):
// SDL's own modulated, scaled or turned copy costs several times as much a pixel, a turned or
// edge-crossing one allocates scratch pictures on every draw, and a background under a fade
// is copied and faded in one pass.
#pragma once

struct SDL_Surface;
struct SDL_Texture;

namespace tiles {

class SoftPictures {
 public:
  static constexpr int kMaxPixels = 1536 * 2560;  // a tablet's or a cut-out phone's whole screen

  // Keeps the texture's ARGB8888 picture (a reference to `surface`, not a copy of it) when it
  // is small enough.
  static void Keep(SDL_Texture* texture, SDL_Surface* surface);
  static SDL_Surface* Get(SDL_Texture* texture);  // nullptr: none kept
  static void Forget(SDL_Texture* texture);
  static void Clear();
};

}  // namespace tiles
