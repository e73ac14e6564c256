#include "platform/render/Quads.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/render/FramePixels.h"
#include "platform/render/RenderState.h"
#include "platform/render/SoftMasks.h"
#include "platform/render/SoftPictures.h"
#include "platform/render/SoftStretches.h"
#include "platform/render/SpriteTextures.h"

namespace tiles::render_detail {

namespace {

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

}  // namespace

SDL_Rect View() {
  const State& s = S();
  return s.clips.empty() ? SDL_Rect{0, 0, s.width, s.height} : s.clips.back();
}

namespace {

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

}  // namespace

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

namespace {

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
    const SDL_Rect to{0, 0, at.w, at.h};
    // A stretch drawn again frame after frame (a sliced plate's pieces) is kept; one whose
    // size keeps changing goes through the one scratch picture.
    if (SDL_Surface* kept = SoftStretches::Get(texture, picture, from, at.w, at.h)) {
      pixels = PicturePixels(kept, to);
    } else {
      SDL_Surface* scratch = Scratch(at.w, at.h);
      if (!scratch || SDL_SoftStretchLinear(picture, &from, scratch, &to) != 0) return false;
      pixels = PicturePixels(scratch, to);
    }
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

}  // namespace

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

Vec2 PixelSize(const Affine2& m, float x0, float y0, float x1, float y1) {
  if (Unturned(m)) {
    const Vec2 p0 = Round(m.Apply({x0, y0})), p1 = Round(m.Apply({x1, y1}));
    return {std::abs(p1.x - p0.x), std::abs(p1.y - p0.y)};
  }
  const Vec2 scale = m.AxisScale();
  return {(x1 - x0) * scale.x, (y1 - y0) * scale.y};
}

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

}  // namespace tiles::render_detail
