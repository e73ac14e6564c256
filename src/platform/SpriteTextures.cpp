/*
 * Serves SDL textures for sprites out of one shared cache, rasterising on a miss and remembering
 * which sprites failed. Get rounds the asked size through Bucket, looks up the key, and on a miss
 * runs Rasterise, turns the surface into a texture and enters it in the cache. A hit stamps its
 * entry with the frame counter that EndFrame advances, and both evictions judge age by that stamp.
 * Without regular EndFrame calls entries never age, so nothing can be evicted. Get returns nullptr
 * until SetRenderer has supplied a renderer.
 */
#include "platform/SpriteTextures.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/Log.h"
#include "platform/SpriteCache.h"

namespace tiles {
namespace {

constexpr int kMaxSide = 4096;
// Three 4096 x 4096 textures, at 64 MiB each, fill this exactly.
constexpr int64_t kBudgetBytes = 192ll << 20;
constexpr int64_t kKeepFrames = 600;

// A sprite is identified by its address, not its content, so it must stay in place while entries
// for it exist.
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

struct State {
  SDL_Renderer* renderer = nullptr;
  std::unordered_map<Key, Entry, KeyHash> cache;
  std::unordered_set<const Sprite*> failed;  // logged once
  int64_t bytes = 0;
  int64_t frame = 0;
  int64_t rasters = 0;
};

State& S() {
  static State state;
  return state;
}

// Removes attribute `name` (with its value) from an element's tag text.
void RemoveAttribute(std::string& tag, const std::string& name) {
  size_t at = 0;
  while ((at = tag.find(name, at)) != std::string::npos) {
    size_t p = at + name.size();
    // Whitespace must come before the name, so removing width from ' width="24" stroke-width="2"'
    // leaves stroke-width alone.
    const bool starts = at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1]));
    while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
    if (starts && p < tag.size() && tag[p] == '=') {
      ++p;
      while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
      if (p < tag.size() && (tag[p] == '"' || tag[p] == '\'')) {
        const size_t end = tag.find(tag[p], p + 1);
        if (end != std::string::npos) {
          // The search resumes at the same offset, because the text after the attribute has moved
          // down to it.
          tag.erase(at, end + 1 - at);
          continue;
        }
      }
    }
    at += name.size();
  }
}

// The SVG with its root asking for exactly w x h pixels, stretched over the view box.
std::string SizedSvg(const std::vector<unsigned char>& bytes, const Sprite& sprite, int w, int h) {
  std::string text(bytes.begin(), bytes.end());
  const size_t open = text.find("<svg");
  const size_t close = open == std::string::npos ? open : text.find('>', open);
  // Without a complete root tag there is nothing to rewrite, so the text goes to the loader
  // unchanged.
  if (close == std::string::npos) return text;
  const bool selfClosing = close > open && text[close - 1] == '/';
  std::string tag = text.substr(open + 4, close - open - 4 - (selfClosing ? 1 : 0));
  const bool hasViewBox = tag.find("viewBox") != std::string::npos;
  for (const char* name : {"width", "height", "preserveAspectRatio"}) RemoveAttribute(tag, name);
  std::string root = "<svg width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
                     "\" preserveAspectRatio=\"none\"";
  // With the old width and height gone, the sprite's own size has to become the view box, or the
  // drawing would not scale: a 24 x 24 sprite asked for at 48 x 48 keeps a 24 x 24 box.
  if (!hasViewBox) {
    root += " viewBox=\"0 0 " + std::to_string(sprite.size.x) + " " + std::to_string(sprite.size.y) + "\"";
  }
  // The replaced range stops before the closing "/>" or ">", so either ending survives.
  text.replace(open, close - open - (selfClosing ? 1 : 0), root + tag);
  return text;
}

// The byte count is reduced before the erase, which invalidates the iterator.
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
    // Everything left was used this frame, so the cache may stay over budget until a later frame.
    if (oldest == s.cache.end()) return;
    Drop(oldest);
  }
}

void EvictStale() {
  State& s = S();
  for (auto it = s.cache.begin(); it != s.cache.end();) {
    // Taken first because Drop erases `it`; erasing leaves an unordered_map's other iterators
    // valid.
    auto next = std::next(it);
    if (s.frame - it->second.lastUsed > kKeepFrames) Drop(it);
    it = next;
  }
}

}  // namespace

void SpriteTextures::SetRenderer(SDL_Renderer* renderer) {
  // Textures belong to the renderer that made them, so they go before it is replaced.
  Clear();
  S().renderer = renderer;
}

int SpriteTextures::Bucket(float pixels) {
  // Written as a negation so that NaN also lands here.
  if (!(pixels > 1)) return 1;
  if (pixels >= kMaxSide) return kMaxSide;
  // The small slack keeps rounding noise from reaching the next bucket: 64.0005 gives 64, not 72.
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
    // The stream reads this string's memory without copying it, so the string must outlive the
    // load.
    const std::string svg = SizedSvg(bytes, sprite, width, height);
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    return rw ? IMG_LoadSizedSVG_RW(rw, width, height) : nullptr;
  }
  // Other images decode at their own size; width and height are ignored.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  return rw ? IMG_Load_RW(rw, 1) : nullptr;
}

SDL_Texture* SpriteTextures::Get(const Sprite& sprite, float width, float height) {
  State& s = S();
  if (!s.renderer) return nullptr;
  const bool svg = SpriteCache::IsSvg(sprite);
  // A PNG has one texture at its own size.
  const Key key{&sprite, svg ? Bucket(width) : 0, svg ? Bucket(height) : 0};
  if (auto it = s.cache.find(key); it != s.cache.end()) {
    it->second.lastUsed = s.frame;
    return it->second.texture;
  }
  // A failure at one size blocks new sizes of that sprite until Clear, though sizes already cached
  // are still found above.
  if (s.failed.count(&sprite)) return nullptr;
  SDL_Surface* surface = Rasterise(sprite, key.w, key.h);
  SDL_Texture* texture = surface ? SDL_CreateTextureFromSurface(s.renderer, surface) : nullptr;
  // Failed attempts count too, and Clear does not reset the total.
  ++s.rasters;
  if (!texture) {
    Log::Line("sprite %s cannot be drawn at %dx%d: %s", sprite.file.c_str(), key.w, key.h, SDL_GetError());
    s.failed.insert(&sprite);
    if (surface) SDL_FreeSurface(surface);
    return nullptr;
  }
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  // Read the dimensions before the surface is freed.
  const int64_t bytes = int64_t(surface->w) * surface->h * 4;
  SDL_FreeSurface(surface);
  s.cache.emplace(key, Entry{texture, bytes, s.frame});
  s.bytes += bytes;
  // The new entry carries the current frame's stamp, so this cannot drop the texture about to be
  // returned.
  EvictOverBudget();
  return texture;
}

void SpriteTextures::EndFrame() {
  State& s = S();
  ++s.frame;
  // Checking on every 60th frame means an unused texture goes 601 to 660 frames after its last
  // use.
  if (s.frame % 60 == 0) EvictStale();
}

void SpriteTextures::Clear() {
  State& s = S();
  for (auto& [key, e] : s.cache) SDL_DestroyTexture(e.texture);
  s.cache.clear();
  s.failed.clear();
  s.bytes = 0;
}

int64_t SpriteTextures::rasterCount() { return S().rasters; }
int SpriteTextures::cachedCount() { return static_cast<int>(S().cache.size()); }

}  // namespace tiles
