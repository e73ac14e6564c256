#include "platform/render/SpriteTextures.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <cmath>
#include <sstream>
#include <string>
#include <thread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/core/Assert.h"
#include "platform/core/Log.h"
#include "platform/core/Threads.h"
#include "platform/render/SoftMasks.h"
#include "platform/render/SoftPictures.h"
#include "platform/render/SpriteCache.h"
#include "platform/render/SvgAttributes.h"

namespace tiles {
namespace {

constexpr int kMaxSide = 4096;
constexpr int64_t kBudgetBytes = 192ll << 20;
constexpr int64_t kKeepFrames = 600;
constexpr int kSettleFrames = 3;  // a size asked this many frames running gets its own texture
int opaqueTag = 0;                // texture user data of pictures without see-through pixels

// A sprite at w x h pixels, or the part of that picture a background shows (whole when
// the part is empty).
struct Key {
  const Sprite* sprite;
  int w, h;
  SpritePart part;
  bool operator==(const Key&) const = default;
};
struct KeyHash {
  size_t operator()(const Key& k) const {
    // Mixed in 64 bits whatever the width of size_t (32 on a web page).
    const uint64_t mixed = (uint64_t(k.w) * 0x9e3779b1u) ^ (uint64_t(k.h) << 20) ^ (uint64_t(k.part.x) * 0x85ebca6bu) ^
                           (uint64_t(k.part.y) << 40) ^ (uint64_t(k.part.w) << 12);
    return std::hash<const void*>{}(k.sprite) ^ static_cast<size_t>(mixed ^ (mixed >> 32));
  }
};
struct Entry {
  SDL_Texture* texture = nullptr;
  int64_t bytes = 0;
  int64_t lastUsed = 0;
  bool kept = false;  // made for the loaded screens: stays while unused
};

// Pictures this many pixels or larger are rasterised in bands on several threads.
constexpr int64_t kBandedPixels = 256 * 256;
constexpr int kBandRows = 128;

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
  bool software = false;  // SDL's software renderer: it draws glows from their masks
  std::unordered_map<Key, Entry, KeyHash> cache;
  std::unordered_map<Key, Streak, KeyHash> streaks;
  std::unordered_map<const Sprite*, Shown> shown;
  std::unordered_set<const Sprite*> failed;  // logged once
  // Prepared pictures without a texture yet: promised by a Prepare that does not rasterise
  // ahead, or dropped to keep within the budget. They are made when first drawn.
  std::unordered_set<Key, KeyHash> promised;
  int64_t bytes = 0;
  int64_t frame = 0;
  int64_t rasters = 0;
};

State& S() {
  static State state;
  return state;
}

// The SVG with its root asking for the part `part` (whole when empty) of the picture at
// exactly w x h pixels, stretched over the view box: the part's own view box, so its pixels
// are those of the whole picture.
std::string SizedSvg(const std::vector<unsigned char>& bytes, Vec2 size, int w, int h, SpritePart part) {
  std::string text(bytes.begin(), bytes.end());
  const size_t open = FindSvgRoot(text);
  const size_t close = open == std::string::npos ? open : text.find('>', open);
  if (close == std::string::npos) return text;
  const bool selfClosing = close > open && text[close - 1] == '/';
  std::string tag = text.substr(open + 4, close - open - 4 - (selfClosing ? 1 : 0));
  double box[4] = {0, 0, size.x, size.y};
  if (const std::string v = AttributeValue(tag, "viewBox"); !v.empty()) {
    std::string numbers = v;
    std::replace(numbers.begin(), numbers.end(), ',', ' ');
    std::istringstream in(numbers);
    double read[4];
    if (in >> read[0] >> read[1] >> read[2] >> read[3] && read[2] > 0 && read[3] > 0) std::copy(read, read + 4, box);
  }
  if (part.w <= 0 || part.h <= 0) part = {0, 0, w, h};
  const double kx = box[2] / w, ky = box[3] / h;
  for (const char* name : {"width", "height", "preserveAspectRatio", "viewBox"}) RemoveAttribute(tag, name);
  char root[256];
  std::snprintf(root, sizeof root, "<svg width=\"%d\" height=\"%d\" preserveAspectRatio=\"none\" viewBox=\"%.9g %.9g %.9g %.9g\"",
                part.w, part.h, box[0] + part.x * kx, box[1] + part.y * ky, part.w * kx, part.h * ky);
  text.replace(open, close - open - (selfClosing ? 1 : 0), root + tag);
  return text;
}

// SDL shares one pixel-format object among the surfaces of a format: the first surface to
// need it makes it, the last frees it, under a spin lock of SDL's own (which a ThreadSanitizer
// build cannot see in the uninstrumented library). The rasteriser's two formats (the SVG
// loader's and the frame's) are made once, by the first rasterisation, and kept for the run:
// a thread rasterising a band then reads only a format made before it (through the guard of
// this static), never one another thread is making or freeing.
void KeepRasterFormats() {
  static const bool kept = [] {
    return SDL_AllocFormat(SDL_PIXELFORMAT_RGBA32) && SDL_AllocFormat(SDL_PIXELFORMAT_ARGB8888);
  }();
  (void)kept;
}

// One SVG rasterisation of a part, as a surface in the frame's pixel format (so copies of
// it never convert), or nullptr.
SDL_Surface* RasteriseSvgPart(const std::vector<unsigned char>& bytes, Vec2 size, int w, int h, SpritePart part) {
  KeepRasterFormats();
  const std::string svg = SizedSvg(bytes, size, w, h, part);
  SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
  if (!rw) return nullptr;
  SDL_Surface* raw = IMG_LoadSizedSVG_RW(rw, part.w, part.h);  // leaves the stream open
  SDL_RWclose(rw);
  if (!raw || raw->format->format == SDL_PIXELFORMAT_ARGB8888) return raw;
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(raw);
  return converted;
}

// The threads a picture's bands may share: the cores, or only the main thread.
int Cores() {
  return Threads::Available() ? static_cast<int>(std::max(1u, std::thread::hardware_concurrency())) : 1;
}

// The bands of rows a part (whole when empty) is rasterised in: one when it is small.
std::vector<SpritePart> Bands(int w, int h, SpritePart part) {
  if (part.w <= 0 || part.h <= 0) part = {0, 0, w, h};
  const int hardware = Cores();
  const int bands = int64_t(part.w) * part.h < kBandedPixels ? 1 : std::clamp(part.h / kBandRows, 1, std::min(hardware, 8));
  std::vector<SpritePart> out;
  for (int i = 0; i < bands; ++i) {
    const int y0 = part.y + part.h * i / bands, y1 = part.y + part.h * (i + 1) / bands;
    out.push_back({part.x, y0, part.w, y1 - y0});
  }
  return out;
}

// The bands' pieces joined top to bottom (the rows of a band are the same pixels as in one
// pass), freeing them; nullptr when one is missing.
SDL_Surface* JoinBands(std::vector<SDL_Surface*>& pieces) {
  if (pieces.size() == 1) return std::exchange(pieces[0], nullptr);
  const bool complete = std::all_of(pieces.begin(), pieces.end(), [](SDL_Surface* p) { return p != nullptr; });
  int height = 0;
  for (SDL_Surface* piece : pieces) height += piece ? piece->h : 0;
  SDL_Surface* whole = complete ? SDL_CreateRGBSurfaceWithFormat(0, pieces[0]->w, height, 32, SDL_PIXELFORMAT_ARGB8888) : nullptr;
  int row = 0;
  for (SDL_Surface*& piece : pieces) {
    if (whole) {
      for (int y = 0; y < piece->h; ++y) {
        std::memcpy(static_cast<Uint8*>(whole->pixels) + (row + y) * whole->pitch,
                    static_cast<const Uint8*>(piece->pixels) + y * piece->pitch, size_t(piece->w) * 4);
      }
      row += piece->h;
    }
    if (piece) SDL_FreeSurface(piece);
    piece = nullptr;
  }
  return whole;
}

// A large part rasterised in bands of rows, each on a thread of its own, then joined.
SDL_Surface* RasteriseSvgBanded(const std::vector<unsigned char>& bytes, const Sprite& sprite, int w, int h,
                                SpritePart part) {
  const std::vector<SpritePart> bands = Bands(w, h, part);
  if (bands.size() == 1) return RasteriseSvgPart(bytes, sprite.size, w, h, bands[0]);
  std::vector<SDL_Surface*> pieces(bands.size(), nullptr);
  std::vector<std::thread> workers;
  for (size_t i = 0; i < bands.size(); ++i) {
    workers.emplace_back([&, i] { pieces[i] = RasteriseSvgPart(bytes, sprite.size, w, h, bands[i]); });
  }
  for (auto& t : workers) t.join();
  return JoinBands(pieces);
}

void Drop(std::unordered_map<Key, Entry, KeyHash>::iterator it) {
  if (it->second.kept) S().promised.insert(it->first);  // still prepared: made again when drawn
  S().bytes -= it->second.bytes;
  SoftMasks::Forget(it->second.texture);
  SoftPictures::Forget(it->second.texture);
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
    if (!it->second.kept && s.frame - it->second.lastUsed > kKeepFrames) Drop(it);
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

// Caches a rasterised picture as the key's texture (taking the surface), with its glow mask
// when a worker made it; nullptr, with one line, when it cannot be drawn.
SDL_Texture* Store(const Key& key, SDL_Surface* surface, bool opaque, std::unique_ptr<SoftMask> mask) {
  State& s = S();
  const Sprite& sprite = *key.sprite;
  SDL_Texture* texture = !surface    ? nullptr
                         : s.software ? SoftPictures::MakeTexture(s.renderer, surface)
                                      : SDL_CreateTextureFromSurface(s.renderer, surface);
  ++s.rasters;
  if (!texture) {
    Log::Line("sprite %s cannot be drawn at %dx%d: %s", sprite.file.c_str(), key.w, key.h, SDL_GetError());
    s.failed.insert(&sprite);
    if (surface) SDL_FreeSurface(surface);
    return nullptr;
  }
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  if (opaque) SDL_SetTextureUserData(texture, &opaqueTag);
  if (s.software) SoftMasks::Keep(texture, std::move(mask), SoftPictures::Get(texture));
  const int64_t bytes = int64_t(surface->w) * surface->h * 4;
  SDL_FreeSurface(surface);
  TILES_ASSERT(s.cache.count(key) == 0);  // a picture is made once: a pending one is waited for
  s.cache.emplace(key, Entry{texture, bytes, s.frame});
  s.bytes += bytes;
  EvictOverBudget();
  return texture;
}

SDL_Texture* Store(const Key& key, SDL_Surface* surface) {
  return Store(key, surface, surface && Opaque(surface), S().software ? SoftMasks::Make(surface) : nullptr);
}

SDL_Surface* RasteriseKey(const Key& key) {
  const Sprite& sprite = *key.sprite;
  if (!SpriteCache::IsSvg(sprite)) return SpriteTextures::Rasterise(sprite, key.w, key.h);
  const std::vector<unsigned char>& bytes = SpriteCache::Bytes(sprite);
  return bytes.empty() ? nullptr : RasteriseSvgBanded(bytes, sprite, key.w, key.h, key.part);
}

// ---------------------------------------------------------------- rasterised in the background
//
// Prepared pictures the coming frame does not show are rasterised by worker threads, band by
// band, while frames go on; a frame's end turns the finished ones into textures (on the main
// thread, which owns the renderer). A frame that needs one not finished yet waits for it,
// rasterising its bands not yet started itself, so a frame never depends on how far the
// workers got. Workers see only their job: the SVG text is copied, the cache is not touched.

struct Job {
  Key key;
  std::vector<unsigned char> bytes;
  Vec2 size;
  std::vector<SpritePart> bands;
  std::vector<SDL_Surface*> pieces;
  size_t done = 0;                 // bands finished
  SDL_Surface* whole = nullptr;    // joined by the worker finishing the last band
  bool opaque = false;
  std::unique_ptr<SoftMask> mask;  // a glow's, made by that worker too (a large one takes tens of ms)
  bool kept = true;                // the latest Prepare still wants it
};

struct Band {
  Job* job;
  size_t index;
};

constexpr int kMaxWorkers = 8;
// What a frame's end spends rasterising where there are no worker threads.
constexpr std::chrono::milliseconds kSliceTime{4};
// Textures a frame's end makes from finished jobs, in pixels: about a screen's worth, and in
// time (a loaded screen set's hundred small pictures finishing together took 200 ms of one
// frame), so the copies never make a long frame of their own.
constexpr int64_t kStorePixelsPerFrame = 1080 * 1920;
constexpr std::chrono::milliseconds kStoreTimePerFrame{4};

struct Background {
  std::mutex lock;
  std::condition_variable bandDone;
  std::deque<Band> queue;                  // bands not started, in the order asked
  std::vector<std::unique_ptr<Job>> jobs;  // not yet stored; the main thread's alone
  std::vector<std::thread> workers;
  int live = 0;                            // workers not yet returned
  bool stop = false;
};

Background& B() {
  static Background background;
  return background;
}

// Rasterises one band (the lock not held), then records it; the last band joins the picture.
void RunBand(Band band) {
  Job& job = *band.job;
  SDL_Surface* piece = RasteriseSvgPart(job.bytes, job.size, job.key.w, job.key.h, job.bands[band.index]);
  std::unique_lock<std::mutex> hold(B().lock);
  job.pieces[band.index] = piece;
  if (++job.done < job.bands.size()) {
    B().bandDone.notify_all();
    return;
  }
  hold.unlock();
  SDL_Surface* whole = JoinBands(job.pieces);
  const bool opaque = whole && Opaque(whole);
  std::unique_ptr<SoftMask> mask = SoftMasks::Make(whole);
  hold.lock();
  job.whole = whole;
  job.opaque = opaque;
  job.mask = std::move(mask);
  job.done = job.bands.size() + 1;  // joined
  B().bandDone.notify_all();
}

bool Joined(const Job& job) { return job.done > job.bands.size(); }

void Work() {
  Background& b = B();
  for (;;) {
    std::unique_lock<std::mutex> hold(b.lock);
    if (b.stop || b.queue.empty()) {
      --b.live;
      return;
    }
    const Band band = b.queue.front();
    b.queue.pop_front();
    hold.unlock();
    RunBand(band);
  }
}

// Threads that have all returned are joined, so none outlives its work.
void JoinIdleWorkers() {
  Background& b = B();
  {
    std::lock_guard<std::mutex> hold(b.lock);
    if (b.live > 0) return;
  }
  for (auto& t : b.workers) t.join();
  b.workers.clear();
}

void Enqueue(const Key& key, bool kept) {
  Background& b = B();
  auto job = std::make_unique<Job>();
  job->key = key;
  job->bytes = SpriteCache::Bytes(*key.sprite);
  job->size = key.sprite->size;
  job->bands = Bands(key.w, key.h, key.part);
  job->pieces.assign(job->bands.size(), nullptr);
  job->kept = kept;
  JoinIdleWorkers();
  std::lock_guard<std::mutex> hold(b.lock);
  for (size_t i = 0; i < job->bands.size(); ++i) b.queue.push_back({job.get(), i});
  const int hardware = Cores();
  const int wanted = std::min({kMaxWorkers, hardware, static_cast<int>(b.queue.size())});
  if (Threads::Available()) {
    for (; b.live < wanted; ++b.live) b.workers.emplace_back(Work);
  }
  b.jobs.push_back(std::move(job));
}

Job* Pending(const Key& key) {
  for (const auto& job : B().jobs) {
    if (job->key == key) return job.get();
  }
  return nullptr;
}

// Makes the finished job's texture and forgets the job.
SDL_Texture* StoreJob(Job& job) {
  Background& b = B();
  SDL_Texture* texture = job.whole ? Store(job.key, std::exchange(job.whole, nullptr), job.opaque, std::move(job.mask))
                                   : Store(job.key, nullptr, false, nullptr);
  if (texture && job.kept) S().cache.find(job.key)->second.kept = true;
  std::erase_if(b.jobs, [&job](const std::unique_ptr<Job>& j) { return j.get() == &job; });
  return texture;
}

// Waits for the job, rasterising its bands no worker has started, and stores it.
SDL_Texture* Finish(Job& job) {
  Background& b = B();
  std::unique_lock<std::mutex> hold(b.lock);
  while (!Joined(job)) {
    const auto mine = std::find_if(b.queue.begin(), b.queue.end(), [&job](const Band& band) { return band.job == &job; });
    if (mine == b.queue.end()) {
      b.bandDone.wait(hold);
      continue;
    }
    const Band band = *mine;
    b.queue.erase(mine);
    hold.unlock();
    RunBand(band);
    hold.lock();
  }
  hold.unlock();
  return StoreJob(job);
}

// Without worker threads, a frame's end rasterises queued bands itself for a slice of time,
// so the pictures prepared ahead still come in over frames without one long frame.
void RunSlice() {
  Background& b = B();
  const auto until = std::chrono::steady_clock::now() + kSliceTime;
  while (!b.queue.empty() && std::chrono::steady_clock::now() < until) {
    const Band band = b.queue.front();
    b.queue.pop_front();
    RunBand(band);
  }
}

// A frame's end: textures of finished jobs, about a screen of pixels at most.
void StoreFinished() {
  Background& b = B();
  if (b.jobs.empty()) return;
  if (!Threads::Available()) RunSlice();
  int64_t pixels = 0;
  const auto until = std::chrono::steady_clock::now() + kStoreTimePerFrame;
  for (size_t i = 0; i < b.jobs.size() && pixels < kStorePixelsPerFrame && std::chrono::steady_clock::now() < until;) {
    Job& job = *b.jobs[i];
    bool joined;
    {
      std::lock_guard<std::mutex> hold(b.lock);
      joined = Joined(job);
    }
    if (!joined) {
      ++i;
      continue;
    }
    pixels += job.whole ? int64_t(job.whole->w) * job.whole->h : 0;
    StoreJob(job);  // removes it: the next job moves to i
  }
  if (b.jobs.empty()) JoinIdleWorkers();
}

// Stops the workers and drops every job (the sprites may be about to go).
void DropBackground() {
  Background& b = B();
  {
    std::lock_guard<std::mutex> hold(b.lock);
    b.stop = true;
    b.queue.clear();
  }
  for (auto& t : b.workers) t.join();
  b.workers.clear();
  for (auto& job : b.jobs) {
    for (SDL_Surface* piece : job->pieces) SDL_FreeSurface(piece);
    SDL_FreeSurface(job->whole);
  }
  b.jobs.clear();
  std::lock_guard<std::mutex> hold(b.lock);
  b.stop = false;
}

// Rasterises and caches the sprite at exactly the key's size, or finishes the background
// job making it.
SDL_Texture* Make(const Key& key) {
  if (Job* job = Pending(key)) return Finish(*job);
  return Store(key, RasteriseKey(key));
}

// The picture the loaded screens prepared for this key (made now when it was only promised),
// or nullptr.
SDL_Texture* PreparedAt(const Key key) {  // a copy: the key may be the promised one erased below
  State& s = S();
  if (auto it = s.cache.find(key); it != s.cache.end()) {
    if (!it->second.kept) return nullptr;
    it->second.lastUsed = s.frame;
    return it->second.texture;
  }
  if (Job* job = Pending(key)) return job->kept ? Finish(*job) : nullptr;
  if (!s.promised.erase(key)) return nullptr;
  SDL_Texture* texture = Store(key, RasteriseKey(key));
  if (texture) s.cache.find(key)->second.kept = true;
  return texture;
}

// A prepared picture of the sprite, whole, that stands in for it at about w x h pixels while
// its drawn size keeps changing: the smallest at least that large, else the largest a little
// smaller (a quarter to four thirds of its size, of the same shape; any larger one while it
// is drawn tiny, as in the first frames of a pop from nothing). Only what the loaded screens
// prepared is looked at, so the choice never depends on what earlier frames drew.
SDL_Texture* PreparedStandIn(const Sprite& sprite, float w, float h) {
  constexpr float kLargest = 4.0f, kSmallest = 0.75f, kShape = 0.1f, kTiny = 24.0f;
  const bool tiny = std::fmax(w, h) <= kTiny;
  const Key* best = nullptr;
  float bestRatio = 0;
  const auto consider = [&](const Key& key) {
    if (key.sprite != &sprite || key.part.w > 0) return;
    const float rx = static_cast<float>(key.w) / std::fmax(w, 1.0f), ry = static_cast<float>(key.h) / std::fmax(h, 1.0f);
    const float ratio = std::fmin(rx, ry);
    if (std::fabs(rx / ry - 1) > kShape || ratio < kSmallest || (!tiny && std::fmax(rx, ry) > kLargest)) return;
    const bool better = !best || (ratio >= 1 ? bestRatio < 1 || ratio < bestRatio : bestRatio < 1 && ratio > bestRatio);
    if (better) best = &key, bestRatio = ratio;
  };
  for (const auto& [key, e] : S().cache) {
    if (e.kept) consider(key);
  }
  for (const auto& job : B().jobs) {
    if (job->kept) consider(job->key);
  }
  for (const Key& key : S().promised) consider(key);
  return best ? PreparedAt(*best) : nullptr;
}

}  // namespace

void SpriteTextures::SetRenderer(SDL_Renderer* renderer) {
  // The first renderer takes the pictures prepared before it; another starts afresh.
  if (S().renderer || !renderer) Clear();
  SDL_RendererInfo info{};
  S().renderer = renderer;
  S().software = renderer && SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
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
  if (SpriteCache::IsSvg(sprite)) return RasteriseSvgBanded(bytes, sprite, width, height, {});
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

SDL_Texture* SpriteTextures::Get(const Sprite& sprite, float width, float height, SpritePart part) {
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
    const Key key{&sprite, 0, 0, {}};
    SDL_Texture* t = use(key);
    return t ? t : Make(key);
  }
  // The exact size (drawn 1:1, the sharpest and fastest copy) when the sprite came into view
  // at that size or has held it for a few frames; while it keeps changing, the size's bucket.
  // Only the last few frames decide, so a frame looks the same whatever was drawn long before.
  const auto side = [](float pixels) {
    return static_cast<int>(std::lround(std::fmin(std::fmax(pixels, 1.0f), static_cast<float>(kMaxSide))));
  };
  const Key exact{&sprite, side(width), side(height), part};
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
  const bool settled = streak.frames >= kSettleFrames;
  if (streak.fromAppearance && !settled) {
    // Coming into view (a pop-in's first frames, a popup's pictures): what the loaded screens
    // prepared, that size or one to stand in, until the size has held.
    if (SDL_Texture* t = PreparedAt(exact)) return t;
    if (SDL_Texture* standIn = PreparedStandIn(sprite, width, height)) return standIn;
  }
  if (streak.fromAppearance || settled) {
    SDL_Texture* t = use(exact);
    return t ? t : Make(exact);
  }
  if (SDL_Texture* standIn = PreparedStandIn(sprite, width, height)) return standIn;
  const Key bucket{&sprite, Bucket(width), Bucket(height), {}};
  SDL_Texture* t = use(bucket);
  return t ? t : Make(bucket);
}

void SpriteTextures::Prepare(const std::vector<PreparedSprite>& wanted, bool ahead) {
  State& s = S();
  for (auto& [key, e] : s.cache) e.kept = false;
  for (auto& job : B().jobs) job->kept = false;
  s.promised.clear();
  if (!ahead) {
    for (const PreparedSprite& p : wanted) {
      if (!p.sprite || s.failed.count(p.sprite) || !SpriteCache::IsSvg(*p.sprite)) continue;
      const Key key{p.sprite, std::clamp(p.width, 1, kMaxSide), std::clamp(p.height, 1, kMaxSide), p.part};
      if (auto it = s.cache.find(key); it != s.cache.end()) {
        it->second.kept = true;
      } else if (Job* job = Pending(key)) {
        job->kept = true;
      } else {
        s.promised.insert(key);
      }
    }
    return;
  }
  // What the coming frame shows is asked first and waited for; the rest goes on behind it.
  std::vector<Job*> shownNow;
  for (const bool shown : {true, false}) {
    for (const PreparedSprite& p : wanted) {
      if (p.shown != shown || !p.sprite || s.failed.count(p.sprite) || !SpriteCache::IsSvg(*p.sprite)) continue;
      const auto side = [](int v) { return std::clamp(v, 1, kMaxSide); };
      const Key key{p.sprite, side(p.width), side(p.height), p.part};
      if (auto it = s.cache.find(key); it != s.cache.end()) {
        it->second.kept = true;
        it->second.lastUsed = s.frame;
        continue;
      }
      Job* job = Pending(key);
      if (job) {
        job->kept = true;
      } else {
        Enqueue(key, true);
        job = B().jobs.back().get();
      }
      if (shown && std::find(shownNow.begin(), shownNow.end(), job) == shownNow.end()) shownNow.push_back(job);
    }
  }
  // Before the renderer starts, nothing can be a texture yet: the first frame waits instead.
  if (s.renderer) {
    for (Job* job : shownNow) Finish(*job);
  }
}

void SpriteTextures::FinishPrepared() {
  if (!S().renderer) return;
  while (!B().jobs.empty()) Finish(*B().jobs.front());
  JoinIdleWorkers();
}

int SpriteTextures::preparingCount() { return static_cast<int>(B().jobs.size()); }

bool SpriteTextures::IsOpaque(SDL_Texture* texture) {
  return texture && SDL_GetTextureUserData(texture) == &opaqueTag;
}

void SpriteTextures::EndFrame() {
  State& s = S();
  StoreFinished();
  ++s.frame;
  if (s.frame % 60 == 0) EvictStale();
}

void SpriteTextures::Clear() {
  State& s = S();
  DropBackground();
  for (auto& [key, e] : s.cache) SDL_DestroyTexture(e.texture);
  s.cache.clear();
  SoftMasks::Clear();
  SoftPictures::Clear();
  s.streaks.clear();
  s.shown.clear();
  s.failed.clear();
  s.promised.clear();
  s.bytes = 0;
}

int64_t SpriteTextures::rasterCount() { return S().rasters; }
int SpriteTextures::cachedCount() { return static_cast<int>(S().cache.size()); }
int64_t SpriteTextures::heldBytes() { return S().bytes; }

int64_t SpriteTextures::preparedBytes() {
  int64_t bytes = 0;
  for (const auto& [key, e] : S().cache) bytes += e.kept ? e.bytes : 0;
  return bytes;
}

}  // namespace tiles
