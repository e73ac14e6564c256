#include "platform/render/SoftPictures.h"

#include <SDL.h>

#include <unordered_map>

namespace tiles {
namespace {

std::unordered_map<SDL_Texture*, SDL_Surface*>& Pictures() {
  static std::unordered_map<SDL_Texture*, SDL_Surface*> pictures;
  return pictures;
}

}  // namespace

void SoftPictures::Keep(SDL_Texture* texture, SDL_Surface* surface) {
  if (!texture || !surface || surface->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(surface)) return;
  if (static_cast<long long>(surface->w) * surface->h > kMaxPixels) return;
  Forget(texture);
  ++surface->refcount;  // SDL's own way to share a surface: the caller's free leaves it to us
  Pictures()[texture] = surface;
}

SDL_Surface* SoftPictures::Get(SDL_Texture* texture) {
  const auto it = Pictures().find(texture);
  return it == Pictures().end() ? nullptr : it->second;
}

void SoftPictures::Forget(SDL_Texture* texture) {
  const auto it = Pictures().find(texture);
  if (it == Pictures().end()) return;
  SDL_FreeSurface(it->second);
  Pictures().erase(it);
}

void SoftPictures::Clear() {
  for (auto& [texture, surface] : Pictures()) SDL_FreeSurface(surface);
  Pictures().clear();
}

}  // namespace tiles
