#include "platform/render/ImageDraw.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/render/Quads.h"
#include "platform/render/RenderState.h"
#include "platform/render/SpriteTextures.h"
#include "platform/scene/Image.h"
#include "platform/scene/RectTransform.h"

namespace tiles::render_detail {

Box SimpleBox(const Image& img, const Sprite& sp, const Box& b) {
  if (!img.preserveAspect || !(sp.size.x > 0) || !(sp.size.y > 0)) return b;
  const float w = b.x1 - b.x0, h = b.y1 - b.y0;
  const float k = std::min(w / sp.size.x, h / sp.size.y);
  const float fw = sp.size.x * k, fh = sp.size.y * k;
  return {b.x0 + (w - fw) / 2, b.y0 + (h - fh) / 2, b.x0 + (w + fw) / 2, b.y0 + (h + fh) / 2};
}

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

bool IsBackgroundPart(const SpritePart& part) {
  const State& s = S();
  return static_cast<float>(part.w) * static_cast<float>(part.h) >= 0.9f * static_cast<float>(s.width) * static_cast<float>(s.height);
}

namespace {

void DrawSimple(const Image& img, const Box& b, SDL_Color c, const Affine2& m) {
  const Sprite& sp = *img.sprite;
  const Box r = SimpleBox(img, sp, b);
  const Vec2 px = PixelSize(m, r.x0, r.y0, r.x1, r.y1);
  SpritePart part;
  SDL_FRect dst;
  if (FramePart(m, r, part, dst) && IsBackgroundPart(part)) {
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
  span();
  while ((col1 - col0) * (row1 - row0) > kMaxTiles) {
    tile = tile * 2.0f;
    span();
  }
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

}  // namespace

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

}  // namespace tiles::render_detail
