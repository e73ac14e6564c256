#include "platform/render/SpriteTextures.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/Log.h"
#include "platform/render/SpriteCache.h"
#include "platform/render/SvgAttributes.h"

namespace tiles {
namespace {

constexpr int kMaxSide = 4096;
constexpr int64_t kBudgetBytes = 192ll << 20;
constexpr int64_t kKeepFrames = 600;
constexpr int kSettleFrames = 3;  // a size asked this many frames running gets its own texture
int opaqueTag = 0;                // texture user data of pictures without see-through pixels

struct Key {
  const Sprite* sprite;
  int w, h;
  bool operator==(const Key&) const = default;
};
struct KeyHash {
  size_t operator()(const Key& k) const {
    return std::hash<const void*>{}(k.sprite) ^ (size_t(k.w) * 0x9e3779b1u) ^ (size_t(k.h) << 20);
  }
};
struct Entry {
  SDL_Texture* texture = nullptr;
  int64_t bytes = 0;
  int64_t lastUsed = 0;
};

// How many frames running a sprite has been asked for at one exact size, and whether that
// began on the frame the sprite came into view.
struct Streak {
  int64_t lastFrame = -2;
  int frames = 0;
  bool fromAppearance = false;
};

// Whether a sprite is drawn this frame without having been drawn in the frame before.
struct Shown {
  int64_t lastFrame = -2;
  bool appearing = false;
};

struct State {
  SDL_Renderer* renderer = nullptr;
  std::unordered_map<Key, Entry, KeyHash> cache;
  std::unordered_map<Key, Streak, KeyHash> streaks;
  std::unordered_map<const Sprite*, Shown> shown;
  std::unordered_set<const Sprite*> failed;  // logged once
  int64_t bytes = 0;
  int64_t frame = 0;
  int64_t rasters = 0;
};

State& S() {
  static State state;
  return state;
}

// The SVG with its root asking for exactly w x h pixels, stretched over the view box.
std::string SizedSvg(const std::vector<unsigned char>& bytes, const Sprite& sprite, int w, int h) {
  std::string text(bytes.begin(), bytes.end());
  const size_t open = FindSvgRoot(text);
  const size_t close = open == std::string::npos ? open : text.find('>', open);
  if (close == std::string::npos) return text;
  const bool selfClosing = close > open && text[close - 1] == '/';
  std::string tag = text.substr(open + 4, close - open - 4 - (selfClosing ? 1 : 0));
  const bool hasViewBox = tag.find("viewBox") != std::string::npos;
  for (const char* name : {"width", "height", "preserveAspectRatio"}) RemoveAttribute(tag, name);
  std::string root = "<svg width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
                     "\" preserveAspectRatio=\"none\"";
  if (!hasViewBox) {
    root += " viewBox=\"0 0 " + std::to_string(sprite.size.x) + " " + std::to_string(sprite.size.y) + "\"";
  }
  text.replace(open, close - open - (selfClosing ? 1 : 0), root + tag);
  return text;
}

void Drop(std::unordered_map<Key, Entry, KeyHash>::iterator it) {
  S().bytes -= it->second.bytes;
  SDL_DestroyTexture(it->second.texture);
  S().cache.erase(it);
}

// Drops the least recently used textures (never one used this frame) until within budget.
void EvictOverBudget() {
  State& s = S();
  while (s.bytes > kBudgetBytes) {
    auto oldest = s.cache.end();
    for (auto it = s.cache.begin(); it != s.cache.end(); ++it) {
      if (it->second.lastUsed < s.frame && (oldest == s.cache.end() || it->second.lastUsed < oldest->second.lastUsed)) {
        oldest = it;
      }
    }
    if (oldest == s.cache.end()) return;
    Drop(oldest);
  }
}

void EvictStale() {
  State& s = S();
  for (auto it = s.cache.begin(); it != s.cache.end();) {
    auto next = std::next(it);
    if (s.frame - it->second.lastUsed > kKeepFrames) Drop(it);
    it = next;
  }
  for (auto it = s.streaks.begin(); it != s.streaks.end();) {
    it = s.frame - it->second.lastFrame > 1 ? s.streaks.erase(it) : std::next(it);
  }
  for (auto it = s.shown.begin(); it != s.shown.end();) {
    it = s.frame - it->second.lastFrame > 1 ? s.shown.erase(it) : std::next(it);
  }
}

bool Opaque(SDL_Surface* surface) {
  if (!surface->format->Amask) return true;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  bool opaque = true;
  for (int y = 0; y < surface->h && opaque; ++y) {
    const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
    for (int x = 0; x < surface->w && opaque; ++x) {
      Uint32 px = 0;
      std::memcpy(&px, row + x * 4, 4);
      opaque = (px & surface->format->Amask) == surface->format->Amask;
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return opaque;
}

// Rasterises and caches the sprite at exactly the key's size.
SDL_Texture* Make(const Key& key) {
  State& s = S();
  const Sprite& sprite = *key.sprite;
  SDL_Surface* surface = SpriteTextures::Rasterise(sprite, key.w, key.h);
  SDL_Texture* texture = surface ? SDL_CreateTextureFromSurface(s.renderer, surface) : nullptr;
  ++s.rasters;
  if (!texture) {
    Log::Line("sprite %s cannot be drawn at %dx%d: %s", sprite.file.c_str(), key.w, key.h, SDL_GetError());
    s.failed.insert(&sprite);
    if (surface) SDL_FreeSurface(surface);
    return nullptr;
  }
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  if (Opaque(surface)) SDL_SetTextureUserData(texture, &opaqueTag);
  const int64_t bytes = int64_t(surface->w) * surface->h * 4;
  SDL_FreeSurface(surface);
  s.cache.emplace(key, Entry{texture, bytes, s.frame});
  s.bytes += bytes;
  EvictOverBudget();
  return texture;
}

}  // namespace

void SpriteTextures::SetRenderer(SDL_Renderer* renderer) {
  Clear();
  S().renderer = renderer;
}

int SpriteTextures::Bucket(float pixels) {
  if (!(pixels > 1)) return 1;
  if (pixels >= kMaxSide) return kMaxSide;
  const int v = static_cast<int>(std::ceil(pixels - 1e-3f));
  if (v <= 32) return (v + 3) / 4 * 4;
  // Eight steps a doubling: at most 12.5% larger than asked.
  const int step = 1 << (static_cast<int>(std::floor(std::log2(static_cast<float>(v)))) - 3);
  return std::min(kMaxSide, (v + step - 1) / step * step);
}

SDL_Surface* SpriteTextures::Rasterise(const Sprite& sprite, int width, int height) {
  const std::vector<unsigned char>& bytes = SpriteCache::Bytes(sprite);
  if (bytes.empty()) return nullptr;
  if (SpriteCache::IsSvg(sprite)) {
    const std::string svg = SizedSvg(bytes, sprite, width, height);
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    if (!rw) return nullptr;
    SDL_Surface* surface = IMG_LoadSizedSVG_RW(rw, width, height);  // leaves the stream open
    SDL_RWclose(rw);
    return surface;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  return rw ? IMG_Load_RW(rw, 1) : nullptr;
}

bool SpriteTextures::RasteriseToPixels(const Sprite& sprite, int width, int height, PixelImage& out) {
  SDL_Surface* raw = Rasterise(sprite, width, height);
  SDL_Surface* s = raw ? SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA8888, 0) : nullptr;
  if (raw) SDL_FreeSurface(raw);
  if (!s) return false;
  out.width = s->w;
  out.height = s->h;
  out.pixels.resize(static_cast<size_t>(s->w) * s->h);
  for (int y = 0; y < s->h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
    std::copy(row, row + s->w, out.pixels.begin() + static_cast<ptrdiff_t>(y) * s->w);
  }
  SDL_FreeSurface(s);
  return true;
}

SDL_Texture* SpriteTextures::Get(const Sprite& sprite, float width, float height) {
  State& s = S();
  if (!s.renderer || s.failed.count(&sprite)) return nullptr;
  auto use = [&s](const Key& key) -> SDL_Texture* {
    auto it = s.cache.find(key);
    if (it == s.cache.end()) return nullptr;
    it->second.lastUsed = s.frame;
    return it->second.texture;
  };
  // A PNG has one texture at its own size.
  if (!SpriteCache::IsSvg(sprite)) {
    const Key key{&sprite, 0, 0};
    SDL_Texture* t = use(key);
    return t ? t : Make(key);
  }
  // The exact size (drawn 1:1, the sharpest and fastest copy) when the sprite came into view
  // at that size or has held it for a few frames; while it keeps changing, the size's bucket.
  // Only the last few frames decide, so a frame looks the same whatever was drawn long before.
  const auto side = [](float pixels) {
    return static_cast<int>(std::lround(std::fmin(std::fmax(pixels, 1.0f), static_cast<float>(kMaxSide))));
  };
  const Key exact{&sprite, side(width), side(height)};
  Shown& shown = s.shown[&sprite];
  if (shown.lastFrame != s.frame) {
    shown.appearing = shown.lastFrame < s.frame - 1;
    shown.lastFrame = s.frame;
  }
  Streak& streak = s.streaks[exact];
  if (streak.lastFrame == s.frame - 1) {
    ++streak.frames;
  } else if (streak.lastFrame != s.frame) {
    streak.frames = 1;
    streak.fromAppearance = shown.appearing;
  }
  streak.lastFrame = s.frame;
  if (streak.fromAppearance || streak.frames >= kSettleFrames) {
    SDL_Texture* t = use(exact);
    return t ? t : Make(exact);
  }
  const Key bucket{&sprite, Bucket(width), Bucket(height)};
  SDL_Texture* t = use(bucket);
  return t ? t : Make(bucket);
}

bool SpriteTextures::IsOpaque(SDL_Texture* texture) {
  return texture && SDL_GetTextureUserData(texture) == &opaqueTag;
}

void SpriteTextures::EndFrame() {
  State& s = S();
  ++s.frame;
  if (s.frame % 60 == 0) EvictStale();
}

void SpriteTextures::Clear() {
  State& s = S();
  for (auto& [key, e] : s.cache) SDL_DestroyTexture(e.texture);
  s.cache.clear();
  s.streaks.clear();
  s.shown.clear();
  s.failed.clear();
  s.bytes = 0;
}

int64_t SpriteTextures::rasterCount() { return S().rasters; }
int SpriteTextures::cachedCount() { return static_cast<int>(S().cache.size()); }

}  // namespace tiles
