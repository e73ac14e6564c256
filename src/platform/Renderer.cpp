// Renderer: contents
//   state and batches | quads | images | texts | particles | tree walk | frame and targets
#include "platform/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/PanelGroup.h"
#include "platform/ParticleEffect.h"
#include "platform/Screen.h"
#include "platform/ScrollList.h"
#include "platform/SpriteTextures.h"
#include "platform/Text.h"
#include "platform/TextRenderer.h"
#include "platform/Window.h"

namespace tiles {
namespace {

// ---------------------------------------------------------------- state and batches

struct State {
  // Set by a successful start and null after Shutdown(); drawing calls return at once while it is
  // null.
  SDL_Renderer* renderer = nullptr;
  SDL_Surface* surface = nullptr;  // headless frame
  SDL_Window* window = nullptr;
  // In a window the frame is drawn to this texture at the game's own size, and only Present()
  // touches the window.
  SDL_Texture* target = nullptr;   // window frame
  SDL_Texture* dot = nullptr;      // default particle
  int width = 0, height = 0;
  Color clear = Color::Black();
  // Set afresh by each DrawFrame(), for particles that live in world space.
  Affine2 worldToPixels;  // world units -> renderer pixels (y down)

  // The waiting batch: quads that share batchTexture and the current clip. Indices count from the
  // start of this batch.
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
  // Null stands for plain coloured quads, which also form batches.
  SDL_Texture* batchTexture = nullptr;
  // Open clips, outermost first. Each is already cut to the one around it, so the last is the one
  // in force.
  std::vector<SDL_Rect> clips;
  // frameStats counts the frame being drawn and is copied to stats at its end, so readers do not
  // see half a frame.
  RenderStats stats, frameStats;
};

State& S() {
  static State state;
  return state;
}

// Submits the waiting quads in one draw call. It has to run before the texture or the clip
// changes, or quads already queued would be drawn with the new state.
void Flush() {
  State& s = S();
  if (s.indices.empty()) return;
  SDL_RenderGeometry(s.renderer, s.batchTexture, s.vertices.data(), static_cast<int>(s.vertices.size()),
                     s.indices.data(), static_cast<int>(s.indices.size()));
  ++s.frameStats.drawCalls;
  s.vertices.clear();
  s.indices.clear();
}

SDL_Color ToSdl(Color c) {
  // Clamped before scaling, so a colour above 1 does not wrap round; 0.5 becomes 127.5 and rounds
  // to 128.
  auto byte = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

// ---------------------------------------------------------------- quads

// Four corners in local units (counter-clockwise from the lower-left) with their texture
// coordinates, mapped to pixels by `m`.
void QuadPoints(SDL_Texture* texture, const Affine2& m, const Vec2 (&p)[4], const Vec2 (&uv)[4], SDL_Color c,
                bool snap = false) {
  State& s = S();
  // Draw order is kept rather than sorted by texture: quads using A, A, B, A take three draw
  // calls.
  if (texture != s.batchTexture) {
    Flush();
    s.batchTexture = texture;
  }
  const int base = static_cast<int>(s.vertices.size());
  for (int i = 0; i < 4; ++i) {
    Vec2 q = m.Apply(p[i]);
    if (snap) q = {std::round(q.x), std::round(q.y)};
    s.vertices.push_back(SDL_Vertex{{q.x, q.y}, c, {uv[i].x, uv[i].y}});
  }
  // Two triangles share the diagonal from corner 0 to corner 2. For the second quad of a batch
  // `base` is 4, giving 4, 5, 6, 4, 6, 7.
  for (int i : {0, 1, 2, 0, 2, 3}) s.indices.push_back(base + i);
  ++s.frameStats.quads;
}

// An axis-aligned local rectangle (x0, y0)-(x1, y1) showing texture columns u0..u1 and
// rows vTop..vBottom (texture rows run top-down).
void Quad(SDL_Texture* texture, const Affine2& m, float x0, float y0, float x1, float y1, float u0, float u1,
          float vTop, float vBottom, SDL_Color c, bool snap = false) {
  // Empty rectangles are dropped here, so DrawSliced() can pass pieces of zero width without
  // checking.
  if (x1 <= x0 || y1 <= y0) return;
  const Vec2 p[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  const Vec2 uv[4] = {{u0, vBottom}, {u1, vBottom}, {u1, vTop}, {u0, vTop}};
  QuadPoints(texture, m, p, uv, c, snap);
}

// ---------------------------------------------------------------- images

struct Box {
  // Local units with y up: (x0, y0) is the lower-left corner.
  float x0, y0, x1, y1;
};

void DrawSimple(const Image& img, const Box& b, Vec2 scale, SDL_Color c, const Affine2& m) {
  Box r = b;
  const Sprite& sp = *img.sprite;
  if (img.preserveAspect && sp.size.x > 0 && sp.size.y > 0) {
    // The largest box of the sprite's shape that fits, centred.
    const float w = b.x1 - b.x0, h = b.y1 - b.y0;
    // A 200 x 100 sprite in a 100 x 100 box gets k = min(0.5, 1) = 0.5, so it is drawn 100 x 50
    // with 25 free above and below.
    const float k = std::min(w / sp.size.x, h / sp.size.y);
    const float fw = sp.size.x * k, fh = sp.size.y * k;
    r = {b.x0 + (w - fw) / 2, b.y0 + (h - fh) / 2, b.x0 + (w + fw) / 2, b.y0 + (h + fh) / 2};
  }
  // The texture is asked for at the size in pixels at which it will be drawn. Without one the
  // image is skipped.
  SDL_Texture* t = SpriteTextures::Get(sp, (r.x1 - r.x0) * scale.x, (r.y1 - r.y0) * scale.y);
  if (t) Quad(t, m, r.x0, r.y0, r.x1, r.y1, 0, 1, 0, 1, c);
}

// Shows the left part of the image: at 0.25 a box 200 wide draws 50 units with u from 0 to 0.25,
// so the picture is cut, not squeezed.
void DrawFilled(const Image& img, const Box& b, Vec2 scale, SDL_Color c, const Affine2& m) {
  const float fill = std::clamp(img.fillAmount, 0.0f, 1.0f);
  if (fill <= 0) return;
  // Asked for at the full box size, so a moving bar does not request a different size at each
  // step.
  SDL_Texture* t = SpriteTextures::Get(*img.sprite, (b.x1 - b.x0) * scale.x, (b.y1 - b.y0) * scale.y);
  if (t) Quad(t, m, b.x0, b.y0, b.x0 + (b.x1 - b.x0) * fill, b.y1, 0, fill, 0, 1, c);
}

// Nine pieces: corners keep their size, edges stretch along one axis, the centre both.
// Borders larger than the rectangle shrink in proportion.
void DrawSliced(const Image& img, const Box& b, Vec2 scale, SDL_Color c, const Affine2& m) {
  const Sprite& sp = *img.sprite;
  const SpriteBorder& br = sp.border;
  // Sized from the sprite, not from the box, because the corners are drawn at the sprite's own
  // size.
  SDL_Texture* t = SpriteTextures::Get(sp, sp.size.x * scale.x, sp.size.y * scale.y);
  if (!t) return;
  const float w = b.x1 - b.x0, h = b.y1 - b.y0;
  // Borders of 30 and 30 in a width of 40 give kx = 2/3: each is drawn 20 wide and nothing is left
  // for the centre. The texture coordinates stay unscaled, so the whole border picture is
  // squeezed.
  const float kx = br.left + br.right > w ? w / (br.left + br.right) : 1;
  const float ky = br.bottom + br.top > h ? h / (br.bottom + br.top) : 1;
  const float xs[4] = {b.x0, b.x0 + br.left * kx, b.x1 - br.right * kx, b.x1};
  const float ys[4] = {b.y0, b.y0 + br.bottom * ky, b.y1 - br.top * ky, b.y1};
  const float us[4] = {0, br.left / sp.size.x, 1 - br.right / sp.size.x, 1};
  // Texture rows run top-down: the bottom edge of the sprite is v = 1.
  const float vs[4] = {1, 1 - br.bottom / sp.size.y, br.top / sp.size.y, 0};
  // Stretched pieces sample half a texel inside their part, so the filter never blends
  // in the border next to them.
  int tw = 1, th = 1;
  SDL_QueryTexture(t, nullptr, nullptr, &tw, &th);
  const float iu = 0.5f / static_cast<float>(tw), iv = 0.5f / static_cast<float>(th);
  // Rows go from bottom to top, as ys does, while vs falls from 1 to 0; the upper edge of a piece
  // is therefore vs[row + 1].
  for (int row = 0; row < 3; ++row) {
    const float insetV = row == 1 ? iv : 0;
    for (int col = 0; col < 3; ++col) {
      const float insetU = col == 1 ? iu : 0;
      Quad(t, m, xs[col], ys[row], xs[col + 1], ys[row + 1], us[col] + insetU, us[col + 1] - insetU,
           vs[row + 1] + insetV, vs[row] - insetV, c);
    }
  }
}

// The sprite repeated at its own size from the lower-left corner; the last row and
// column are cut to fit.
void DrawTiled(const Image& img, const Box& b, Vec2 scale, SDL_Color c, const Affine2& m) {
  const Sprite& sp = *img.sprite;
  const float w = b.x1 - b.x0, h = b.y1 - b.y0;
  Vec2 tile = sp.size;
  // Doubling a tile's sides divides the count by four: 4096 tiles become 1024, which is within the
  // limit.
  constexpr float kMaxTiles = 1024;
  // A huge rectangle of a tiny sprite gets bigger tiles, not thousands of quads.
  while ((w / tile.x) * (h / tile.y) > kMaxTiles) tile = tile * 2.0f;
  SDL_Texture* t = SpriteTextures::Get(sp, tile.x * scale.x, tile.y * scale.y);
  if (!t) return;
  // The small margin keeps rounding in the running sum from adding a sliver of a row when the
  // tiles fit exactly.
  for (float y = b.y0; y < b.y1 - 1e-4f; y += tile.y) {
    const float y1 = std::min(y + tile.y, b.y1);
    // A cut row keeps the lower part of the sprite: with 30 of 100 units left, vTop is 0.7 and
    // rows 0.7 to 1 are shown.
    const float vTop = 1 - (y1 - y) / tile.y;
    for (float x = b.x0; x < b.x1 - 1e-4f; x += tile.x) {
      const float x1 = std::min(x + tile.x, b.x1);
      Quad(t, m, x, y, x1, y1, 0, (x1 - x) / tile.x, vTop, 1, c);
    }
  }
}

// `alpha` is the product of the panel groups above the image and multiplies its own. Invisible or
// empty images return before a texture is asked for.
void DrawImage(const Image& img, const RectTransform& rt, const Affine2& m, float alpha) {
  Color col = img.color;
  col.a *= alpha;
  if (col.a <= 0) return;
  const Vec2 size = rt.Size(), min = rt.RectMin();
  if (size.x <= 0 || size.y <= 0) return;
  const Box b{min.x, min.y, min.x + size.x, min.y + size.y};
  const SDL_Color c = ToSdl(col);
  // Without a sprite the image is a plain rectangle in its colour; only Filled changes its shape,
  // the other types all draw the full box.
  if (!img.sprite) {
    const float fill = img.type == ImageType::Filled ? std::clamp(img.fillAmount, 0.0f, 1.0f) : 1;
    Quad(nullptr, m, b.x0, b.y0, b.x0 + size.x * fill, b.y1, 0, 1, 0, 1, c);
    return;
  }
  // Pixels per local unit on each axis, so textures can be asked for at their size on screen.
  const Vec2 scale = m.AxisScale();
  const SpriteBorder& br = img.sprite->border;
  const bool hasBorder = br.left > 0 || br.right > 0 || br.top > 0 || br.bottom > 0;
  switch (img.type) {
    case ImageType::Simple: DrawSimple(img, b, scale, c, m); break;
    case ImageType::Filled: DrawFilled(img, b, scale, c, m); break;
    case ImageType::Sliced:
      // Without a border there is nothing to slice, so the sprite is stretched whole, and
      // preserveAspect then applies.
      if (hasBorder) {
        DrawSliced(img, b, scale, c, m);
      } else {
        DrawSimple(img, b, scale, c, m);
      }
      break;
    case ImageType::Tiled: DrawTiled(img, b, scale, c, m); break;
  }
}

// ---------------------------------------------------------------- texts

// Font pixel sizes: exact up to 40, then sixteen steps a doubling, so an animated scale
// reuses a few rendered sizes.
int FontBucket(float px) {
  const int v = std::max(4, static_cast<int>(std::lround(px)));
  if (v <= 40) return v;
  // From 64 to 127 the step is 4: 101 gives 100 and 102 gives 104. From 41 to 63 it is 2, so 41
  // becomes 42.
  const int step = 1 << (static_cast<int>(std::floor(std::log2(static_cast<float>(v)))) - 4);
  return (v + step / 2) / step * step;
}

void DrawText(const Text& t, const RectTransform& rt, const Affine2& m, float alpha) {
  if (t.text.empty() || t.fontSize <= 0) return;
  Color col = t.color;
  col.a *= alpha;
  if (col.a <= 0) return;
  const Vec2 scale = m.AxisScale();
  if (scale.x <= 0 || scale.y <= 0) return;
  // The vertical scale alone sets the font size; text under one pixel high is skipped.
  const float px = t.fontSize * scale.y;
  if (px < 1) return;
  const int bucket = FontBucket(px);
  // For 101 pixels the bucket is 100 and k is 1.01: the texture is stretched slightly to make up
  // for the rounding.
  const float k = px / static_cast<float>(bucket);  // drawn pixels per texture pixel
  const Vec2 size = rt.Size(), min = rt.RectMin();
  // The wrap width is in texture pixels, so the box's width in pixels is divided by k. A box
  // without width passes 0.
  const int wrap = size.x > 0 ? static_cast<int>(size.x * scale.x / k) : 0;
  const TextTexture* tt = TextRenderer::Get(t.text, bucket, t.bold, wrap, t.align, t.richText);
  if (!tt) return;
  // Back from texture pixels to local units, because the matrix will scale the quad again.
  const float w = tt->width * k / scale.x, h = tt->height * k / scale.y;
  // Text larger than its box is not cut here; when centred it sticks out equally on both sides.
  float x = min.x + (size.x - w) / 2;
  if (t.align == TextAlign::Left) x = min.x;
  if (t.align == TextAlign::Right) x = min.x + size.x - w;
  const float y = min.y + (size.y - h) / 2;
  // Unrotated text at its own pixel size lands on whole pixels, for crisp glyphs.
  const bool snap = std::abs(m.b) < 1e-4f && std::abs(m.c) < 1e-4f && std::abs(k - 1) < 1e-3f;
  Quad(tt->texture, m, x, y, x + w, y + h, 0, 1, 0, 1, ToSdl(col), snap);
}

// ---------------------------------------------------------------- particles

void DrawParticles(const ParticleEffect& pe, const Affine2& m, float alpha) {
  const int n = pe.particleCount();
  if (n == 0) return;
  State& s = S();
  // World-space particles hold world positions, so the object's own matrix is left out and moving
  // the object does not drag them along.
  const Affine2& space = pe.worldSpace ? s.worldToPixels : m;
  const Vec2 scale = space.AxisScale();
  SDL_Texture* texture = s.dot;
  if (pe.sprite) {
    // One texture serves the whole effect, asked for at the start size enlarged by the randomness.
    // Sharing it lets all the particles go into one batch.
    texture = SpriteTextures::Get(*pe.sprite, pe.startSize.x * scale.x * (1 + pe.randomness),
                                  pe.startSize.y * scale.y * (1 + pe.randomness));
  }
  const Vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  const Particle* ps = pe.particles();
  for (int i = 0; i < n; ++i) {
    const Particle& p = ps[i];
    // The share of its life a particle has used, from 0 to 1; it drives both the fade and the
    // change of size.
    const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    Color col = p.color;
    // With endAlpha 0 a particle halfway through its life has half its colour's alpha, times that
    // of the groups above.
    col.a *= Lerp(1, pe.endAlpha, t) * alpha;
    if (col.a <= 0) continue;
    const Vec2 half = p.size * (Lerp(1, pe.endSize, t) * 0.5f);
    const float r = p.rotation * kDegToRad;
    // Half the width and half the height as rotated vectors. At 0 degrees they are (half.x, 0) and
    // (0, half.y); at 90 degrees (0, half.x) and (-half.y, 0).
    const Vec2 ax{std::cos(r) * half.x, std::sin(r) * half.x};
    const Vec2 ay{-std::sin(r) * half.y, std::cos(r) * half.y};
    const Vec2 c = p.position;
    // Lower-left first and counter-clockwise, matching the order of `uv`.
    const Vec2 corners[4] = {c - ax - ay, c + ax - ay, c + ax + ay, c - ax + ay};
    QuadPoints(texture, space, corners, uv, ToSdl(col));
  }
}

// ---------------------------------------------------------------- tree walk

void PushClip(const RectTransform& rt, const Affine2& m) {
  // The clip is the box around the four mapped corners, since the renderer clips to upright
  // rectangles; a rotated list is clipped to that larger box.
  State& s = S();
  const Vec2 size = rt.Size(), min = rt.RectMin();
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (Vec2 p : {min, min + Vec2{size.x, 0}, min + size, min + Vec2{0, size.y}}) {
    const Vec2 q = m.Apply(p);
    x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
  }
  // Rounded outwards so that pixels at the edge are kept: 10.3 to 20.2 gives x = 10 and a width of
  // 11.
  SDL_Rect r{static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)), 0, 0};
  r.w = std::max(0, static_cast<int>(std::ceil(x1)) - r.x);
  r.h = std::max(0, static_cast<int>(std::ceil(y1)) - r.y);
  if (!s.clips.empty()) {
    SDL_Rect inter{0, 0, 0, 0};
    // Without overlap a clip of zero size is still pushed, so clips nested in it come out empty
    // too and each PopClip() has an entry to remove.
    if (!SDL_IntersectRect(&r, &s.clips.back(), &inter)) inter = {r.x, r.y, 0, 0};
    r = inter;
  }
  // Quads queued so far belong to the clip around this one.
  Flush();
  s.clips.push_back(r);
  SDL_RenderSetClipRect(s.renderer, &s.clips.back());
}

// Undoes one PushClip(). The quads inside are submitted first, then the surrounding clip is
// restored, or clipping is turned off when none is left.
void PopClip() {
  State& s = S();
  Flush();
  s.clips.pop_back();
  SDL_RenderSetClipRect(s.renderer, s.clips.empty() ? nullptr : &s.clips.back());
}

// Draws a node, then its children in order, so children cover their parent and later siblings
// cover earlier ones. `alpha` is passed by value: a group fades its own node and what is below it,
// not its siblings.
void DrawNode(const GameObject& node, const Affine2& parent, float alpha) {
  // An object waiting to be freed is still in the tree, so it is skipped here with all its
  // children.
  if (!node.activeSelf() || node.isDestroyed()) return;
  const RectTransform& rt = node.rect();
  const Affine2 m = parent * rt.LocalMatrix();
  const ScrollList* clip = nullptr;
  // Groups are read in a pass of their own: a group listed after an image on the same object must
  // fade that image too.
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
      // Only noted here, so the node's own images and texts are drawn unclipped wherever the list
      // stands among the components; the clip covers the children.
      clip = list;
    }
  }
  if (clip) PushClip(rt, m);
  for (const auto& child : node.children()) DrawNode(*child, m, alpha);
  if (clip) PopClip();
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
      // Pixel centres are mapped to -1..1, which puts the dot's middle between the four central
      // pixels.
      const float dx = (x + 0.5f) / kSize * 2 - 1, dy = (y + 0.5f) / kSize * 2 - 1;
      const float d = std::sqrt(dx * dx + dy * dy);
      // Full alpha out to 0.6 of the radius, then a fall to 0 at the rim. Squaring it below
      // softens the edge: at 0.8 the value is 0.5, stored as about a quarter of 255.
      const float a = std::clamp((1 - d) * 2.5f, 0.0f, 1.0f);
      // The pitch is in bytes and may include padding, so it is divided by four to step in pixels.
      // The dot is white, so the vertex colour tints it.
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

// The common end of both starts; a null renderer from either arrives here as the failure.
bool Finish(std::string& error) {
  State& s = S();
  if (!s.renderer) {
    // The message is read before Shutdown(), whose SDL calls could replace it.
    error = std::string("the renderer did not start: ") + SDL_GetError();
    Renderer::Shutdown();
    return false;
  }
  SDL_SetRenderDrawBlendMode(s.renderer, SDL_BLENDMODE_BLEND);
  s.dot = MakeDot(s.renderer);
  // Room for 1024 quads, at four vertices and six indices each; larger batches make the vectors
  // grow.
  s.vertices.reserve(4096);
  s.indices.reserve(6144);
  s.clips.reserve(8);
  SpriteTextures::SetRenderer(s.renderer);
  TextRenderer::SetRenderer(s.renderer);
  return true;
}

}  // namespace

uint32_t PixelImage::At(int x, int yFromTop) const {
  // Outside the picture the answer is 0, transparent black.
  if (x < 0 || yFromTop < 0 || x >= width || yFromTop >= height) return 0;
  return pixels[static_cast<size_t>(yFromTop) * width + x];
}

Color PixelImage::ColorAt(int x, int yFromTop) const {
  const uint32_t p = At(x, yFromTop);
  // Red is the top byte and alpha the lowest, the layout ReadPixels() asks for: 0xFF000080 is red
  // at about half alpha.
  return {((p >> 24) & 255) / 255.0f, ((p >> 16) & 255) / 255.0f, ((p >> 8) & 255) / 255.0f, (p & 255) / 255.0f};
}

bool Renderer::InitHeadless(std::string& error) {
  // Frees what an earlier start made, so the renderer can be started again.
  Shutdown();
  State& s = S();
  s.width = Screen::width();
  s.height = Screen::height();
  s.surface = SDL_CreateRGBSurfaceWithFormat(0, s.width, s.height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s.surface) {
    error = std::string("no offscreen frame: ") + SDL_GetError();
    return false;
  }
  // This renderer draws straight into the surface, which therefore has to live as long as it does.
  s.renderer = SDL_CreateSoftwareRenderer(s.surface);
  return Finish(error);
}

bool Renderer::InitWindow(SDL_Window* window, std::string& error) {
  Shutdown();
  State& s = S();
  if (!window) {
    error = "no window to draw in";
    return false;
  }
  s.width = Screen::width();
  s.height = Screen::height();
  s.window = window;
  s.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  // If software fails as well, the renderer stays null and Finish() reports it.
  if (!s.renderer) {
    Log::Line("renderer: no accelerated renderer (%s); drawing in software", SDL_GetError());
    s.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (s.renderer) {
    s.target = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, s.width, s.height);
    // The texture stays the render target between frames; only Present() switches away from it for
    // a moment.
    if (!s.target || SDL_SetRenderTarget(s.renderer, s.target) != 0) {
      error = std::string("no frame texture: ") + SDL_GetError();
      Shutdown();
      return false;
    }
    SDL_SetTextureScaleMode(s.target, SDL_ScaleModeLinear);
  }
  return Finish(error);
}

// Textures belong to the renderer, so the caches are told to let go and the textures are destroyed
// before it, and the surface it draws into goes last. The null checks let this run after a partial
// start or twice in a row.
void Renderer::Shutdown() {
  State& s = S();
  SpriteTextures::SetRenderer(nullptr);
  TextRenderer::SetRenderer(nullptr);
  if (s.dot) SDL_DestroyTexture(s.dot);
  if (s.target) SDL_DestroyTexture(s.target);
  if (s.renderer) SDL_DestroyRenderer(s.renderer);
  if (s.surface) SDL_FreeSurface(s.surface);
  s.dot = nullptr;
  s.target = nullptr;
  s.renderer = nullptr;
  s.surface = nullptr;
  s.window = nullptr;
  s.vertices.clear();
  s.indices.clear();
  s.clips.clear();
  s.batchTexture = nullptr;
}

bool Renderer::ready() { return S().renderer != nullptr; }
// Only InitHeadless() makes a surface.
bool Renderer::headless() { return S().surface != nullptr; }
int Renderer::width() { return S().width; }
int Renderer::height() { return S().height; }
void Renderer::SetClearColor(Color c) { S().clear = c; }
SDL_Renderer* Renderer::sdl() { return S().renderer; }
const RenderStats& Renderer::stats() { return S().stats; }

void Renderer::DrawFrame(const GameObject& root) {
  State& s = S();
  if (!s.renderer) return;
  s.frameStats = {};
  const SDL_Color c = ToSdl(s.clear);
  SDL_RenderSetClipRect(s.renderer, nullptr);
  SDL_SetRenderDrawColor(s.renderer, c.r, c.g, c.b, c.a);
  SDL_RenderClear(s.renderer);
  // World units are pixels from the screen centre, y up; the frame's rows run down.
  const Affine2 world{1, 0, 0, -1, s.width * 0.5f, s.height * 0.5f};
  // At 1920 x 1080 the world point (0, 0) lands on pixel (960, 540) and (0, 100) on (960, 440).
  s.worldToPixels = world;
  s.batchTexture = nullptr;
  DrawNode(root, world, 1);
  // Submits the last batch, which no change of texture or clip has pushed out.
  Flush();
  while (!s.clips.empty()) PopClip();
  s.stats = s.frameStats;
  // Told only after the last batch is submitted, when no waiting quad refers to their textures.
  SpriteTextures::EndFrame();
  TextRenderer::EndFrame();
}

void Renderer::Present() {
  State& s = S();
  if (!s.renderer) return;
  if (!s.window) {
    // Without a window there is nothing to show; flushing carries out SDL's queued commands so
    // that the surface holds the frame.
    SDL_RenderFlush(s.renderer);
    return;
  }
  int ow = 0, oh = 0;
  SDL_SetRenderTarget(s.renderer, nullptr);
  // Asked for each time, so the picture follows a resized window.
  SDL_GetRendererOutputSize(s.renderer, &ow, &oh);
  // Black for the bars where the frame's shape differs from the window's.
  SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
  SDL_RenderClear(s.renderer);
  const ScreenRect box = Window::Letterbox(ow, oh, s.width, s.height);
  const SDL_FRect dst{box.x, box.y, box.width, box.height};
  SDL_RenderCopyF(s.renderer, s.target, nullptr, &dst);
  SDL_RenderPresent(s.renderer);
  // Back to the frame texture, so that the next DrawFrame() and ReadPixels() work on the frame and
  // not on the window.
  SDL_SetRenderTarget(s.renderer, s.target);
}

bool Renderer::ReadPixels(PixelImage& out) {
  State& s = S();
  if (!s.renderer) return false;
  out.width = s.width;
  out.height = s.height;
  // Sized and cleared before reading; after a failure `out` has the frame's size but not its
  // picture.
  out.pixels.assign(static_cast<size_t>(s.width) * s.height, 0);
  // Reads the whole current render target, with rows packed at four bytes a pixel as
  // PixelImage::At() expects.
  if (SDL_RenderReadPixels(s.renderer, nullptr, SDL_PIXELFORMAT_RGBA8888, out.pixels.data(), s.width * 4) != 0) {
    Log::Line("renderer: cannot read the frame back: %s", SDL_GetError());
    return false;
  }
  return true;
}

}  // namespace tiles
