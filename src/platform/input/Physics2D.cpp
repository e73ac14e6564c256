#include "platform/input/Physics2D.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/input/BoxTrigger.h"
#include "platform/scene/GameObject.h"

namespace tiles {
namespace {

struct Volume {
  BoxTrigger* trigger = nullptr;  // nullptr once its object is freed
  uint32_t id = 0;                // registration order: stable, and the tie-break everywhere
  bool live = false;
  bool axisAligned = true;
  Vec2 corners[4];
  float minX = 0, maxX = 0, minY = 0, maxY = 0;
};

struct World {
  std::vector<Volume> volumes;  // ascending id
  std::vector<int> sweep;       // live volumes by ascending minX
  std::vector<uint64_t> previous, current, exits;
  uint32_t nextId = 1;
  bool hooked = false;
  bool hasDead = false;
};

World& W() {
  static World world;
  return world;
}

uint64_t PairKey(uint32_t a, uint32_t b) {
  if (a > b) std::swap(a, b);
  return (static_cast<uint64_t>(a) << 32) | b;
}

void Measure(Volume& v) {
  const Affine2 m = v.trigger->transform()->WorldMatrix();
  v.trigger->WorldCorners(m, v.corners);
  v.axisAligned = m.b == 0 && m.c == 0;
  v.minX = v.maxX = v.corners[0].x;
  v.minY = v.maxY = v.corners[0].y;
  for (const Vec2& p : v.corners) {
    v.minX = std::min(v.minX, p.x);
    v.maxX = std::max(v.maxX, p.x);
    v.minY = std::min(v.minY, p.y);
    v.maxY = std::max(v.maxY, p.y);
  }
}

// True when the projections of the two quads on the normals of `a`'s edges all overlap.
bool OverlapOnAxesOf(const Vec2 a[4], const Vec2 b[4]) {
  for (int i = 0; i < 4; ++i) {
    const Vec2 edge = a[(i + 1) % 4] - a[i];
    const Vec2 axis{-edge.y, edge.x};
    float aMin = 0, aMax = 0, bMin = 0, bMax = 0;
    for (int k = 0; k < 4; ++k) {
      const float pa = a[k].x * axis.x + a[k].y * axis.y;
      const float pb = b[k].x * axis.x + b[k].y * axis.y;
      aMin = k == 0 ? pa : std::min(aMin, pa);
      aMax = k == 0 ? pa : std::max(aMax, pa);
      bMin = k == 0 ? pb : std::min(bMin, pb);
      bMax = k == 0 ? pb : std::max(bMax, pb);
    }
    if (aMax <= bMin || bMax <= aMin) return false;
  }
  return true;
}

// Boxes overlap when they share some area; boxes that only touch do not.
bool Overlap(const Volume& a, const Volume& b) {
  if (a.maxY <= b.minY || b.maxY <= a.minY || a.maxX <= b.minX || b.maxX <= a.minX) return false;
  if (a.axisAligned && b.axisAligned) return true;
  return OverlapOnAxesOf(a.corners, b.corners) && OverlapOnAxesOf(b.corners, a.corners);
}

Volume* FindById(uint32_t id) {
  auto& volumes = W().volumes;
  auto it = std::lower_bound(volumes.begin(), volumes.end(), id,
                             [](const Volume& v, uint32_t wanted) { return v.id < wanted; });
  return it != volumes.end() && it->id == id ? &*it : nullptr;
}

void Forget(const void* freed) {
  World& w = W();
  for (Volume& v : w.volumes) {
    if (v.trigger == freed) {
      v.trigger = nullptr;
      v.live = false;
      w.hasDead = true;
    }
  }
}

void RemoveDead() {
  World& w = W();
  if (!w.hasDead) return;
  std::erase_if(w.volumes, [](const Volume& v) { return v.trigger == nullptr; });
  w.hasDead = false;
}

// Walks `o` up to the root; out[0] is `o`. Returns the chain's length (capped).
constexpr int kMaxDepth = 64;
int Ancestry(const GameObject* o, const GameObject* out[kMaxDepth]) {
  int n = 0;
  for (; o && n < kMaxDepth; o = o->parent()) out[n++] = o;
  return n;
}

// True when `a` is drawn after `b` in tree order (pre-order: a parent before its children,
// earlier siblings before later ones). `decided` is false for one object or two trees.
bool DrawnAfter(const GameObject* a, const GameObject* b, bool& decided) {
  decided = false;
  if (a == b) return false;
  const GameObject* ca[kMaxDepth];
  const GameObject* cb[kMaxDepth];
  int i = Ancestry(a, ca) - 1;
  int j = Ancestry(b, cb) - 1;
  if (ca[i] != cb[j]) return false;  // different trees
  while (i > 0 && j > 0 && ca[i - 1] == cb[j - 1]) {
    --i;
    --j;
  }
  decided = true;
  if (i == 0) return false;  // a is an ancestor of b: drawn before it
  if (j == 0) return true;   // b is an ancestor of a
  return ca[i - 1]->SiblingIndex() > cb[j - 1]->SiblingIndex();
}

void Dispatch(uint64_t key) {
  Volume* a = FindById(static_cast<uint32_t>(key >> 32));
  Volume* b = FindById(static_cast<uint32_t>(key & 0xffffffffu));
  if (!a || !b || !a->trigger || !b->trigger) return;
  BoxTrigger* ta = a->trigger;
  BoxTrigger* tb = b->trigger;
  // Copies: a callback may free its own volume (and with it the callback).
  if (auto call = ta->onExit) call(*tb);
  // The first callback may have freed the other volume, or registered new ones.
  b = FindById(static_cast<uint32_t>(key & 0xffffffffu));
  a = FindById(static_cast<uint32_t>(key >> 32));
  if (!a || !b || !a->trigger || !b->trigger) return;
  if (auto call = b->trigger->onExit) call(*a->trigger);
}

}  // namespace

void Physics2D::Register(BoxTrigger* volume) {
  if (!volume) return;
  World& w = W();
  if (!w.hooked) {
    w.hooked = true;
    GameObject::AddFreedHook([](const void* freed) { Forget(freed); });
  }
  for (const Volume& v : w.volumes) {
    if (v.trigger == volume) return;  // already known
  }
  Volume v;
  v.trigger = volume;
  v.id = w.nextId++;
  w.volumes.push_back(v);
}

void Physics2D::Update() {
  World& w = W();
  RemoveDead();

  // 1. Where every live volume is now.
  w.sweep.clear();
  for (size_t i = 0; i < w.volumes.size(); ++i) {
    Volume& v = w.volumes[i];
    v.live = v.trigger->IsLive();
    if (!v.live) continue;
    Measure(v);
    w.sweep.push_back(static_cast<int>(i));
  }

  // 2. Overlapping pairs, by sweeping along x.
  std::sort(w.sweep.begin(), w.sweep.end(), [&w](int a, int b) {
    const Volume& va = w.volumes[a];
    const Volume& vb = w.volumes[b];
    return va.minX != vb.minX ? va.minX < vb.minX : va.id < vb.id;
  });
  w.current.clear();
  for (size_t i = 0; i < w.sweep.size(); ++i) {
    const Volume& a = w.volumes[w.sweep[i]];
    for (size_t j = i + 1; j < w.sweep.size(); ++j) {
      const Volume& b = w.volumes[w.sweep[j]];
      if (b.minX >= a.maxX) break;
      if (Overlap(a, b)) w.current.push_back(PairKey(a.id, b.id));
    }
  }
  std::sort(w.current.begin(), w.current.end());

  // 3. Pairs that stopped overlapping while both volumes stayed live raise exit events;
  // pairs with a hidden or freed volume are simply forgotten.
  w.exits.clear();
  std::set_difference(w.previous.begin(), w.previous.end(), w.current.begin(), w.current.end(),
                      std::back_inserter(w.exits));
  std::erase_if(w.exits, [](uint64_t key) {
    const Volume* a = FindById(static_cast<uint32_t>(key >> 32));
    const Volume* b = FindById(static_cast<uint32_t>(key & 0xffffffffu));
    return !a || !b || !a->live || !b->live;
  });
  std::swap(w.previous, w.current);

  for (size_t i = 0; i < w.exits.size(); ++i) Dispatch(w.exits[i]);
}

BoxTrigger* Physics2D::PointQuery(Vec2 world) {
  BoxTrigger* best = nullptr;
  uint32_t bestId = 0;
  for (const Volume& v : W().volumes) {
    if (!v.trigger || !v.trigger->IsLive() || !v.trigger->ContainsWorldPoint(world)) continue;
    bool decided = false;
    const bool above = best && DrawnAfter(v.trigger->gameObject(), best->gameObject(), decided);
    // Same object or unrelated trees: the later volume is on top.
    if (!best || above || (!decided && v.id > bestId)) {
      best = v.trigger;
      bestId = v.id;
    }
  }
  return best;
}

int Physics2D::volumeCount() {
  int n = 0;
  for (const Volume& v : W().volumes) n += v.trigger != nullptr;
  return n;
}

int Physics2D::overlapCount() { return static_cast<int>(W().previous.size()); }

void Physics2D::Reset() {
  World& w = W();
  w.volumes.clear();
  w.sweep.clear();
  w.previous.clear();
  w.current.clear();
  w.exits.clear();
}

}  // namespace tiles
