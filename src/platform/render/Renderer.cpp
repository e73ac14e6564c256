// Renderer: contents
//   state | quads | images | texts | particles | tree walk | frame and targets
#include "platform/render/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/core/Log.h"
#include "platform/input/PanelGroup.h"
#include "platform/scene/ParticleEffect.h"
#include "platform/core/Screen.h"
#include "platform/render/FramePixels.h"
#include "platform/render/SoftMasks.h"
#include "platform/render/SoftPictures.h"
#include "platform/input/ScrollList.h"
#include "platform/render/SpriteTextures.h"
#include "platform/scene/Text.h"
#include "platform/render/TextRenderer.h"
#include "platform/render/Window.h"

namespace tiles {
namespace {

// ---------------------------------------------------------------- state

struct State {
  SDL_Renderer* renderer = nullptr;
  SDL_Surface* surface = nullptr;  // the software frame: headless, or a window's without a GPU
  SDL_Window* window = nullptr;
  SDL_Texture* target = nullptr;     // a GPU window's frame
  SDL_Renderer* presenter = nullptr;  // a software window's own renderer, showing `shown`
  SDL_Texture* shown = nullptr;       // the software frame uploaded for the window
  SDL_Texture* dot = nullptr;      // default particle
  SDL_Texture* white = nullptr;    // plain rectangles that turn
  SDL_Surface* scratch = nullptr;  // a picture scaled for FramePixels, kept from frame to frame
  bool framePixels = true;         // fades and glows drawn into a software frame by FramePixels
  int width = 0, height = 0;
  Color clear = Color::Black();
  bool prepare = true;  // rasterise what a loaded screen set can show ahead of its showing (else promise it)
  bool windowExpected = false;  // pictures are prepared before the renderer starts
  Affine2 worldToPixels;  // world units -> renderer pixels (y down)
  std::vector<SDL_Rect> clips;
  const GameObject* stackedRows = nullptr;  // the content of the clipping list being drawn
  RenderStats stats, frameStats;
  // The last full-frame opaque rectangle waits to be drawn: whatever comes before it in the
  // frame (the clear, another full-frame picture) never shows, and a full-frame fade drawn
  // straight over it is folded into its colour.
  struct Cover {
    enum class Kind { None, Clear, Fill, Copy } kind = Kind::None;
    SDL_Texture* texture = nullptr;
    SDL_Rect src{};
    SDL_FRect dst{};
    int flip = 0;
    SDL_Color c{};
    SDL_Color fade{};    // a plain fade laid on the picture as it is copied
    bool faded = false;
  } cover;
  int64_t frame = 0;
  // The font size each text was last drawn at, and for how many frames running.
  struct TextStreak {
    float px = 0;
    int64_t frame = 0;
    int frames = 0;
    bool fromAppearance = false;  // the streak began on the frame the text came into view
  };
  std::unordered_map<const Text*, TextStreak> textStreaks;

  // A run that ends without Shutdown still frees its frame; the renderer takes every
  // texture made on it along.
  ~State() {
    if (renderer) SDL_DestroyRenderer(renderer);
    if (presenter) SDL_DestroyRenderer(presenter);
    if (surface) SDL_FreeSurface(surface);
    if (scratch) SDL_FreeSurface(scratch);
  }
};

State& S() {
  static State state;
  return state;
}

SDL_Color ToSdl(Color c) {
  auto byte = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

constexpr float kMaxPictureSide = 4096;  // the largest texture side a sprite is rasterised at

// A pixel coordinate as an int: far off the frame it only needs to stay off it.
int PixelEdge(float v) {
  constexpr float kFar = 1 << 24;
  return static_cast<int>(std::fmin(std::fmax(v, -kFar), kFar));
}

// A part of a kept picture, as FramePixels reads it.
PictureView PicturePixels(SDL_Surface* surface, const SDL_Rect& r) {
  const int pitch = surface->pitch / 4;
  return {static_cast<const uint32_t*>(surface->pixels) + static_cast<int64_t>(r.y) * pitch + r.x, pitch, r.w, r.h};
}

// ---------------------------------------------------------------- quads
//
// Every picture is a textured rectangle. Unturned ones are plain copies (the fast path of
// every SDL renderer, the software one included); turned ones are copies with an angle.

// The texels of a uv span, rounded inwards so a stretched part never shows its neighbour.
SDL_Rect SourceRect(SDL_Texture* t, float u0, float u1, float vTop, float vBottom) {
  int tw = 1, th = 1;
  SDL_QueryTexture(t, nullptr, nullptr, &tw, &th);
  const auto at = [](float v, int size) { return std::fmin(std::fmax(v, 0.0f), 1.0f) * static_cast<float>(size); };
  const int x0 = std::min(static_cast<int>(std::ceil(at(u0, tw) - 0.01f)), tw - 1);
  const int x1 = static_cast<int>(std::floor(at(u1, tw) + 0.01f));
  const int y0 = std::min(static_cast<int>(std::ceil(at(vTop, th) - 0.01f)), th - 1);
  const int y1 = static_cast<int>(std::floor(at(vBottom, th) + 0.01f));
  return {x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
}

// The frame, or the scrolling list's view while one clips.
SDL_Rect View() {
  const State& s = S();
  return s.clips.empty() ? SDL_Rect{0, 0, s.width, s.height} : s.clips.back();
}

// Whether any of a rectangle (turned about its centre) can show in the frame or the clip.
bool Visible(const SDL_FRect& dst, double angle) {
  float x0 = dst.x, y0 = dst.y, x1 = dst.x + dst.w, y1 = dst.y + dst.h;
  if (angle != 0) {
    const float r = 0.5f * std::hypot(dst.w, dst.h), cx = dst.x + dst.w / 2, cy = dst.y + dst.h / 2;
    x0 = cx - r, y0 = cy - r, x1 = cx + r, y1 = cy + r;
  }
  const SDL_Rect view = View();
  return x1 > view.x && y1 > view.y && x0 < view.x + view.w && y0 < view.y + view.h;
}

// Cuts a copy down to the part of it that can show (the view and a pixel around it), in
// the rectangle's own turned frame, with the texels that part shows: a picture reaching
// far off the screen is never scaled, nor its pixels counted, beyond what is seen.
// `src` is the whole texture when null; false when nothing of it shows.
bool ClipToView(SDL_Texture* texture, const SDL_Rect* src, SDL_Rect& clippedSrc, SDL_FRect& dst, double angle,
                int flip) {
  const SDL_Rect view = View();
  const double w = dst.w, h = dst.h, cx = dst.x + w / 2, cy = dst.y + h / 2;
  const double turn = angle * kDegToRad, cs = std::cos(turn), sn = std::sin(turn);
  // The view's corners in the rectangle's frame: x right, y down, from its top-left corner.
  double lx0 = w, ly0 = h, lx1 = 0, ly1 = 0;
  for (int corner = 0; corner < 4; ++corner) {
    const double px = view.x - 1.0 + (corner & 1 ? view.w + 2.0 : 0) - cx;
    const double py = view.y - 1.0 + (corner & 2 ? view.h + 2.0 : 0) - cy;
    const double lx = cs * px + sn * py + w / 2, ly = -sn * px + cs * py + h / 2;
    lx0 = std::min(lx0, lx), ly0 = std::min(ly0, ly), lx1 = std::max(lx1, lx), ly1 = std::max(ly1, ly);
  }
  lx0 = std::max(lx0, 0.0), ly0 = std::max(ly0, 0.0), lx1 = std::min(lx1, w), ly1 = std::min(ly1, h);
  if (lx1 <= lx0 || ly1 <= ly0) return false;
  if (lx0 == 0 && ly0 == 0 && lx1 == w && ly1 == h) return true;  // all of it may show
  if (angle == 0) {
    // Whole pixels stay whole, so a picture drawn 1:1 keeps copying 1:1.
    lx0 = std::floor(lx0), ly0 = std::floor(ly0), lx1 = std::ceil(lx1), ly1 = std::ceil(ly1);
  }
  SDL_Rect whole{0, 0, 1, 1};
  if (src) {
    whole = *src;
  } else if (texture) {
    SDL_QueryTexture(texture, nullptr, nullptr, &whole.w, &whole.h);
  }
  // A mirrored copy shows the texture's far end at the rectangle's near edge.
  double fx0 = lx0 / w, fx1 = lx1 / w, fy0 = ly0 / h, fy1 = ly1 / h;
  if (flip & SDL_FLIP_HORIZONTAL) fx0 = 1 - lx1 / w, fx1 = 1 - lx0 / w;
  if (flip & SDL_FLIP_VERTICAL) fy0 = 1 - ly1 / h, fy1 = 1 - ly0 / h;
  const int sx0 = whole.x + static_cast<int>(std::floor(fx0 * whole.w + 1e-3));
  const int sy0 = whole.y + static_cast<int>(std::floor(fy0 * whole.h + 1e-3));
  const int sx1 = whole.x + static_cast<int>(std::ceil(fx1 * whole.w - 1e-3));
  const int sy1 = whole.y + static_cast<int>(std::ceil(fy1 * whole.h - 1e-3));
  clippedSrc = {sx0, sy0, std::max(1, sx1 - sx0), std::max(1, sy1 - sy0)};
  // The cut part keeps its place: its centre, turned back onto the screen.
  const double mx = (lx0 + lx1) / 2 - w / 2, my = (ly0 + ly1) / 2 - h / 2;
  const double ncx = cx + cs * mx - sn * my, ncy = cy + sn * mx + cs * my;
  const double nw = lx1 - lx0, nh = ly1 - ly0;
  dst = {static_cast<float>(ncx - nw / 2), static_cast<float>(ncy - nh / 2), static_cast<float>(nw),
         static_cast<float>(nh)};
  return true;
}

void Draw(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst, double angle, int flip, SDL_Color c) {
  State& s = S();
  if (!texture && angle == 0) {
    SDL_SetRenderDrawBlendMode(s.renderer, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(s.renderer, c.r, c.g, c.b, c.a);
    SDL_RenderFillRectF(s.renderer, &dst);
    return;
  }
  if (!texture) {
    texture = s.white;
    src = nullptr;
  }
  SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(texture, c.a);
  const bool opaque = c.a == 255 && SpriteTextures::IsOpaque(texture);
  SDL_SetTextureBlendMode(texture, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  if (angle == 0 && flip == SDL_FLIP_NONE) {
    SDL_RenderCopyF(s.renderer, texture, src, &dst);
  } else {
    SDL_RenderCopyExF(s.renderer, texture, src, &dst, angle, nullptr, static_cast<SDL_RendererFlip>(flip));
  }
}

// Draws the waiting full-frame rectangle, with the frame unclipped.
void DrawCover() {
  State& s = S();
  State::Cover& k = s.cover;
  if (k.kind == State::Cover::Kind::Clear) {
    SDL_SetRenderDrawColor(s.renderer, k.c.r, k.c.g, k.c.b, k.c.a);
    SDL_RenderClear(s.renderer);
  } else if (k.faded) {
    SDL_RenderFlush(s.renderer);
    const FrameView frame{static_cast<uint32_t*>(s.surface->pixels), s.surface->pitch / 4, {0, 0, s.width, s.height}};
    FramePixels::FadedCopy(frame, static_cast<int>(k.dst.x), static_cast<int>(k.dst.y),
                           PicturePixels(SoftPictures::Get(k.texture), k.src), {k.fade.r, k.fade.g, k.fade.b, k.fade.a});
  } else if (k.kind != State::Cover::Kind::None) {
    Draw(k.texture, k.kind == State::Cover::Kind::Copy ? &k.src : nullptr, k.dst, 0, k.flip, k.c);
  }
  k.kind = State::Cover::Kind::None;
  k.faded = false;
}

// Whether an unturned, unclipped rectangle covers the whole frame.
bool CoversFrame(const SDL_FRect& dst) {
  const State& s = S();
  return s.clips.empty() && dst.x <= 0 && dst.y <= 0 && dst.x + dst.w >= static_cast<float>(s.width) &&
         dst.y + dst.h >= static_cast<float>(s.height);
}

// Whether the cover is a plain 1:1 copy of a picture the software frame holds the pixels of.
bool CopiedWhole(const State::Cover& k) {
  const State& s = S();
  const SDL_Surface* picture = s.surface && s.framePixels ? SoftPictures::Get(k.texture) : nullptr;
  return picture && k.kind == State::Cover::Kind::Copy && k.flip == SDL_FLIP_NONE &&
         (k.c.r & k.c.g & k.c.b & k.c.a) == 255 && k.src.x >= 0 && k.src.y >= 0 &&
         k.src.x + k.src.w <= picture->w && k.src.y + k.src.h <= picture->h &&
         k.src.w == static_cast<int>(k.dst.w) && k.src.h == static_cast<int>(k.dst.h);
}

// A plain full-frame fade folded into the cover under it, when the result is the same: over a
// picture the software frame holds, laid on as the picture is copied (FramePixels::FadedCopy,
// one pass over the frame instead of two); over a plain colour, blended here as the renderer
// blends it; over another picture, when the fade is black, a darker copy of the picture. False
// when the fade is to be drawn.
bool Folded(SDL_Texture* texture, const SDL_FRect& dst, SDL_Color c) {
  State::Cover& k = S().cover;
  using Kind = State::Cover::Kind;
  if (texture || k.kind == Kind::None || !CoversFrame(dst)) return false;
  if (!k.faded && CopiedWhole(k)) {
    k.fade = c;
    k.faded = true;
    return true;
  }
  const bool black = c.r == 0 && c.g == 0 && c.b == 0;
  if (k.kind == Kind::Copy && (!black || k.faded)) return false;
  const auto fade = [a = c.a](Uint8 under, Uint8 over) {
    return static_cast<Uint8>((255 - a) * under / 255 + over * a / 255);
  };
  k.c = {fade(k.c.r, c.r), fade(k.c.g, c.g), fade(k.c.b, c.b), k.c.a};
  return true;
}

// An opaque full-frame rectangle becomes the frame's cover, in place of what was under it.
bool TakesCover(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst, int flip, SDL_Color c) {
  State::Cover& k = S().cover;
  using Kind = State::Cover::Kind;
  if (c.a != 255 || (texture && !SpriteTextures::IsOpaque(texture)) || !CoversFrame(dst)) return false;
  k = {texture ? Kind::Copy : Kind::Fill, texture, {}, dst, flip, c};
  if (texture && src) {
    k.src = *src;
  } else if (texture) {
    SDL_QueryTexture(texture, nullptr, nullptr, &k.src.w, &k.src.h);
  }
  return true;
}

// The headless frame's pixels where they may be drawn on, once SDL has drawn all it was asked.
bool Frame(FrameView& out) {
  State& s = S();
  if (!s.surface || !s.framePixels) return false;
  SDL_RenderFlush(s.renderer);
  // A scrolling list's view may reach past the frame.
  const SDL_Rect view = View(), whole{0, 0, s.surface->w, s.surface->h};
  SDL_Rect seen{0, 0, 0, 0};
  if (!SDL_IntersectRect(&view, &whole, &seen)) seen = {0, 0, 0, 0};
  out = {static_cast<uint32_t*>(s.surface->pixels), s.surface->pitch / 4, {seen.x, seen.y, seen.w, seen.h}};
  return true;
}

// An unturned plain rectangle at partial alpha, or a glow, drawn into the software frame by
// FramePixels at whole pixels as SDL would place it. False when it is SDL's to draw.
bool DrawnIntoFrame(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst, int flip, SDL_Color c) {
  if (flip != SDL_FLIP_NONE || (!texture && c.a == 255)) return false;
  const SoftMask* mask = texture ? SoftMasks::Get(texture) : nullptr;
  if (texture && !mask) return false;
  const PixelRect at{PixelEdge(dst.x), PixelEdge(dst.y), PixelEdge(dst.w), PixelEdge(dst.h)};
  PixelRect texels;
  if (mask) {
    texels = src ? PixelRect{src->x, src->y, src->w, src->h} : PixelRect{0, 0, mask->width, mask->height};
    // Shrunk further, the nearest texels would stray from a linear scaling's: a smaller
    // mask's, each the mean of the texels under it, instead.
    const auto shrunk = [&] { return texels.w > 2 * at.w || texels.h > 2 * at.h; };
    for (; shrunk() && mask->half; mask = mask->half.get()) {
      texels = {texels.x / 2, texels.y / 2, std::max(1, texels.w / 2), std::max(1, texels.h / 2)};
    }
    if (shrunk()) return false;
  }
  FrameView frame;
  if (!Frame(frame)) return false;
  DrawCover();
  if (!texture) {
    FramePixels::Fade(frame, {at.x, at.y, std::max(at.w, 1), std::max(at.h, 1)}, {c.r, c.g, c.b, c.a});
  } else if (at.w > 0 && at.h > 0) {
    FramePixels::Glow(frame, at, *mask, texels, {c.r, c.g, c.b, c.a});
  }
  return true;
}

// Room for a w x h picture, grown as needed and kept.
SDL_Surface* Scratch(int w, int h) {
  State& s = S();
  if (!s.scratch || s.scratch->w < w || s.scratch->h < h) {
    const int sw = std::max(w, s.scratch ? s.scratch->w : 0), sh = std::max(h, s.scratch ? s.scratch->h : 0);
    if (s.scratch) SDL_FreeSurface(s.scratch);
    s.scratch = SDL_CreateRGBSurfaceWithFormat(0, sw, sh, 32, SDL_PIXELFORMAT_ARGB8888);
  }
  return s.scratch;
}

// A see-through picture copied into the software frame by FramePixels as SDL's software
// renderer copies it: at whole pixels (dst's rounded towards zero), scaled first by SDL's own
// linear stretch (into a kept scratch picture: SDL makes one for each turned, tinted or
// edge-crossing copy), then turned and blended with SDL's arithmetic. False when it is SDL's:
// an opaque copy (SDL's own is as fast), a mirrored one, a turn by a right angle
// (SDL moves whole rows for it), and a scaled one a scrolling list's view cuts inside the frame
// (SDL then scales only the part it shows).
bool CopiedIntoFrame(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst, double angle, int flip,
                     SDL_Color c) {
  State& s = S();
  SDL_Surface* picture = texture && flip == SDL_FLIP_NONE ? SoftPictures::Get(texture) : nullptr;
  if (!picture || !s.surface || !s.framePixels || (angle != 0 && std::fmod(angle, 90.0) == 0)) return false;
  if (c.a == 255 && SpriteTextures::IsOpaque(texture)) return false;  // SDL copies it unblended
  const SDL_Rect whole{0, 0, picture->w, picture->h};
  SDL_Rect from = whole;
  if (src && !SDL_IntersectRect(src, &whole, &from)) return false;
  const SDL_Rect at{static_cast<int>(dst.x), static_cast<int>(dst.y), static_cast<int>(dst.w), static_cast<int>(dst.h)};
  const bool scaled = from.w != at.w || from.h != at.h;
  if (at.w <= 0 || at.h <= 0) return false;
  if (angle == 0 && scaled) {
    const SDL_Rect view = View();
    const bool inFrame = at.x >= 0 && at.y >= 0 && at.x + at.w <= s.width && at.y + at.h <= s.height;
    const bool inView = at.x >= view.x && at.y >= view.y && at.x + at.w <= view.x + view.w && at.y + at.h <= view.y + view.h;
    if (inFrame && !inView) return false;
  }
  PictureView pixels = PicturePixels(picture, from);
  if (scaled || (angle != 0 && (from.w != whole.w || from.h != whole.h))) {
    SDL_Surface* scratch = Scratch(at.w, at.h);
    SDL_Rect to{0, 0, at.w, at.h};
    if (!scratch || SDL_SoftStretchLinear(picture, &from, scratch, &to) != 0) return false;
    pixels = PicturePixels(scratch, to);
  }
  DrawCover();
  FrameView frame;
  if (!Frame(frame)) return false;
  const Rgba8 tint{c.r, c.g, c.b, c.a};
  if (angle == 0) {
    FramePixels::Copy(frame, at.x, at.y, pixels, tint);
  } else {
    FramePixels::Turn(frame, {at.x, at.y, at.w, at.h}, dst.w / 2.0, dst.h / 2.0, angle, pixels, tint);
  }
  return true;
}

// A pixel rectangle `dst` turned by `angle` degrees (clockwise on screen) about its centre.
void Copy(SDL_Texture* texture, const SDL_Rect* src, SDL_FRect dst, double angle, int flip, SDL_Color c) {
  State& s = S();
  const bool finite = std::isfinite(dst.x) && std::isfinite(dst.y) && std::isfinite(dst.w) && std::isfinite(dst.h);
  if (!finite || !Visible(dst, angle)) return;  // off the screen or outside the scrolling list's view
  if (c.a == 0) return;                         // blended away to nothing
  if (angle == 0 && (Folded(texture, dst, c) || DrawnIntoFrame(texture, src, dst, flip, c))) {
    ++s.frameStats.quads;
    return;
  }
  SDL_Rect clippedSrc{};
  if (!ClipToView(texture, src, clippedSrc, dst, angle, flip)) return;
  if (clippedSrc.w > 0) src = &clippedSrc;
  ++s.frameStats.quads;
  if (angle == 0 && TakesCover(texture, src, dst, flip, c)) return;
  if (CopiedIntoFrame(texture, src, dst, angle, flip, c)) return;
  DrawCover();
  Draw(texture, src, dst, angle, flip, c);
}

bool Unturned(const Affine2& m) { return std::abs(m.b) < 1e-5f && std::abs(m.c) < 1e-5f; }
Vec2 Round(Vec2 p) { return {std::round(p.x), std::round(p.y)}; }

// The pixel size a local rectangle is drawn at (whole pixels when unturned, as Quad draws it).
Vec2 PixelSize(const Affine2& m, float x0, float y0, float x1, float y1) {
  if (Unturned(m)) {
    const Vec2 p0 = Round(m.Apply({x0, y0})), p1 = Round(m.Apply({x1, y1}));
    return {std::abs(p1.x - p0.x), std::abs(p1.y - p0.y)};
  }
  const Vec2 scale = m.AxisScale();
  return {(x1 - x0) * scale.x, (y1 - y0) * scale.y};
}

// An axis-aligned local rectangle (x0, y0)-(x1, y1) showing texture columns u0..u1 and
// rows vTop..vBottom (texture rows run top-down), mapped to pixels by `m`. A skewed `m`
// (a turned child of an unevenly scaled parent) is drawn as its nearest turned rectangle.
void Quad(SDL_Texture* texture, const Affine2& m, float x0, float y0, float x1, float y1, float u0, float u1,
          float vTop, float vBottom, SDL_Color c) {
  if (x1 <= x0 || y1 <= y0) return;
  const SDL_Rect src = texture ? SourceRect(texture, u0, u1, vTop, vBottom) : SDL_Rect{};
  const SDL_Rect* srcp = texture ? &src : nullptr;
  if (Unturned(m)) {
    // Whole pixels: crisp edges, and a picture rasterised at this size copies 1:1.
    const Vec2 p0 = Round(m.Apply({x0, y0})), p1 = Round(m.Apply({x1, y1}));
    const SDL_FRect dst{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::abs(p1.x - p0.x), std::abs(p1.y - p0.y)};
    if (dst.w <= 0 || dst.h <= 0) return;
    // Pixel rows run down, so an unmirrored rectangle has m.d < 0.
    const int flip = (m.a < 0 ? SDL_FLIP_HORIZONTAL : 0) | (m.d > 0 ? SDL_FLIP_VERTICAL : 0);
    Copy(texture, srcp, dst, 0, flip, c);
    return;
  }
  const Vec2 centre = m.Apply({(x0 + x1) * 0.5f, (y0 + y1) * 0.5f});
  const Vec2 scale = m.AxisScale();
  const float w = (x1 - x0) * scale.x, h = (y1 - y0) * scale.y;
  const double angle = std::atan2(m.b, m.a) / kDegToRad;
  const int flip = m.Determinant() > 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE;
  Copy(texture, srcp, SDL_FRect{centre.x - w / 2, centre.y - h / 2, w, h}, angle, flip, c);
}

// ---------------------------------------------------------------- images

struct Box {
  float x0, y0, x1, y1;
};

// The box a simple image's sprite fills: the whole box, or with preserveAspect the largest
// box of the sprite's shape that fits, centred.
Box SimpleBox(const Image& img, const Sprite& sp, const Box& b) {
  if (!img.preserveAspect || !(sp.size.x > 0) || !(sp.size.y > 0)) return b;
  const float w = b.x1 - b.x0, h = b.y1 - b.y0;
  const float k = std::min(w / sp.size.x, h / sp.size.y);
  const float fw = sp.size.x * k, fh = sp.size.y * k;
  return {b.x0 + (w - fw) / 2, b.y0 + (h - fh) / 2, b.x0 + (w + fw) / 2, b.y0 + (h + fh) / 2};
}

// A picture reaching well past the frame (a background made to cover every screen shape) is
// rasterised only where it can show: `part` of its whole-pixel rectangle, drawn at `dst`.
// False for a picture that shows (nearly) whole, turned or mirrored.
bool FramePart(const Affine2& m, const Box& r, SpritePart& part, SDL_FRect& dst) {
  if (!Unturned(m) || m.a <= 0 || m.d >= 0) return false;
  const State& s = S();
  const Vec2 p0 = Round(m.Apply({r.x0, r.y1})), p1 = Round(m.Apply({r.x1, r.y0}));  // top-left, bottom-right
  const float w = p1.x - p0.x, h = p1.y - p0.y;
  const float x0 = std::max(p0.x, 0.0f), y0 = std::max(p0.y, 0.0f);
  const float x1 = std::min(p1.x, static_cast<float>(s.width)), y1 = std::min(p1.y, static_cast<float>(s.height));
  if (!(w > 0) || !(h > 0) || x1 <= x0 || y1 <= y0 || w > kMaxPictureSide || h > kMaxPictureSide) return false;
  if ((x1 - x0) * (y1 - y0) > 0.9f * w * h) return false;
  part = {static_cast<int>(x0 - p0.x), static_cast<int>(y0 - p0.y), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
  dst = {x0, y0, x1 - x0, y1 - y0};
  return true;
}

void DrawSimple(const Image& img, const Box& b, SDL_Color c, const Affine2& m) {
  const Sprite& sp = *img.sprite;
  const Box r = SimpleBox(img, sp, b);
  const Vec2 px = PixelSize(m, r.x0, r.y0, r.x1, r.y1);
  SpritePart part;
  SDL_FRect dst;
  if (FramePart(m, r, part, dst)) {
    SDL_Texture* t = SpriteTextures::Get(sp, px.x, px.y, part);
    int tw = 0, th = 0;
    if (t) SDL_QueryTexture(t, nullptr, nullptr, &tw, &th);
    if (t && tw == part.w && th == part.h) {
      Copy(t, nullptr, dst, 0, SDL_FLIP_NONE, c);
      return;
    }
    if (t) Quad(t, m, r.x0, r.y0, r.x1, r.y1, 0, 1, 0, 1, c);  // the whole picture while its size changes
    return;
  }
  SDL_Texture* t = SpriteTextures::Get(sp, px.x, px.y);
  if (t) Quad(t, m, r.x0, r.y0, r.x1, r.y1, 0, 1, 0, 1, c);
}

void DrawFilled(const Image& img, const Box& b, SDL_Color c, const Affine2& m) {
  const float fill = std::clamp(img.fillAmount, 0.0f, 1.0f);
  if (fill <= 0) return;
  const Vec2 px = PixelSize(m, b.x0, b.y0, b.x1, b.y1);
  SDL_Texture* t = SpriteTextures::Get(*img.sprite, px.x, px.y);
  if (t) Quad(t, m, b.x0, b.y0, b.x0 + (b.x1 - b.x0) * fill, b.y1, 0, fill, 0, 1, c);
}

// Nine pieces: corners keep their size, edges stretch along one axis, the centre both.
// Borders larger than the rectangle shrink in proportion; a border is never wider than the
// sprite, nor the two of an axis together.
void DrawSliced(const Image& img, const Box& b, Vec2 scale, SDL_Color c, const Affine2& m) {
  const Sprite& sp = *img.sprite;
  SDL_Texture* t = SpriteTextures::Get(sp, sp.size.x * scale.x, sp.size.y * scale.y);
  if (!t) return;
  const float left = std::clamp(sp.border.left, 0.0f, sp.size.x);
  const float right = std::clamp(sp.border.right, 0.0f, sp.size.x - left);
  const float bottom = std::clamp(sp.border.bottom, 0.0f, sp.size.y);
  const float top = std::clamp(sp.border.top, 0.0f, sp.size.y - bottom);
  const float w = b.x1 - b.x0, h = b.y1 - b.y0;
  const float kx = left + right > w ? w / (left + right) : 1;
  const float ky = bottom + top > h ? h / (bottom + top) : 1;
  const float xs[4] = {b.x0, b.x0 + left * kx, b.x1 - right * kx, b.x1};
  const float ys[4] = {b.y0, b.y0 + bottom * ky, b.y1 - top * ky, b.y1};
  const float us[4] = {0, left / sp.size.x, 1 - right / sp.size.x, 1};
  // Texture rows run top-down: the bottom edge of the sprite is v = 1.
  const float vs[4] = {1, 1 - bottom / sp.size.y, top / sp.size.y, 0};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      Quad(t, m, xs[col], ys[row], xs[col + 1], ys[row + 1], us[col], us[col + 1], vs[row + 1], vs[row], c);
    }
  }
}

// The part of a local box that can show: the box cut to the view, mapped back through `m`.
// False when none of it shows.
bool VisiblePart(const Affine2& m, const Box& b, Box& out) {
  const SDL_Rect view = View();
  const Affine2 back = m.Inverse();
  float x0 = b.x1, y0 = b.y1, x1 = b.x0, y1 = b.y0;
  for (int corner = 0; corner < 4; ++corner) {
    const Vec2 p = back.Apply({static_cast<float>(view.x + (corner & 1 ? view.w : 0)),
                               static_cast<float>(view.y + (corner & 2 ? view.h : 0))});
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  out = {std::max(x0, b.x0), std::max(y0, b.y0), std::min(x1, b.x1), std::min(y1, b.y1)};
  return out.x1 > out.x0 && out.y1 > out.y0;
}

// The sprite repeated at its own size from the lower-left corner; the last row and
// column are cut to fit. Only the tiles that can show are drawn.
void DrawTiled(const Image& img, const Box& b, Vec2 scale, SDL_Color c, const Affine2& m) {
  const Sprite& sp = *img.sprite;
  const float w = b.x1 - b.x0, h = b.y1 - b.y0;
  Box seen{};
  if (!std::isfinite(w) || !std::isfinite(h) || m.Determinant() == 0 || !VisiblePart(m, b, seen)) return;
  constexpr double kMaxTiles = 1024;
  Vec2 tile = sp.size;
  // A huge rectangle of a tiny sprite gets bigger tiles, not thousands of quads.
  while ((w / tile.x) * (h / tile.y) > kMaxTiles) tile = tile * 2.0f;
  // Whole tiles counted from the lower-left corner, in double: a float coordinate far from 0
  // would swallow a small step and never reach the end.
  double col0 = 0, col1 = 0, row0 = 0, row1 = 0;
  const auto span = [&] {
    col0 = std::floor((seen.x0 - b.x0) / static_cast<double>(tile.x));
    col1 = std::ceil((seen.x1 - b.x0) / static_cast<double>(tile.x));
    row0 = std::floor((seen.y0 - b.y0) / static_cast<double>(tile.y));
    row1 = std::ceil((seen.y1 - b.y0) / static_cast<double>(tile.y));
  };
  // A thin strip, or a parent scaled far down, can still show too many: bigger tiles again.
  for (span(); (col1 - col0) * (row1 - row0) > kMaxTiles; span()) tile = tile * 2.0f;
  SDL_Texture* t = SpriteTextures::Get(sp, tile.x * scale.x, tile.y * scale.y);
  if (!t) return;
  for (double row = row0; row < row1; ++row) {
    const float y = static_cast<float>(b.y0 + row * tile.y);
    const float y1 = std::min(static_cast<float>(b.y0 + (row + 1) * tile.y), b.y1);
    const float vTop = 1 - (y1 - y) / tile.y;
    for (double col = col0; col < col1; ++col) {
      const float x = static_cast<float>(b.x0 + col * tile.x);
      const float x1 = std::min(static_cast<float>(b.x0 + (col + 1) * tile.x), b.x1);
      Quad(t, m, x, y, x1, y1, 0, (x1 - x) / tile.x, vTop, 1, c);
    }
  }
}

void DrawImage(const Image& img, const RectTransform& rt, const Affine2& m, float alpha) {
  Color col = img.color;
  col.a *= alpha;
  if (col.a <= 0) return;
  const Vec2 size = rt.Size(), min = rt.RectMin();
  if (size.x <= 0 || size.y <= 0) return;
  const Box b{min.x, min.y, min.x + size.x, min.y + size.y};
  const SDL_Color c = ToSdl(col);
  if (!img.sprite) {
    const float fill = img.type == ImageType::Filled ? std::clamp(img.fillAmount, 0.0f, 1.0f) : 1;
    Quad(nullptr, m, b.x0, b.y0, b.x0 + size.x * fill, b.y1, 0, 1, 0, 1, c);
    return;
  }
  const Vec2 scale = m.AxisScale();
  const SpriteBorder& br = img.sprite->border;
  const bool hasBorder = br.left > 0 || br.right > 0 || br.top > 0 || br.bottom > 0;
  switch (img.type) {
    case ImageType::Simple: DrawSimple(img, b, c, m); break;
    case ImageType::Filled: DrawFilled(img, b, c, m); break;
    case ImageType::Sliced:
      if (hasBorder) {
        DrawSliced(img, b, scale, c, m);
      } else {
        DrawSimple(img, b, c, m);
      }
      break;
    case ImageType::Tiled: DrawTiled(img, b, scale, c, m); break;
  }
}

// ---------------------------------------------------------------- texts

// The whole pixel size a text is rendered at; a text drawn larger is scaled up from the largest.
int FontSize(float px) {
  constexpr float kLargest = 1024;
  return static_cast<int>(std::lround(std::fmin(std::fmax(px, 4.0f), kLargest)));
}

// Font pixel sizes while a text's size keeps changing: exact up to 40, then sixteen steps a
// doubling, so an animated scale reuses a few rendered sizes.
int FontBucket(float px) {
  const int v = FontSize(px);
  if (v <= 40) return v;
  const int step = 1 << (static_cast<int>(std::floor(std::log2(static_cast<float>(v)))) - 4);
  return (v + step / 2) / step * step;
}

// The pixel size to render a text at: its exact size (drawn 1:1) when it came into view at
// that size or has held it for a few frames running, the size's bucket while it changes.
// Only the last few frames decide, so a frame looks the same whatever was drawn long before.
int FontPixels(const Text& t, float px) {
  State& s = S();
  auto [it, fresh] = s.textStreaks.try_emplace(&t, State::TextStreak{px, s.frame, 1, true});
  State::TextStreak& k = it->second;
  if (!fresh && k.frame != s.frame) {
    const bool appearing = k.frame < s.frame - 1;
    const bool held = !appearing && std::abs(k.px - px) < 0.01f;
    k.frames = held ? k.frames + 1 : 1;
    k.fromAppearance = held ? k.fromAppearance : appearing;
    k.px = px;
    k.frame = s.frame;
  }
  return k.fromAppearance || k.frames >= 3 ? FontSize(px) : FontBucket(px);
}

void DrawText(const Text& t, const RectTransform& rt, const Affine2& m, float alpha) {
  if (t.text.empty() || t.fontSize <= 0) return;
  Color col = t.color;
  col.a *= alpha;
  if (col.a <= 0) return;
  const Vec2 scale = m.AxisScale();
  if (scale.x <= 0 || scale.y <= 0) return;
  float px = t.fontSize * scale.y;
  if (!(px >= 1) || !std::isfinite(px)) return;
  const Vec2 size = rt.Size(), min = rt.RectMin();
  const auto wrapAt = [&](float k) { return size.x > 0 ? PixelEdge(size.x * scale.x / k) : 0; };
  // A text that must fit its box steps down to the size at which its lines fill its height
  // (fewer lines may wrap at a smaller size, so a second step can be needed).
  for (int step = 0; t.shrinkToFit && size.y > 0 && step < 3; ++step) {
    const int exact = FontSize(px);
    const TextTexture* measured = TextRenderer::Get(t.text, exact, t.bold, wrapAt(px / exact), t.align, t.richText);
    const float tall = measured ? measured->height * px / exact : 0, room = size.y * scale.y;
    if (tall <= room + 0.5f || px <= 4) break;
    px = std::fmax(4.0f, px * room / tall);
  }
  const int bucket = FontPixels(t, px);
  const float k = px / static_cast<float>(bucket);  // drawn pixels per texture pixel
  const TextTexture* tt = TextRenderer::Get(t.text, bucket, t.bold, wrapAt(k), t.align, t.richText);
  if (!tt) return;
  const float w = tt->width * k / scale.x, h = tt->height * k / scale.y;
  float x = min.x + (size.x - w) / 2;
  if (t.align == TextAlign::Left) x = min.x;
  if (t.align == TextAlign::Right) x = min.x + size.x - w;
  const float y = min.y + (size.y - h) / 2;
  Quad(tt->texture, m, x, y, x + w, y + h, 0, 1, 0, 1, ToSdl(col));
}

// ---------------------------------------------------------------- particles

void DrawParticles(const ParticleEffect& pe, const Affine2& m, float alpha) {
  const int n = pe.particleCount();
  if (n == 0) return;
  State& s = S();
  const Affine2& space = pe.worldSpace ? s.worldToPixels : m;
  const Vec2 scale = space.AxisScale();
  SDL_Texture* texture = s.dot;
  if (pe.sprite) {
    texture = SpriteTextures::Get(*pe.sprite, pe.startSize.x * scale.x * (1 + pe.randomness),
                                  pe.startSize.y * scale.y * (1 + pe.randomness));
  }
  // Only spinning sprites turn: a turned copy costs more, and the round dot looks the same.
  const bool turn = pe.sprite != nullptr && pe.maxSpin > 0;
  const Particle* ps = pe.particles();
  for (int i = 0; i < n; ++i) {
    const Particle& p = ps[i];
    const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    Color col = p.color;
    col.a *= Lerp(1, pe.endAlpha, t) * alpha;
    if (col.a <= 0) continue;
    const Vec2 size = p.size * scale * Lerp(1, pe.endSize, t);
    const Vec2 centre = space.Apply(p.position);
    const SDL_FRect dst{centre.x - size.x / 2, centre.y - size.y / 2, size.x, size.y};
    Copy(texture, nullptr, dst, turn ? p.rotation : 0, SDL_FLIP_NONE, ToSdl(col));
  }
}

// ---------------------------------------------------------------- tree walk

void PushClip(const RectTransform& rt, const Affine2& m) {
  State& s = S();
  const Vec2 size = rt.Size(), min = rt.RectMin();
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (Vec2 p : {min, min + Vec2{size.x, 0}, min + size, min + Vec2{0, size.y}}) {
    const Vec2 q = m.Apply(p);
    x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
  }
  SDL_Rect r{PixelEdge(std::floor(x0)), PixelEdge(std::floor(y0)), 0, 0};
  r.w = std::max(0, PixelEdge(std::ceil(x1)) - r.x);
  r.h = std::max(0, PixelEdge(std::ceil(y1)) - r.y);
  if (!s.clips.empty()) {
    SDL_Rect inter{0, 0, 0, 0};
    if (!SDL_IntersectRect(&r, &s.clips.back(), &inter)) inter = {r.x, r.y, 0, 0};
    r = inter;
  }
  DrawCover();  // drawn unclipped
  s.clips.push_back(r);
  SDL_RenderSetClipRect(s.renderer, &s.clips.back());
}

void PopClip() {
  State& s = S();
  s.clips.pop_back();
  SDL_RenderSetClipRect(s.renderer, s.clips.empty() ? nullptr : &s.clips.back());
}

// Whether a stacked row of a clipping list lies wholly outside the list's viewport (the clip
// it is drawn under): then nothing on it can show, its pictures and texts included.
bool OffViewport(const GameObject& row, const Affine2& content) {
  const State& s = S();
  if (s.clips.empty()) return false;
  const RectTransform& rt = row.rect();
  const Affine2 m = content * rt.LocalMatrix();
  const Vec2 size = rt.Size(), min = rt.RectMin();
  float y0 = 1e30f, y1 = -1e30f;
  for (Vec2 p : {min, min + Vec2{size.x, 0}, min + size, min + Vec2{0, size.y}}) {
    const float y = m.Apply(p).y;
    y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  const SDL_Rect& clip = s.clips.back();
  return y1 <= static_cast<float>(clip.y) || y0 >= static_cast<float>(clip.y + clip.h);
}

void DrawNode(const GameObject& node, const Affine2& parent, float alpha) {
  if (!node.activeSelf() || node.IsDestroyed()) return;
  const RectTransform& rt = node.rect();
  const Affine2 m = parent * rt.LocalMatrix();
  // The rows of a list stack inside its content, each within its own rectangle: those off
  // the viewport are skipped (a list of a thousand draws the few it shows).
  const bool rows = S().stackedRows == &node;
  const ScrollList* clip = nullptr;
  for (const auto& c : node.components()) {
    if (const auto* g = dynamic_cast<const PanelGroup*>(c.get()); g && g->enabled) {
      alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
    }
  }
  if (alpha <= 0) return;  // nothing below can show
  for (const auto& c : node.components()) {
    if (!c->enabled) continue;
    if (const auto* img = dynamic_cast<const Image*>(c.get())) {
      DrawImage(*img, rt, m, alpha);
    } else if (const auto* text = dynamic_cast<const Text*>(c.get())) {
      DrawText(*text, rt, m, alpha);
    } else if (const auto* pe = dynamic_cast<const ParticleEffect*>(c.get())) {
      DrawParticles(*pe, m, alpha);
    } else if (const auto* list = dynamic_cast<const ScrollList*>(c.get()); list && list->clip) {
      clip = list;
    }
  }
  if (clip) PushClip(rt, m);
  const GameObject* outerRows = S().stackedRows;
  S().stackedRows = clip && clip->stackChildren && clip->content ? clip->content->gameObject() : nullptr;
  for (const auto& child : node.children()) {
    if (!rows || !OffViewport(*child, m)) DrawNode(*child, m, alpha);
  }
  S().stackedRows = outerRows;
  if (clip) PopClip();
}

// ---------------------------------------------------------------- prepared sprites
//
// What a loaded tree can show, hidden parts included, at the sizes the draw above asks for.

int Side(float pixels) {
  return static_cast<int>(std::lround(std::fmin(std::fmax(pixels, 1.0f), kMaxPictureSide)));
}

// The picture `img` draws with sprite `sp` (its own, or one of the same shape it may take).
void WantImage(const Image& img, const Sprite& sp, const RectTransform& rt, const Affine2& m, bool shown,
               std::vector<PreparedSprite>& out) {
  const Vec2 size = rt.Size(), min = rt.RectMin();
  const Vec2 scale = m.AxisScale();
  if (!(size.x > 0) || !(size.y > 0) || !(size.x * scale.x >= 1) || !(size.y * scale.y >= 1)) return;  // none, or vanished
  const Box b{min.x, min.y, min.x + size.x, min.y + size.y};
  const SpriteBorder& br = sp.border;
  const bool hasBorder = br.left > 0 || br.right > 0 || br.top > 0 || br.bottom > 0;
  if (img.type == ImageType::Sliced && hasBorder) {
    out.push_back({&sp, Side(sp.size.x * scale.x), Side(sp.size.y * scale.y), {}, shown});
  } else if (img.type == ImageType::Filled) {
    const Vec2 px = PixelSize(m, b.x0, b.y0, b.x1, b.y1);
    out.push_back({&sp, Side(px.x), Side(px.y), {}, shown});
  } else if (img.type != ImageType::Tiled) {
    const Box r = SimpleBox(img, sp, b);
    const Vec2 px = PixelSize(m, r.x0, r.y0, r.x1, r.y1);
    SpritePart part;
    SDL_FRect dst;
    const State& s = S();
    const float screen = static_cast<float>(s.width) * static_cast<float>(s.height);
    // A background shows the part on the screen. Another picture reaching off the screen is
    // where an animation starts (a star shrinking in from five times its size): its frames
    // draw it whole, scaled from the picture at that size, up to a screen's worth of pixels.
    const bool background =
        FramePart(m, r, part, dst) && static_cast<float>(part.w) * static_cast<float>(part.h) >= 0.9f * screen;
    if (!background) part = {};
    if (!background && px.x * px.y > screen) return;
    out.push_back({&sp, Side(px.x), Side(px.y), part, shown});
  }
}


void WantNodeAt(const GameObject& node, const Affine2& m, const std::vector<const Sprite*>& named, bool shown,
                std::vector<PreparedSprite>& out);

// `shown`: the node is active with its ancestors, so the coming frame draws its own sprites.
void WantNode(const GameObject& node, const Affine2& parent, const std::vector<const Sprite*>& named, bool shown,
              std::vector<PreparedSprite>& out) {
  if (node.IsDestroyed()) return;
  shown = shown && node.activeSelf();
  const RectTransform& rt = node.rect();
  WantNodeAt(node, parent * rt.LocalMatrix(), named, shown, out);
  // An object popped in from nothing or shrunk in from far larger is animated to its own
  // size: its pictures are wanted at that size too.
  const auto animatedIn = [](float scale) { return std::fabs(scale) < 0.05f || std::fabs(scale) > 1.5f; };
  if (animatedIn(rt.localScale.x) || animatedIn(rt.localScale.y)) {
    const Vec3 p = rt.LocalPosition();
    WantNodeAt(node, parent * Affine2::TRS({p.x, p.y}, rt.localRotationZ, {1, 1}), named, false, out);
  }
}

// The pictures of `node` and its subtree with the node drawn by `m`.
void WantNodeAt(const GameObject& node, const Affine2& m, const std::vector<const Sprite*>& named, bool shown,
                std::vector<PreparedSprite>& out) {
  const RectTransform& rt = node.rect();
  for (const auto& c : node.components()) {
    if (const auto* img = dynamic_cast<const Image*>(c.get()); img && img->sprite) {
      WantImage(*img, *img->sprite, rt, m, shown && img->enabled, out);
      // A sprite the screens hold for a swap is drawn where one of its shape is.
      for (const Sprite* other : named) {
        if (other != img->sprite && other->size == img->sprite->size) WantImage(*img, *other, rt, m, false, out);
      }
    } else if (const auto* pe = dynamic_cast<const ParticleEffect*>(c.get()); pe && pe->sprite) {
      const Vec2 scale = (pe->worldSpace ? S().worldToPixels : m).AxisScale();
      out.push_back({pe->sprite, Side(pe->startSize.x * scale.x * (1 + pe->randomness)),
                     Side(pe->startSize.y * scale.y * (1 + pe->randomness)), {}, false});
    }
  }
  for (const auto& child : node.children()) WantNode(*child, m, named, shown, out);
}

// ---------------------------------------------------------------- frame and targets

// A soft round dot for particles without a sprite.
SDL_Texture* MakeDot(SDL_Renderer* r) {
  constexpr int kSize = 64;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  auto* px = static_cast<Uint32*>(s->pixels);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const float dx = (x + 0.5f) / kSize * 2 - 1, dy = (y + 0.5f) / kSize * 2 - 1;
      const float d = std::sqrt(dx * dx + dy * dy);
      const float a = std::clamp((1 - d) * 2.5f, 0.0f, 1.0f);
      px[y * (s->pitch / 4) + x] = SDL_MapRGBA(s->format, 255, 255, 255, static_cast<Uint8>(a * a * 255));
    }
  }
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
  SDL_FreeSurface(s);
  if (t) {
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  }
  return t;
}

SDL_Texture* MakeWhite(SDL_Renderer* r) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 255));
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, s);
  SDL_FreeSurface(s);
  if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return t;
}

bool Finish(std::string& error) {
  State& s = S();
  if (!s.renderer) {
    error = std::string("the renderer did not start: ") + SDL_GetError();
    Renderer::Shutdown();
    return false;
  }
  s.windowExpected = false;
  SDL_SetRenderDrawBlendMode(s.renderer, SDL_BLENDMODE_BLEND);
  s.dot = MakeDot(s.renderer);
  s.white = MakeWhite(s.renderer);
  s.clips.reserve(8);
  SpriteTextures::SetRenderer(s.renderer);
  TextRenderer::SetRenderer(s.renderer);
  return true;
}

// The caches age by one frame: texts' size streaks, sprite and text textures.
void EndFrame() {
  State& s = S();
  if (++s.frame % 60 == 0) {
    for (auto it = s.textStreaks.begin(); it != s.textStreaks.end();) {
      it = s.frame - it->second.frame > 60 ? s.textStreaks.erase(it) : std::next(it);
    }
  }
  SpriteTextures::EndFrame();
  TextRenderer::EndFrame();
}

}  // namespace

uint32_t PixelImage::At(int x, int yFromTop) const {
  if (x < 0 || yFromTop < 0 || x >= width || yFromTop >= height) return 0;
  return pixels[static_cast<size_t>(yFromTop) * width + x];
}

Color PixelImage::ColorAt(int x, int yFromTop) const {
  const uint32_t p = At(x, yFromTop);
  return {((p >> 24) & 255) / 255.0f, ((p >> 16) & 255) / 255.0f, ((p >> 8) & 255) / 255.0f, (p & 255) / 255.0f};
}

// A frame surface of the screen's size and SDL's software renderer drawing into it, where the
// game's own pixel loops draw too.
bool MakeSoftwareFrame(std::string& error) {
  State& s = S();
  s.surface = SDL_CreateRGBSurfaceWithFormat(0, s.width, s.height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s.surface) {
    error = std::string("no offscreen frame: ") + SDL_GetError();
    return false;
  }
  s.renderer = SDL_CreateSoftwareRenderer(s.surface);
  return true;
}

// A window without a GPU: its software renderer only shows the frame, drawn as a headless one
// is (SDL's software renderer drawing into a texture has no pixels for the game's loops).
bool MakeSoftwareWindowFrame(SDL_Renderer* windowRenderer, std::string& error) {
  State& s = S();
  s.presenter = windowRenderer;
  // In the window's own format when that is the frame's without its alpha (X11's usual): its
  // bytes upload as they are, and SDL scales them into the window with no conversion.
  const Uint32 format = SDL_GetWindowPixelFormat(s.window) == SDL_PIXELFORMAT_RGB888 ? SDL_PIXELFORMAT_RGB888
                                                                                      : SDL_PIXELFORMAT_ARGB8888;
  s.shown = SDL_CreateTexture(windowRenderer, format, SDL_TEXTUREACCESS_STREAMING, s.width, s.height);
  if (!s.shown) {
    error = std::string("no frame texture: ") + SDL_GetError();
    return false;
  }
  SDL_SetTextureBlendMode(s.shown, SDL_BLENDMODE_NONE);  // the frame is opaque: copied, not blended
  SDL_SetTextureScaleMode(s.shown, SDL_ScaleModeLinear);
  return MakeSoftwareFrame(error);
}

bool Renderer::InitHeadless(std::string& error) {
  // The first renderer takes over what was prepared before it (ExpectWindow).
  if (S().renderer) Shutdown();
  State& s = S();
  s.width = Screen::width();
  s.height = Screen::height();
  if (!MakeSoftwareFrame(error)) return false;
  return Finish(error);
}

bool Renderer::InitWindow(SDL_Window* window, std::string& error) {
  // The first renderer takes over what was prepared before it (ExpectWindow).
  if (S().renderer) Shutdown();
  State& s = S();
  if (!window) {
    error = "no window to draw in";
    return false;
  }
  s.width = Screen::width();
  s.height = Screen::height();
  s.window = window;
  // Drawn in software, the frame goes to the window as it is (shared memory on X11), not through
  // a software OpenGL texture, which SDL would otherwise choose and which costs more than the
  // frame's drawing (a player's own SDL_FRAMEBUFFER_ACCELERATION still decides).
  const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (driver && SDL_strcasecmp(driver, "software") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  s.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (!s.renderer) {
    Log::Line("renderer: no accelerated renderer (%s); drawing in software", SDL_GetError());
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    s.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  SDL_RendererInfo info{};
  if (s.renderer && SDL_GetRendererInfo(s.renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE)) {
    SDL_Renderer* windowRenderer = std::exchange(s.renderer, nullptr);
    if (!MakeSoftwareWindowFrame(windowRenderer, error)) {
      Shutdown();
      return false;
    }
  } else if (s.renderer) {
    s.target = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, s.width, s.height);
    if (!s.target || SDL_SetRenderTarget(s.renderer, s.target) != 0) {
      error = std::string("no frame texture: ") + SDL_GetError();
      Shutdown();
      return false;
    }
    SDL_SetTextureScaleMode(s.target, SDL_ScaleModeLinear);
  }
  return Finish(error);
}

void Renderer::ExpectWindow(int width, int height) {
  State& s = S();
  s.windowExpected = !s.renderer;
  s.width = width;
  s.height = height;
}

void Renderer::Shutdown() {
  State& s = S();
  s.windowExpected = false;
  SpriteTextures::SetRenderer(nullptr);
  TextRenderer::SetRenderer(nullptr);
  if (s.dot) SDL_DestroyTexture(s.dot);
  if (s.white) SDL_DestroyTexture(s.white);
  s.white = nullptr;
  if (s.scratch) SDL_FreeSurface(s.scratch);
  s.scratch = nullptr;
  if (s.target) SDL_DestroyTexture(s.target);
  if (s.renderer) SDL_DestroyRenderer(s.renderer);
  if (s.shown) SDL_DestroyTexture(s.shown);
  if (s.presenter) SDL_DestroyRenderer(s.presenter);
  s.shown = nullptr;
  s.presenter = nullptr;
  if (s.surface) SDL_FreeSurface(s.surface);
  s.dot = nullptr;
  s.cover = {};
  s.target = nullptr;
  s.renderer = nullptr;
  s.surface = nullptr;
  s.window = nullptr;
  s.clips.clear();
  s.textStreaks.clear();  // keyed by address: a later run's texts may reuse them
}

bool Renderer::ready() { return S().renderer != nullptr; }
bool Renderer::headless() { return S().surface != nullptr && !S().window; }
int Renderer::width() { return S().width; }
int Renderer::height() { return S().height; }
void Renderer::SetClearColor(Color c) { S().clear = c; }
SDL_Renderer* Renderer::sdl() { return S().renderer; }
const RenderStats& Renderer::stats() { return S().stats; }

void Renderer::DrawFrame(const GameObject& root, const GameObject* over) {
  State& s = S();
  if (!s.renderer) return;
  s.frameStats = {};
  SDL_RenderSetClipRect(s.renderer, nullptr);
  s.cover = {State::Cover::Kind::Clear, nullptr, {}, {}, 0, ToSdl(s.clear)};
  // World units are pixels from the screen centre, y up; the frame's rows run down.
  const Affine2 world{1, 0, 0, -1, s.width * 0.5f, s.height * 0.5f};
  s.worldToPixels = world;
  DrawNode(root, world, 1);
  while (!s.clips.empty()) PopClip();
  if (over) {
    DrawNode(*over, world, 1);
    while (!s.clips.empty()) PopClip();
  }
  DrawCover();
  s.stats = s.frameStats;
  EndFrame();
}

// The sprites on no image of the tree: those the screens hold to swap in.
void OnImages(const GameObject& node, std::vector<const Sprite*>& held) {
  for (const auto& c : node.components()) {
    if (const auto* img = dynamic_cast<const Image*>(c.get()); img && img->sprite) {
      held.erase(std::remove(held.begin(), held.end(), img->sprite), held.end());
    }
  }
  for (const auto& child : node.children()) OnImages(*child, held);
}

void Renderer::PrepareSprites(const GameObject& root, const std::vector<const Sprite*>& named) {
  State& s = S();
  if (!s.renderer && !s.windowExpected) return;
  s.worldToPixels = Affine2{1, 0, 0, -1, s.width * 0.5f, s.height * 0.5f};
  std::vector<const Sprite*> held = named;
  OnImages(root, held);
  std::vector<PreparedSprite> wanted;
  WantNode(root, s.worldToPixels, held, true, wanted);
  // The first pictures in tree order, up to several screens' worth of pixels (the play's
  // backgrounds and glows among them): the rest is small or rare, rasterised when first seen.
  const double budget = 10.0 * s.width * s.height;
  double pixels = 0;
  std::vector<PreparedSprite> kept;
  for (const PreparedSprite& p : wanted) {
    const auto same = [&p](const PreparedSprite& k) { return k.sprite == p.sprite && k.width == p.width && k.height == p.height && k.part == p.part; };
    if (const auto it = std::find_if(kept.begin(), kept.end(), same); it != kept.end()) {
      it->shown = it->shown || p.shown;
      continue;
    }
    const double area = double(p.part.w > 0 ? p.part.w : p.width) * (p.part.h > 0 ? p.part.h : p.height);
    if (pixels + area > budget) continue;
    pixels += area;
    kept.push_back(p);
  }
  SpriteTextures::Prepare(kept, s.prepare);
}

void Renderer::SetPrepareSprites(bool on) { S().prepare = on; }
void Renderer::SetFramePixels(bool on) { S().framePixels = on; }

void Renderer::FinishPreparing() { SpriteTextures::FinishPrepared(); }

void Renderer::SkipFrame() {
  if (S().renderer) EndFrame();
}

void Renderer::Present() {
  State& s = S();
  if (!s.renderer) return;
  if (!s.window) {
    SDL_RenderFlush(s.renderer);
    return;
  }
  SDL_Renderer* out = s.renderer;
  SDL_Texture* frame = s.target;
  if (s.presenter) {
    SDL_RenderFlush(s.renderer);
    SDL_UpdateTexture(s.shown, nullptr, s.surface->pixels, s.surface->pitch);
    out = s.presenter;
    frame = s.shown;
  } else {
    SDL_SetRenderTarget(s.renderer, nullptr);
  }
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(out, &ow, &oh);
  SDL_SetRenderDrawColor(out, 0, 0, 0, 255);
  const ScreenRect box = Window::Letterbox(ow, oh, s.width, s.height);
  const SDL_FRect dst{box.x, box.y, box.width, box.height};
  if (s.presenter) {
    // Only the bars around the frame are cleared: the whole window is as much again to write.
    // The software renderer puts the frame at whole pixels, cut towards zero.
    const int x0 = static_cast<int>(dst.x), y0 = static_cast<int>(dst.y);
    const int x1 = x0 + static_cast<int>(dst.w), y1 = y0 + static_cast<int>(dst.h);
    const SDL_Rect bars[4] = {{0, 0, ow, y0}, {0, y1, ow, oh - y1}, {0, y0, x0, y1 - y0}, {x1, y0, ow - x1, y1 - y0}};
    SDL_SetRenderDrawBlendMode(out, SDL_BLENDMODE_NONE);
    for (const SDL_Rect& bar : bars) {
      if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(out, &bar);
    }
  } else {
    SDL_RenderClear(out);
  }
  SDL_RenderCopyF(out, frame, nullptr, &dst);
  SDL_RenderPresent(out);
  if (!s.presenter) SDL_SetRenderTarget(s.renderer, s.target);
}

bool Renderer::ReadPixels(PixelImage& out) {
  State& s = S();
  if (!s.renderer) return false;
  out.width = s.width;
  out.height = s.height;
  out.pixels.assign(static_cast<size_t>(s.width) * s.height, 0);
  if (SDL_RenderReadPixels(s.renderer, nullptr, SDL_PIXELFORMAT_RGBA8888, out.pixels.data(), s.width * 4) != 0) {
    Log::Line("renderer: cannot read the frame back: %s", SDL_GetError());
    return false;
  }
  return true;
}

}  // namespace tiles
