/*
 * Keeps linearly stretched copies of picture parts, but only for a stretch missed in two frames
 * running. The first Get notes the miss and returns nullptr; EndFrame turns this frame's misses
 * into last frame's, and a Get in the next frame then makes the copy. A size that changes every
 * frame therefore never costs a copy. Copies count against a byte budget, and EndFrame drops those
 * long unused.
 */
#include "platform/render/SoftStretches.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>

namespace tiles {
namespace {

constexpr int64_t kKeepFrames = 60;
constexpr size_t kAskedPerFrame = 64;  // misses remembered a frame: more than a screen draws

struct Key {
  SDL_Texture* texture = nullptr;
  int x = 0, y = 0, w = 0, h = 0;  // the part stretched
  int toW = 0, toH = 0;
  bool operator==(const Key&) const = default;
};
struct KeyHash {
  size_t operator()(const Key& k) const {
    size_t h = std::hash<const void*>{}(k.texture);
    for (int v : {k.x, k.y, k.w, k.h, k.toW, k.toH}) h ^= size_t(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
  }
};

struct FreeSurface {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct Entry {
  std::unique_ptr<SDL_Surface, FreeSurface> surface;
  int64_t lastUsed = 0;
};

// The stretches missed in a frame, in a fixed list: remembering them allocates nothing.
struct Asked {
  std::array<Key, kAskedPerFrame> keys;
  size_t count = 0;
  bool Holds(const Key& key) const { return std::find(keys.begin(), keys.begin() + count, key) != keys.begin() + count; }
  // Once the list is full, further misses go unrecorded, so those stretches get no copy in the
  // next frame.
  void Add(const Key& key) {
    if (count < keys.size() && !Holds(key)) keys[count++] = key;
  }
};

struct State {
  std::unordered_map<Key, Entry, KeyHash> kept;
  Asked thisFrame, lastFrame;
  int64_t bytes = 0;
  int64_t frame = 0;
};

State& S() {
  static State state;
  return state;
}

int64_t BytesOf(const Key& key) { return int64_t(key.toW) * key.toH * 4; }

void Drop(std::unordered_map<Key, Entry, KeyHash>::iterator it) {
  // The size is read from the key before erase destroys it.
  S().bytes -= BytesOf(it->first);
  S().kept.erase(it);
}

SDL_Surface* Make(const Key& key, SDL_Surface* picture, const SDL_Rect& from) {
  State& s = S();
  // Over budget nothing is evicted to make room. The failed key isn't noted as a miss either, so a
  // stretch asked for once a frame is tried again two frames later.
  if (s.bytes + BytesOf(key) > SoftStretches::kBudgetBytes) return nullptr;
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, key.toW, key.toH, 32, picture->format->format);
  SDL_Rect to{0, 0, key.toW, key.toH};
  if (!out || SDL_SoftStretchLinear(picture, &from, out, &to) != 0) {
    if (out) SDL_FreeSurface(out);
    return nullptr;
  }
  s.kept.emplace(key, Entry{std::unique_ptr<SDL_Surface, FreeSurface>(out), s.frame});
  s.bytes += BytesOf(key);
  return out;
}

}  // namespace

// The surface returned stays owned by the cache and is good until its entry is dropped. The
// picture's pixels aren't part of the key, so a kept copy doesn't follow later changes to them.
SDL_Surface* SoftStretches::Get(SDL_Texture* texture, SDL_Surface* picture, const SDL_Rect& from, int w, int h) {
  State& s = S();
  const Key key{texture, from.x, from.y, from.w, from.h, w, h};
  if (auto it = s.kept.find(key); it != s.kept.end()) {
    it->second.lastUsed = s.frame;
    return it->second.surface.get();
  }
  if (s.lastFrame.Holds(key)) return Make(key, picture, from);
  s.thisFrame.Add(key);
  return nullptr;
}

void SoftStretches::Forget(SDL_Texture* texture) {
  State& s = S();
  for (auto it = s.kept.begin(); it != s.kept.end();) {
    auto next = std::next(it);
    if (it->first.texture == texture) Drop(it);
    it = next;
  }
  // A new texture may come at the same address: what was asked of the old one is not its own.
  for (Asked* asked : {&s.thisFrame, &s.lastFrame}) {
    // Closes the gaps within the live part of the list; keys past the new count are leftovers that
    // Holds never looks at.
    const auto end = std::remove_if(asked->keys.begin(), asked->keys.begin() + asked->count,
                                    [texture](const Key& k) { return k.texture == texture; });
    asked->count = static_cast<size_t>(end - asked->keys.begin());
  }
}

void SoftStretches::EndFrame() {
  State& s = S();
  s.lastFrame = s.thisFrame;
  s.thisFrame.count = 0;
  // The sweep runs every 60th frame, so an idle copy lasts 61 to 120 frames: last used in frame 59
  // it goes at 120, last used in frame 60 it stays then (60 is not over the limit) and goes at
  // 180.
  if (++s.frame % 60 != 0) return;
  for (auto it = s.kept.begin(); it != s.kept.end();) {
    auto next = std::next(it);
    if (s.frame - it->second.lastUsed > kKeepFrames) Drop(it);
    it = next;
  }
}

void SoftStretches::Clear() {
  State& s = S();
  s.kept.clear();
  s.thisFrame.count = s.lastFrame.count = 0;
  // Clearing the map bypasses Drop, so the byte count is reset by hand.
  s.bytes = 0;
}

int SoftStretches::keptCount() { return static_cast<int>(S().kept.size()); }
int64_t SoftStretches::heldBytes() { return S().bytes; }

}  // namespace tiles
