#include "platform/render/SpritePreparation.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Assert.h"
#include "platform/render/ImageDraw.h"
#include "platform/render/Quads.h"
#include "platform/render/RenderState.h"
#include "platform/render/TreeDraw.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/ParticleEffect.h"

namespace tiles::render_detail {
namespace {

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
    const bool background = FramePart(m, r, part, dst) && IsBackgroundPart(part);
    if (!background) part = {};
    if (!background && px.x * px.y > screen) return;
    out.push_back({&sp, Side(px.x), Side(px.y), part, shown});
  }
}

void WantNodeAt(const GameObject& node, const Affine2& m, const std::vector<const Sprite*>& named, bool shown,
                std::vector<PreparedSprite>& out);

// The frame's cover not yet reached by the walk (what comes before it is not shown).
const GameObject* pendingCover = nullptr;

// `shown`: the node is active with its ancestors, so the coming frame draws its own sprites,
// unless it lies under the frame's cover (the loading overlay's black), where they come behind.
void WantNode(const GameObject& node, const Affine2& parent, const std::vector<const Sprite*>& named, bool shown,
              std::vector<PreparedSprite>& out) {
  if (node.IsDestroyed()) return;
  shown = shown && node.activeSelf();
  const bool underCover = pendingCover && &node != pendingCover;
  if (underCover && !node.IsAncestorOf(pendingCover)) shown = false;
  if (&node == pendingCover) pendingCover = nullptr;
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

// The sprites on no image of the tree: those the screens hold to swap in.
void OnImages(const GameObject& node, std::vector<const Sprite*>& held) {
  for (const auto& c : node.components()) {
    if (const auto* img = dynamic_cast<const Image*>(c.get()); img && img->sprite) {
      held.erase(std::remove(held.begin(), held.end(), img->sprite), held.end());
    }
  }
  for (const auto& child : node.children()) OnImages(*child, held);
}

// The pictures of the tree in drawing order, those under `cover` not shown. What shows once
// the cover goes (the menu under the loading overlay) is rasterised behind it before what
// stays hidden (the popups, the end screen), so it is ready when the overlay fades.
std::vector<PreparedSprite> Wanted(const GameObject& root, const std::vector<const Sprite*>& held, const GameObject* cover) {
  const Affine2& world = S().worldToPixels;
  std::vector<PreparedSprite> uncovered;
  WantNode(root, world, held, true, uncovered);
  if (!cover) return uncovered;
  std::vector<PreparedSprite> covered;
  pendingCover = cover;
  WantNode(root, world, held, true, covered);
  pendingCover = nullptr;
  TILES_ASSERT(covered.size() == uncovered.size());  // the cover only hides: the same pictures
  std::vector<PreparedSprite> ordered;
  for (const bool active : {true, false}) {
    for (size_t i = 0; i < covered.size(); ++i) {
      if (uncovered[i].shown == active) ordered.push_back(covered[i]);
    }
  }
  return ordered;
}

}  // namespace

std::vector<PreparedSprite> SpritesToPrepare(const GameObject& root, const std::vector<const Sprite*>& named) {
  const State& s = S();
  std::vector<const Sprite*> held = named;
  OnImages(root, held);
  std::vector<PreparedSprite> wanted = Wanted(root, held, FrameCover(root, s.worldToPixels));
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
  return kept;
}

}  // namespace tiles::render_detail
