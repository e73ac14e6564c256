/*
 * Decides whether a picture is a soft white glow and, if so, builds a mask of its alpha with row
 * spans and a chain of half-size copies. Make works from the surface alone. Keep then repoints the
 * full-size level at the texture's own pixels and stores the mask in one map keyed by texture,
 * where Get finds it. The full-size level owns no alpha, so an entry has to be forgotten before
 * its texture's pixels go away.
 */
#include "platform/render/SoftMasks.h"

#include <SDL.h>

#include <cstdlib>
#include <unordered_map>

namespace tiles {
namespace {

std::unordered_map<SDL_Texture*, SoftMask>& Masks() {
  static std::unordered_map<SDL_Texture*, SoftMask> masks;
  return masks;
}

// One colour channel scaled by alpha, rounded down: 200 at alpha 128 gives 25600 / 255 = 100. At
// alpha 0 it is 0 whatever colour the pixel hides, so Near ignores colour that can't show.
int Premultiplied(Uint32 p, int shift) { return static_cast<int>(((p >> shift) & 255) * (p >> 24) / 255); }

bool Near(Uint32 p, Uint32 q) {
  if (std::abs(static_cast<int>(p >> 24) - static_cast<int>(q >> 24)) > SoftMasks::kSoftStep) return false;
  for (int shift : {0, 8, 16}) {
    if (std::abs(Premultiplied(p, shift) - Premultiplied(q, shift)) > SoftMasks::kSoftStep) return false;
  }
  return true;
}

bool White(Uint32 p) { return (p >> 24) == 0 || (p & 0xffffff) == 0xffffff; }

const Uint32* Row(SDL_Surface* s, int y) {
  return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
}

// The full-size mask reads the alpha bytes of the picture's pixels in place. An ARGB8888 pixel's
// alpha is its top byte: the last of its four in memory on a little-endian machine, the first on
// a big-endian one.
void ReadAlphaOf(SoftMask& m, SDL_Surface* surface) {
  m.alpha = static_cast<const uint8_t*>(surface->pixels) + (SDL_BYTEORDER == SDL_LIL_ENDIAN ? 3 : 0);
  m.texelStep = 4;
  m.rowStep = surface->pitch;
}

// Each row's span of texels that show: a round glow's corners are never visited.
void AddSpans(SoftMask& m) {
  m.spans.assign(static_cast<size_t>(m.height), {});
  for (int y = 0; y < m.height; ++y) {
    int first = 0, end = m.width;
    while (first < end && m.At(first, y) == 0) ++first;
    while (end > first && m.At(end - 1, y) == 0) --end;
    // A row with nothing to show ends as {width, width}, since the first loop runs to the end;
    // that is still an empty span.
    m.spans[y] = {first, end};
  }
}

// The mask at half its size, each texel the mean of the 2 x 2 under it, and so on down.
void AddHalves(SoftMask& m) {
  // Ends the recursion, so no half is under 16 on a side: 100 x 40 gives 50 x 20 and stops there.
  // An odd last row or column is left out of the half.
  if (m.width < 32 || m.height < 32) return;
  m.half = std::make_unique<SoftMask>();
  SoftMask& h = *m.half;
  h.width = m.width / 2;
  h.height = m.height / 2;
  h.own.resize(static_cast<size_t>(h.width) * h.height);
  h.alpha = h.own.data();
  h.rowStep = h.width;
  for (int y = 0; y < h.height; ++y) {
    for (int x = 0; x < h.width; ++x) {
      const int sum = m.At(2 * x, 2 * y) + m.At(2 * x + 1, 2 * y) + m.At(2 * x, 2 * y + 1) + m.At(2 * x + 1, 2 * y + 1);
      h.own[static_cast<size_t>(y) * h.width + x] = static_cast<uint8_t>((sum + 2) / 4);
    }
  }
  AddSpans(h);
  AddHalves(h);
}

}  // namespace

bool SoftMasks::IsSoftWhite(SDL_Surface* surface) {
  if (!surface || surface->format->format != SDL_PIXELFORMAT_ARGB8888) return false;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  bool soft = true;
  for (int y = 0; y < surface->h && soft; ++y) {
    const Uint32* row = Row(surface, y);
    const Uint32* below = y + 1 < surface->h ? Row(surface, y + 1) : nullptr;
    for (int x = 0; x < surface->w && soft; ++x) {
      // Looking only right and down still compares every horizontal and vertical pair, each once.
      soft = White(row[x]) && (x + 1 == surface->w || Near(row[x], row[x + 1])) && (!below || Near(row[x], below[x]));
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return soft;
}

std::unique_ptr<SoftMask> SoftMasks::Make(SDL_Surface* surface) {
  // A surface that needs locking is refused because the mask keeps a pointer into its pixels after
  // this returns.
  if (!surface || SDL_MUSTLOCK(surface) || !IsSoftWhite(surface)) return nullptr;
  auto mask = std::make_unique<SoftMask>();
  SoftMask& m = *mask;
  m.width = surface->w;
  m.height = surface->h;
  ReadAlphaOf(m, surface);
  AddSpans(m);
  AddHalves(m);
  return mask;
}

void SoftMasks::Keep(SDL_Texture* texture, std::unique_ptr<SoftMask> mask, SDL_Surface* pixels) {
  if (!texture || !mask || !pixels || SDL_MUSTLOCK(pixels) || pixels->w != mask->width || pixels->h != mask->height) return;
  ReadAlphaOf(*mask, pixels);
  // Moving the mask leaves its halves where they are on the heap, so their alpha pointers into
  // their own bytes stay good.
  Masks()[texture] = std::move(*mask);
}

const SoftMask* SoftMasks::Get(SDL_Texture* texture) {
  const auto it = Masks().find(texture);
  return it == Masks().end() ? nullptr : &it->second;
}

int64_t SoftMasks::heldBytes() {
  int64_t bytes = 0;
  for (const auto& [texture, mask] : Masks()) {
    for (const SoftMask* m = &mask; m; m = m->half.get()) bytes += static_cast<int64_t>(m->own.size());
  }
  return bytes;
}

void SoftMasks::Forget(SDL_Texture* texture) { Masks().erase(texture); }

void SoftMasks::Clear() { Masks().clear(); }

}  // namespace tiles
