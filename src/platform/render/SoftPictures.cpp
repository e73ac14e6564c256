#include "platform/render/SoftPictures.h"

#include <SDL.h>

#include <memory>
#include <unordered_map>

#include "platform/render/SoftStretches.h"

namespace tiles {
namespace {

struct FreeSurface {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
// A surface over a texture's pixels: freeing it leaves the pixels to the texture.
using Kept = std::unique_ptr<SDL_Surface, FreeSurface>;

std::unordered_map<SDL_Texture*, Kept>& Pictures() {
  static std::unordered_map<SDL_Texture*, Kept> pictures;
  return pictures;
}

bool Keepable(const SDL_Surface* surface) {
  return surface->format->format == SDL_PIXELFORMAT_ARGB8888 && !SDL_MUSTLOCK(surface) &&
         static_cast<long long>(surface->w) * surface->h <= SoftPictures::kMaxPixels;
}

// The picture's rows copied into a streaming texture, and a surface over the texture's own
// pixels (a software texture's lock only says where they are: they stay put while it lives).
SDL_Texture* MakeKept(SDL_Renderer* renderer, SDL_Surface* surface) {
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, surface->w, surface->h);
  void* pixels = nullptr;
  int pitch = 0;
  if (!texture || SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) {
    if (texture) SDL_DestroyTexture(texture);
    return nullptr;
  }
  const size_t row = static_cast<size_t>(surface->w) * 4;
  for (int y = 0; y < surface->h; ++y) {
    SDL_memcpy(static_cast<Uint8*>(pixels) + static_cast<size_t>(y) * pitch,
               static_cast<const Uint8*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch, row);
  }
  SDL_UnlockTexture(texture);
  SDL_Surface* view =
      SDL_CreateRGBSurfaceWithFormatFrom(pixels, surface->w, surface->h, 32, pitch, SDL_PIXELFORMAT_ARGB8888);
  if (!view) {
    SDL_DestroyTexture(texture);
    return nullptr;
  }
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);  // as SDL makes a texture of a picture with alpha
  Pictures()[texture] = Kept(view);
  return texture;
}

}  // namespace

SDL_Texture* SoftPictures::MakeTexture(SDL_Renderer* renderer, SDL_Surface* surface) {
  if (!renderer || !surface) return nullptr;
  if (!Keepable(surface)) return SDL_CreateTextureFromSurface(renderer, surface);
  return MakeKept(renderer, surface);
}

SDL_Surface* SoftPictures::Get(SDL_Texture* texture) {
  const auto it = Pictures().find(texture);
  return it == Pictures().end() ? nullptr : it->second.get();
}

void SoftPictures::Forget(SDL_Texture* texture) {
  Pictures().erase(texture);
  SoftStretches::Forget(texture);
}

void SoftPictures::Clear() {
  Pictures().clear();
  SoftStretches::Clear();
}

}  // namespace tiles
