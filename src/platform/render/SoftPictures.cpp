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
using Kept = std::unique_ptr<SDL_Surface, FreeSurface>;

// A run that ends without clearing them still frees them.
std::unordered_map<SDL_Texture*, Kept>& Pictures() {
  static std::unordered_map<SDL_Texture*, Kept> pictures;
  return pictures;
}

}  // namespace

void SoftPictures::Keep(SDL_Texture* texture, SDL_Surface* surface) {
  if (!texture || !surface || surface->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(surface)) return;
  if (static_cast<long long>(surface->w) * surface->h > kMaxPixels) return;
  Forget(texture);
  ++surface->refcount;  // SDL's own way to share a surface: the caller's free leaves it to us
  Pictures()[texture] = Kept(surface);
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
