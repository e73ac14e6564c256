#include "platform/render/TreeDraw.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/input/PanelGroup.h"
#include "platform/input/ScrollList.h"
#include "platform/render/ImageDraw.h"
#include "platform/render/Quads.h"
#include "platform/render/RenderState.h"
#include "platform/render/SpriteTextures.h"
#include "platform/render/TextRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/ParticleEffect.h"
#include "platform/scene/Text.h"

namespace tiles::render_detail {

namespace {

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
  // (fewer lines may wrap at a smaller size, so a second step can be needed), but not below its
  // floor; there, the lines its height holds are kept and the last ends in an ellipsis.
  const float room = size.y * scale.y, smallest = std::fmax(4.0f, t.minFontSize * scale.y);
  const auto tallAt = [&](float at, int* lines) {
    const int exact = FontSize(at);
    const TextTexture* measured = TextRenderer::Get(t.text, exact, t.bold, wrapAt(at / exact), t.align, t.richText);
    if (!measured) return 0.0f;
    if (lines) *lines = std::max(1, static_cast<int>((room + 0.5f) / (measured->lineHeight * at / exact)));
    return measured->height * at / exact;
  };
  for (int step = 0; t.shrinkToFit && size.y > 0 && step < 3; ++step) {
    const float tall = tallAt(px, nullptr);
    if (tall <= room + 0.5f || px <= smallest) break;
    px = std::fmax(smallest, px * room / tall);
  }
  int maxLines = 0;
  if (t.shrinkToFit && t.minFontSize > 0 && size.y > 0 && px <= smallest) {
    int fit = 0;
    if (tallAt(px, &fit) > room + 0.5f) maxLines = fit;
  }
  const int bucket = FontPixels(t, px);
  const float k = px / static_cast<float>(bucket);  // drawn pixels per texture pixel
  const TextTexture* tt = TextRenderer::Get(t.text, bucket, t.bold, wrapAt(k), t.align, t.richText, maxLines);
  if (!tt) return;
  const float w = tt->width * k / scale.x, h = tt->height * k / scale.y;
  float x = min.x + (size.x - w) / 2;
  if (t.align == TextAlign::Left) x = min.x;
  if (t.align == TextAlign::Right) x = min.x + size.x - w;
  const float y = min.y + (size.y - h) / 2;
  Quad(tt->texture, m, x, y, x + w, y + h, 0, 1, 0, 1, ToSdl(col));
}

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

}  // namespace

void PopClip() {
  State& s = S();
  s.clips.pop_back();
  SDL_RenderSetClipRect(s.renderer, s.clips.empty() ? nullptr : &s.clips.back());
}

namespace {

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

float GroupAlpha(const GameObject& node, float alpha) {
  for (const auto& c : node.components()) {
    if (const auto* g = dynamic_cast<const PanelGroup*>(c.get()); g && g->enabled) {
      alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
    }
  }
  return alpha;
}

bool CoversFrame(const Image& img, const RectTransform& rt, const Affine2& m, float alpha) {
  if (!img.enabled || img.sprite || ToSdl(Color{0, 0, 0, img.color.a * alpha}).a != 255) return false;
  if (img.type == ImageType::Filled && img.fillAmount < 1) return false;
  if (!Unturned(m)) return false;
  const Vec2 size = rt.Size(), min = rt.RectMin();
  const Vec2 p0 = Round(m.Apply(min)), p1 = Round(m.Apply(min + size));
  const State& s = S();
  return std::min(p0.x, p1.x) <= 0 && std::min(p0.y, p1.y) <= 0 && std::max(p0.x, p1.x) >= static_cast<float>(s.width) &&
         std::max(p0.y, p1.y) >= static_cast<float>(s.height);
}

// The walk of FrameCover, in drawing order; a clipping list's children never cover the frame.
void FindCover(const GameObject& node, const Affine2& parent, float alpha, const GameObject*& found) {
  if (!node.activeSelf() || node.IsDestroyed()) return;
  const RectTransform& rt = node.rect();
  const Affine2 m = parent * rt.LocalMatrix();
  alpha = GroupAlpha(node, alpha);
  if (alpha <= 0) return;
  for (const auto& c : node.components()) {
    if (const auto* list = dynamic_cast<const ScrollList*>(c.get()); list && list->enabled && list->clip) return;
    if (const auto* img = dynamic_cast<const Image*>(c.get()); img && CoversFrame(*img, rt, m, alpha)) found = &node;
  }
  for (const auto& child : node.children()) FindCover(*child, m, alpha, found);
}

}  // namespace

const GameObject* FrameCover(const GameObject& root, const Affine2& world) {
  const GameObject* found = nullptr;
  FindCover(root, world, 1, found);
  return found;
}

void DrawNode(const GameObject& node, const Affine2& parent, float alpha) {
  if (!node.activeSelf() || node.IsDestroyed()) return;
  State& s = S();
  // Under the frame's cover only the way down to it is walked: nothing before it shows, so
  // none of its pictures or texts is drawn, made or waited for.
  const bool underCover = s.frameCover && &node != s.frameCover;
  if (underCover && !node.IsAncestorOf(s.frameCover)) return;
  if (&node == s.frameCover) s.frameCover = nullptr;
  const RectTransform& rt = node.rect();
  const Affine2 m = parent * rt.LocalMatrix();
  if (underCover) {
    for (const auto& child : node.children()) DrawNode(*child, m, alpha);
    return;
  }
  // The rows of a list stack inside its content, each within its own rectangle: those off
  // the viewport are skipped (a list of a thousand draws the few it shows).
  const bool rows = S().stackedRows == &node;
  const ScrollList* clip = nullptr;
  alpha = GroupAlpha(node, alpha);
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

}  // namespace tiles::render_detail
