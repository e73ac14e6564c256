// SoftPictures: the pixels of see-through sprite pictures, kept beside their textures for the
// software renderer, which copies them into the frame itself (FramePixels::Copy and ::Turn):
// SDL's own modulated, scaled or turned copy costs several times as much a pixel, and a turned
// or edge-crossing one allocates scratch pictures on every draw.
#pragma once

struct SDL_Surface;
struct SDL_Texture;

namespace tiles {

class SoftPictures {
 public:
  static constexpr int kMaxPixels = 512 * 512;  // larger pictures are SDL's to copy

  // Keeps the texture's ARGB8888 picture (a reference to `surface`, not a copy of it) when it
  // is small enough.
  static void Keep(SDL_Texture* texture, SDL_Surface* surface);
  static SDL_Surface* Get(SDL_Texture* texture);  // nullptr: none kept
  static void Forget(SDL_Texture* texture);
  static void Clear();
};

}  // namespace tiles
