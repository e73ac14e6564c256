// Tween engine: the pool, the timing of tweens and sequences, the handles and the builders.
//
// Every node is a function of its own elapsed time. A root node (one not inside a sequence)
// gains the frame's delta each update; a sequence moves its children to its own time. Steps
// (completions, per-loop steps, callbacks) run in time order: a sequence walks from one
// event to the next, so a step that pauses or kills the running root stops it exactly at
// that step's time, with no left-over time carried into the next child.
//
// While steps run, released slots are only handed out again once the outermost run has
// unwound, so a step that kills its own sequence and builds a new one never reuses the
// node still on the stack.
//
// Contents: pool | timing | running roots | killing | placing children in sequences |
//           building nodes | handles | sequence handles | builders (tween::) | engine
#include "platform/anim/Tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "platform/core/Assert.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/core/Log.h"
#include "platform/input/PanelGroup.h"
#include "platform/scene/Text.h"
#include "platform/anim/TweenNode.h"

namespace tiles {
namespace tweendetail {

struct Access {
  static uint32_t Index(const Tween& t) { return t.index_; }
  static uint32_t Generation(const Tween& t) { return t.generation_; }
  static Tween MakeTween(uint32_t i, uint32_t g) { return Tween(i, g); }
  static Sequence MakeSequence(uint32_t i, uint32_t g) { return Sequence(i, g); }
};

namespace {

constexpr uint32_t kChunk = 256;
// Times closer than this count as the same moment, so sums of float steps never stall.
constexpr double kEps = 1e-7;
constexpr double kNever = std::numeric_limits<double>::infinity();

struct Ref {
  uint32_t index, generation;
};

// The root whose steps are running, and whether it is being completed (steps silent,
// pauses ignored).
struct Run {
  uint32_t root = kNone;
  uint32_t generation = 0;
  bool completing = false;
};

struct Engine {
  std::vector<std::unique_ptr<Node[]>> chunks;
  uint32_t capacity = 0;
  std::vector<uint32_t> freeSlots;
  std::vector<uint32_t> releasedLater;  // slots to hand back once no step runs
  std::vector<Ref> roots;               // in creation order, so updates run in that order
  int active = 0;
  int staleRoots = 0;  // roots released or moved into a sequence since the last compaction
  int busy = 0;       // depth of running steps
  int iterating = 0;  // loops over `roots` in progress: no compaction
  bool updating = false;
  Ease defaultEase = Ease::OutQuad;
  Run run;
};

// --- pool

Engine* gEngine = nullptr;

Engine& CreateEngine() {
  // Never destroyed: objects freed at exit still call the freed hook.
  gEngine = new Engine;
  GameObject::AddFreedHook([](const void* freed) { TweenEngine::KillTarget(freed, false); });
  return *gEngine;
}

inline Engine& E() { return gEngine ? *gEngine : CreateEngine(); }

Node& At(uint32_t i) {
  TILES_ASSERT(i < E().capacity);
  return E().chunks[i / kChunk][i % kChunk];
}

void Grow() {
  Engine& e = E();
  e.chunks.push_back(std::make_unique<Node[]>(kChunk));
  const uint32_t first = e.capacity;
  e.capacity += kChunk;
  e.freeSlots.reserve(e.capacity);
  e.releasedLater.reserve(e.capacity);
  e.roots.reserve(2 * static_cast<size_t>(e.capacity));
  for (uint32_t i = e.capacity; i-- > first;) e.freeSlots.push_back(i);
}

Node* Live(uint32_t index, uint32_t generation) {
  if (generation == 0) return nullptr;
  Engine& e = E();
  if (index >= e.capacity) return nullptr;
  Node& n = At(index);
  return n.inUse && n.generation == generation ? &n : nullptr;
}

Node* Active(const Tween& t) {
  Node* n = Live(Access::Index(t), Access::Generation(t));
  return n && !n->stopped ? n : nullptr;
}

bool Stale(const Ref& r) {
  const Node* n = Live(r.index, r.generation);
  return !n || n->stopped || n->parent != kNone;
}

void CompactRoots() {
  Engine& e = E();
  if (e.iterating > 0 || e.staleRoots == 0) return;
  std::erase_if(e.roots, Stale);
  e.staleRoots = 0;
}

uint32_t Alloc(Prop prop) {
  Engine& e = E();
  if (e.freeSlots.empty()) Grow();
  const uint32_t index = e.freeSlots.back();
  e.freeSlots.pop_back();
  Node& n = At(index);
  TILES_ASSERT(!n.inUse);  // a free slot is never live
  // Fully re-initialised; the text keeps its buffer so reveals stay allocation-free.
  std::string text = std::move(n.text);
  const uint32_t generation = n.generation;
  n = Node{};
  text.clear();
  n.text = std::move(text);
  n.generation = generation;
  n.inUse = true;
  n.prop = prop;
  n.ease = prop == Prop::Sequence ? Ease::Linear : e.defaultEase;
  ++e.active;
  if (e.roots.size() == e.roots.capacity() && e.busy == 0) CompactRoots();
  e.roots.push_back({index, generation});
  return index;
}

void Reclaim(uint32_t index) {
  Node& n = At(index);
  TILES_ASSERT(!n.inUse);  // only released slots go back to the free list
  n.onComplete = nullptr;
  n.onStep = nullptr;
  n.get = nullptr;
  n.set = nullptr;
  n.curve = nullptr;
  E().freeSlots.push_back(index);
}

void ReclaimReleased() {
  Engine& e = E();
  for (uint32_t index : e.releasedLater) Reclaim(index);
  e.releasedLater.clear();
}

void MarkStopped(Node& n) {
  if (n.stopped) return;
  n.stopped = true;
  --E().active;
  if (n.parent == kNone) ++E().staleRoots;
}

// Gives the slot (and its children's) back. Handles die at once; the memory is reused
// only when no step is running.
void Release(uint32_t index) {
  Node& n = At(index);
  if (!n.inUse) return;
  for (uint32_t c = n.firstChild; c != kNone;) {
    const uint32_t next = At(c).next;
    Release(c);
    c = next;
  }
  MarkStopped(n);
  n.inUse = false;
  n.generation = n.generation + 1 == 0 ? 1 : n.generation + 1;
  Engine& e = E();
  if (e.busy > 0) {
    e.releasedLater.push_back(index);
  } else {
    Reclaim(index);
  }
}

// --- timing

double Sanitize(float seconds) { return seconds > 0 ? static_cast<double>(seconds) : 0.0; }

// Loops a node plays: zero-length nodes play once, and so do endless children of a
// sequence (a sequence needs an end).
int EffectiveLoops(const Node& n) {
  if (n.duration <= 0) return 1;
  if (n.loops < 0) return n.parent == kNone ? std::numeric_limits<int>::max() : 1;
  return std::max(1, n.loops);
}

bool Done(const Node& n) { return n.completedLoops >= EffectiveLoops(n); }

double FullLength(const Node& n) {
  const int loops = n.loops < 0 ? 1 : std::max(1, n.loops);
  return n.delay + n.duration * loops;
}

void Layout(uint32_t index) {
  Node& s = At(index);
  s.layoutDirty = false;
  double end = 0, last = 0;
  for (uint32_t c = s.firstChild; c != kNone; c = At(c).next) {
    Node& child = At(c);
    if (child.prop == Prop::Sequence && child.layoutDirty) Layout(c);
    switch (child.placement) {
      case Placement::Append: child.start = end; break;
      case Placement::Join: child.start = last; break;
      case Placement::Insert: child.start = child.at; break;
      case Placement::Prepend:
        for (uint32_t p = s.firstChild; p != c; p = At(p).next) At(p).start += child.at;
        end += child.at;
        last += child.at;
        child.start = 0;
        continue;
    }
    last = child.start;
    end = std::max(end, child.start + FullLength(child));
  }
  s.duration = end;
}

void MarkLayoutDirty(uint32_t parent) {
  for (uint32_t p = parent; p != kNone; p = At(p).parent) At(p).layoutDirty = true;
}

bool IsPunchOrShake(Prop p) {
  return p == Prop::PunchScale || p == Prop::PunchPosition || p == Prop::PunchRotation ||
         p == Prop::ShakePosition;
}

// A zero-length tween sets its value as it is built; the configuration calls that follow
// (a delay, relative, from, a place in a sequence) undo that and apply it again if it
// still holds.
void ApplyEarlyIfZero(Node& n) {
  if (n.started || n.from || n.parent != kNone || n.duration > 0 || n.delay > 0) return;
  if (!HasValue(n.prop) || IsPunchOrShake(n.prop)) return;
  Resolve(n);
  for (int i = 0; i < 4; ++i) n.orig[i] = n.a[i];
  ApplyAt(n, 1, 0);
  n.appliedEarly = true;
}

void UndoEarly(Node& n) {
  if (!n.appliedEarly) return;
  if (n.prop != Prop::TextReveal) Write(n, n.orig);
  n.appliedEarly = false;
  n.resolved = false;
}

void Begin(uint32_t index) {
  Node& n = At(index);
  n.started = true;
  if (n.prop == Prop::Sequence) {
    if (n.layoutDirty) Layout(index);
    n.cursor = 0;
  } else if (!n.resolved) {
    Resolve(n);
  }
}

// Whole changes of its value one full play of a node leaves behind.
float NetChanges(const Node& n) {
  const int loops = n.loops < 0 ? 1 : std::max(1, n.loops);
  if (n.loopType == LoopType::Incremental) return static_cast<float>(loops);
  if (n.loopType == LoopType::Yoyo) return static_cast<float>(loops % 2);
  return 1;
}

// Rewinds a sequence's children for its next loop; an incremental sequence carries each
// child on from where its last loop left it.
void ResetForLoop(uint32_t index, float cycles) {
  Node& n = At(index);
  n.cursor = 0;
  for (uint32_t c = n.firstChild; c != kNone; c = At(c).next) {
    Node& child = At(c);
    child.completed = false;
    child.completedLoops = 0;
    child.elapsed = 0;
    child.cycleBase = cycles * NetChanges(child);
    ResetForLoop(c, child.cycleBase);
  }
}

double NextEvent(uint32_t seq, double s);

// The first event of a child after its local time lt: its start, the end of its delay, a
// loop end, or (for a sequence) one of its own children's events.
double NextLocalEvent(uint32_t index, double lt) {
  const Node& n = At(index);
  if (lt + kEps < 0) return 0;
  if (lt + kEps < n.delay) return n.delay;
  if (n.duration <= 0) return kNever;
  const int loops = EffectiveLoops(n);
  const double k = std::floor((lt + kEps - n.delay) / n.duration) + 1;
  double best = k > loops ? kNever : n.delay + k * n.duration;
  if (n.prop == Prop::Sequence) {
    const double loopStart = n.delay + n.completedLoops * n.duration;
    best = std::min(best, loopStart + NextEvent(index, lt - loopStart));
  }
  return best;
}

// The next moment after s (a sequence's time within its loop) at which one of its
// children has an event.
double NextEvent(uint32_t seq, double s) {
  double best = kNever;
  for (uint32_t c = At(seq).firstChild; c != kNone; c = At(c).next) {
    const Node& child = At(c);
    if (child.completed || child.stopped || child.prop == Prop::Interval) continue;
    const double t = child.start + NextLocalEvent(c, s - child.start);
    if (t > s + kEps) best = std::min(best, t);
  }
  return best;
}

bool Halted() {
  const Run& r = E().run;
  if (r.root == kNone) return false;
  const Node& n = At(r.root);
  if (!n.inUse || n.generation != r.generation || n.stopped || n.completeAsked) return true;
  return !r.completing && n.paused;
}

// Runs one step; false when it halted the running root. While completing, only the
// root's own completion runs.
bool Fire(uint32_t index, TweenCallback Node::*step) {
  const Run& r = E().run;
  Node& n = At(index);
  const TweenCallback& fn = n.*step;
  const bool silent = r.completing && !(index == r.root && step == &Node::onComplete);
  if (fn && !silent) {
    const bool outer = n.inStep;
    n.inStep = true;
    fn();
    n.inStep = outer;
  }
  return !Halted();
}

bool Advance(uint32_t index, double t);

void SeekChildren(uint32_t seq, double s);

// Moves a node to local time t (delay included) without running any step: the way
// back of a yoyo sequence.
void Seek(uint32_t index, double t) {
  Node& n = At(index);
  if (n.stopped || t < n.delay) return;
  if (!n.started) Begin(index);
  const int loops = EffectiveLoops(n);
  const double inLoops = t - n.delay;
  int loop = n.duration > 0 ? static_cast<int>(std::floor(inLoops / n.duration)) : loops - 1;
  loop = std::clamp(loop, 0, loops - 1);
  const double local = std::min(n.duration, inLoops - loop * n.duration);
  if (n.prop == Prop::Sequence) {
    SeekChildren(index, local);
  } else {
    ApplyAt(n, n.duration > 0 ? static_cast<float>(local / n.duration) : 1.0f, loop);
  }
}

void SeekChildren(uint32_t seq, double s) {
  for (uint32_t c = At(seq).firstChild; c != kNone; c = At(c).next) {
    if (s >= At(c).start) Seek(c, s - At(c).start);
  }
}

// Plays a sequence's children forward to time T of its current loop, event by event.
bool AdvanceChildren(uint32_t seq, double T) {
  Node& s = At(seq);
  for (;;) {
    const double b = std::min(T, NextEvent(seq, s.cursor));
    for (uint32_t c = s.firstChild; c != kNone; c = At(c).next) {
      Node& child = At(c);
      if (child.start > b + kEps || child.completed || child.stopped) continue;
      if (!Advance(c, std::max(0.0, b - child.start))) {
        s.cursor = child.start + child.elapsed;
        return false;
      }
    }
    s.cursor = b;
    if (b >= T) return true;
  }
}

bool PlayLoop(uint32_t seq, double local) {
  Node& s = At(seq);
  if (s.loopType == LoopType::Yoyo && s.completedLoops % 2 == 1) {
    SeekChildren(seq, s.duration - local);
    s.cursor = local;
    return true;
  }
  return AdvanceChildren(seq, local);
}

// Moves a node to local time t (delay included), applying its value and running the steps
// it crosses in time order. Returns false when a step halted the running root; the node
// then stands at the time of that step.
bool Advance(uint32_t index, double t) {
  Node& n = At(index);
  if (n.completed || n.stopped) return true;
  if (n.layoutDirty) Layout(index);
  if (t + kEps < n.delay) {
    n.elapsed = t;
    return true;
  }
  if (!n.started) Begin(index);
  for (;;) {
    if (Done(n)) {
      n.completed = true;
      return Fire(index, &Node::onComplete);
    }
    const double loopStart = n.delay + n.completedLoops * n.duration;
    const double loopEnd = loopStart + n.duration;
    const bool ends = t + kEps >= loopEnd;
    const double local = (ends ? loopEnd : t) - loopStart;
    if (n.prop == Prop::Sequence) {
      if (!PlayLoop(index, local)) {
        n.elapsed = loopStart + n.cursor;
        return false;
      }
    } else if (!n.appliedEarly) {  // a zero-length tween set as it was built is not set twice
      ApplyAt(n, n.duration > 0 ? static_cast<float>(local / n.duration) : 1.0f, n.completedLoops);
    }
    if (!ends) {
      n.elapsed = t;
      return true;
    }
    n.elapsed = loopEnd;
    ++n.completedLoops;
    if (!Fire(index, &Node::onStep)) return false;
    if (!Done(n) && n.prop == Prop::Sequence) {
      const bool incremental = n.loopType == LoopType::Incremental;
      ResetForLoop(index, n.cycleBase + (incremental ? static_cast<float>(n.completedLoops) : 0.0f));
    }
  }
}

// --- running roots

void CompleteRoot(uint32_t index);

void RunRoot(uint32_t index, double t, bool completing) {
  Engine& e = E();
  Node& n = At(index);
  const uint32_t generation = n.generation;
  const Run saved = e.run;
  e.run = {index, generation, completing};
  ++e.busy;
  n.running = true;
  Advance(index, t);
  const bool same = n.inUse && n.generation == generation;
  if (same) n.running = false;
  e.run = saved;
  if (same && n.completed) {
    Release(index);
  } else if (same && n.completeAsked) {
    n.completeAsked = false;
    CompleteRoot(index);
  }
  if (--e.busy == 0) ReclaimReleased();
}

// Jumps to the end of all loops (an endless one ends with its current loop); only the
// root's own completion runs.
void CompleteRoot(uint32_t index) {
  Node& n = At(index);
  if (n.running) {
    n.completeAsked = true;  // finished when its running steps unwind
    return;
  }
  if (n.layoutDirty) Layout(index);
  if (n.loops < 0 || (n.started && n.loops <= n.completedLoops)) n.loops = n.completedLoops + 1;
  RunRoot(index, n.delay + EffectiveLoops(n) * n.duration + 1.0, true);
}

// Applies the end values of a node and everything in it, running nothing.
void FinishSilently(uint32_t index) {
  Node& n = At(index);
  if (n.stopped || n.completed) return;
  if (!n.started) Begin(index);
  if (n.prop == Prop::Sequence) {
    for (uint32_t c = n.firstChild; c != kNone; c = At(c).next) FinishSilently(c);
  } else if (!n.appliedEarly) {
    ApplyAt(n, 1, n.loops < 0 ? n.completedLoops : EffectiveLoops(n) - 1);
  }
  n.completed = true;
}

// --- killing

// A child of a sequence stops where it stands (or at its end); its sequence plays on.
void StopChild(uint32_t index, bool complete) {
  Node& n = At(index);
  if (complete) FinishSilently(index);
  MarkStopped(n);
  if (complete && n.onComplete) {
    Engine& e = E();
    ++e.busy;
    const bool outer = n.inStep;
    n.inStep = true;
    n.onComplete();
    n.inStep = outer;
    if (--e.busy == 0) ReclaimReleased();
  }
}

void KillNode(uint32_t index, bool complete) {
  Node& n = At(index);
  if (n.parent != kNone) {
    StopChild(index, complete);
  } else if (complete) {
    CompleteRoot(index);
  } else {
    Release(index);
  }
}

int KillChildrenOf(uint32_t seq, const void* target, bool complete) {
  int count = 0;
  for (uint32_t c = At(seq).firstChild; c != kNone; c = At(c).next) {
    Node& child = At(c);
    if (child.stopped) continue;
    if (child.target == target) {
      StopChild(c, complete);
      ++count;
    } else if (child.prop == Prop::Sequence) {
      count += KillChildrenOf(c, target, complete);
    }
  }
  return count;
}

// --- placing children in sequences

bool ContainsOrIs(uint32_t outer, uint32_t inner) {
  for (uint32_t p = inner; p != kNone; p = At(p).parent) {
    if (p == outer) return true;
  }
  return false;
}

bool AddChild(const Tween& seq, uint32_t child, Placement placement, double at) {
  Node* s = Active(seq);
  if (!s || s->prop != Prop::Sequence) return false;
  const uint32_t si = Access::Index(seq);
  Node& c = At(child);
  if (s->started) {
    Log::Line("tween: a sequence cannot take children once it plays (ignored)");
    return false;
  }
  if (c.stopped || c.parent != kNone || c.started || c.elapsed > 0 || ContainsOrIs(child, si)) {
    Log::Line("tween: only a new tween that is in no sequence can join one (ignored)");
    return false;
  }
  UndoEarly(c);
  ++E().staleRoots;
  c.parent = si;
  c.paused = false;
  c.placement = placement;
  c.at = at;
  if (s->lastChild == kNone) {
    s->firstChild = child;
  } else {
    At(s->lastChild).next = child;
  }
  s->lastChild = child;
  MarkLayoutDirty(si);
  return true;
}

bool AddChild(const Tween& seq, const Tween& t, Placement placement, double at) {
  if (!Active(t)) return false;
  return AddChild(seq, Access::Index(t), placement, at);
}

void AddStep(const Tween& seq, Prop prop, double length, TweenCallback step, Placement placement,
             double at) {
  if (!Active(seq)) return;
  const uint32_t index = Alloc(prop);
  Node& n = At(index);
  n.ease = Ease::Linear;
  if (placement == Placement::Prepend) {
    at = length;  // a prepended interval only moves what is there
  } else {
    n.duration = length;
  }
  n.onComplete = std::move(step);
  if (!AddChild(seq, index, placement, at)) Release(index);
}

// --- building nodes

Tween Build(Prop prop, const void* target, void* object, const float to[4], float duration) {
  const uint32_t index = Alloc(prop);
  Node& n = At(index);
  n.target = target;
  n.object = object;
  for (int i = 0; i < 4; ++i) n.to[i] = to[i];
  n.duration = Sanitize(duration);
  ApplyEarlyIfZero(n);
  TILES_ASSERT(n.inUse);  // a handle names a live slot when it is made
  return Access::MakeTween(index, n.generation);
}

Tween Missing(const char* what) {
  Log::Line("tween: %s tween of a null target (ignored)", what);
  return Tween{};
}

Tween BuildF(Prop prop, const void* target, void* object, float to, float duration) {
  const float v[4] = {to, 0, 0, 0};
  return Build(prop, target, object, v, duration);
}
Tween BuildV2(Prop prop, const void* target, void* object, Vec2 to, float duration) {
  const float v[4] = {to.x, to.y, 0, 0};
  return Build(prop, target, object, v, duration);
}
Tween BuildV3(Prop prop, const void* target, void* object, Vec3 to, float duration) {
  const float v[4] = {to.x, to.y, to.z, 0};
  return Build(prop, target, object, v, duration);
}
Tween BuildC(Prop prop, const void* target, void* object, Color to, float duration) {
  const float v[4] = {to.r, to.g, to.b, to.a};
  return Build(prop, target, object, v, duration);
}

}  // namespace
}  // namespace tweendetail

using namespace tweendetail;

// --- handles

bool Tween::IsActive() const {
  const Node* n = Active(*this);
  return n && !n->completed;
}

bool Tween::IsPlaying() const {
  if (!IsActive()) return false;
  for (uint32_t p = index_; p != kNone; p = At(p).parent) {
    if (At(p).paused) return false;
  }
  return true;
}

int Tween::CompletedLoops() const {
  const Node* n = Active(*this);
  return n ? n->completedLoops : 0;
}

float Tween::Duration() const {
  const Node* n = Active(*this);
  if (!n) return 0;
  if (n->layoutDirty) Layout(index_);
  return static_cast<float>(n->duration);
}

Tween& Tween::Pause() {
  if (Node* n = Active(*this)) {
    if (n->parent != kNone) {
      Log::Line("tween: a sequence's child pauses with its sequence only (ignored)");
    } else {
      n->paused = true;
    }
  }
  return *this;
}

Tween& Tween::Play() {
  if (Node* n = Active(*this)) n->paused = false;
  return *this;
}

void Tween::Kill(bool complete) {
  if (Active(*this)) KillNode(index_, complete);
}

Tween& Tween::SetEase(Ease ease) {
  if (Node* n = Active(*this)) n->ease = ease == Ease::Custom && !n->curve ? Ease::Linear : ease;
  return *this;
}

Tween& Tween::SetEase(EaseCurve curve) {
  if (Node* n = Active(*this)) {
    n->ease = curve ? Ease::Custom : Ease::Linear;
    n->curve = std::move(curve);
  }
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  Node* n = Active(*this);
  if (!n) return *this;
  if (n->started) {
    Log::Line("tween: a delay cannot change once the tween has started (ignored)");
    return *this;
  }
  UndoEarly(*n);
  n->delay = Sanitize(seconds);
  MarkLayoutDirty(n->parent);
  ApplyEarlyIfZero(*n);
  return *this;
}

Tween& Tween::SetLoops(int loops) {
  Node* n = Active(*this);
  if (!n) return *this;
  if (loops == 0) loops = 1;
  if (loops < 0) loops = -1;
  // A running tween told to stop looping finishes the loop it is in.
  if (n->started && loops > 0 && loops <= n->completedLoops) loops = n->completedLoops + 1;
  n->loops = loops;
  MarkLayoutDirty(n->parent);
  return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
  Node* n = Active(*this);
  if (!n) return *this;
  // Switching the kind of a running tween would make its value jump.
  if (!n->started) n->loopType = type;
  return SetLoops(loops);
}

namespace {
// A step of a node cannot be replaced while one of that node's steps runs: the running
// callable would be destroyed under itself.
Node* StepsChangeable(const Tween& t) {
  Node* n = Active(t);
  if (n && n->inStep) {
    Log::Line("tween: a tween's steps cannot change while one of them runs (ignored)");
    return nullptr;
  }
  return n;
}
}  // namespace

Tween& Tween::OnComplete(TweenCallback step) {
  if (Node* n = StepsChangeable(*this)) n->onComplete = std::move(step);
  return *this;
}

Tween& Tween::OnStepComplete(TweenCallback step) {
  if (Node* n = StepsChangeable(*this)) n->onStep = std::move(step);
  return *this;
}

Tween& Tween::From() {
  Node* n = Active(*this);
  if (!n || n->from || n->started || !HasValue(n->prop) || n->prop == Prop::TextReveal ||
      IsPunchOrShake(n->prop)) {
    return *this;
  }
  UndoEarly(*n);
  Read(*n, n->orig);
  for (int i = 0; i < 4; ++i) {
    n->a[i] = n->relative ? n->orig[i] + n->to[i] : n->to[i];
    n->b[i] = n->orig[i];
  }
  if (n->prop == Prop::Rotate) {
    const float turn = std::fmod(n->b[0] - n->a[0] + 540.0f, 360.0f);
    n->b[0] = n->a[0] + (turn < 0 ? turn + 360.0f : turn) - 180.0f;
  }
  n->from = true;
  n->resolved = true;
  Write(*n, n->a);
  return *this;
}

namespace {
// Sets a tween's start, applies it at once and fixes its end.
void FromValue(const Tween& t, const float start[4]) {
  Node* n = Active(t);
  if (!n || n->from || n->started || !HasValue(n->prop) || n->prop == Prop::TextReveal ||
      IsPunchOrShake(n->prop)) {
    return;
  }
  UndoEarly(*n);
  Read(*n, n->orig);
  for (int i = 0; i < 4; ++i) {
    n->a[i] = start[i];
    n->b[i] = n->relative ? n->orig[i] + n->to[i] : n->to[i];
  }
  if (n->prop == Prop::Rotate && !n->relative) {
    const float turn = std::fmod(n->to[0] - n->a[0] + 540.0f, 360.0f);
    n->b[0] = n->a[0] + (turn < 0 ? turn + 360.0f : turn) - 180.0f;
  }
  n->from = true;
  n->fromStart = true;
  n->resolved = true;
  Write(*n, n->a);
}
}  // namespace

Tween& Tween::From(float start) {
  const float v[4] = {start, start, start, start};
  FromValue(*this, v);
  return *this;
}

Tween& Tween::From(Vec2 start) {
  const float v[4] = {start.x, start.y, 0, 0};
  FromValue(*this, v);
  return *this;
}

Tween& Tween::From(Vec3 start) {
  const float v[4] = {start.x, start.y, start.z, 0};
  FromValue(*this, v);
  return *this;
}

Tween& Tween::From(Color start) {
  const float v[4] = {start.r, start.g, start.b, start.a};
  FromValue(*this, v);
  return *this;
}

Tween& Tween::SetRelative() {
  Node* n = Active(*this);
  if (!n || n->relative || n->started) return *this;
  n->relative = true;
  if (n->fromStart) {
    for (int i = 0; i < 4; ++i) n->b[i] = n->orig[i] + n->to[i];
  } else if (n->from) {
    for (int i = 0; i < 4; ++i) n->a[i] = n->orig[i] + n->to[i];
    Write(*n, n->a);
  } else {
    UndoEarly(*n);
    ApplyEarlyIfZero(*n);
  }
  return *this;
}

Tween& Tween::SetTarget(const void* target) {
  if (Node* n = Active(*this)) n->target = target;
  return *this;
}

Tween& Tween::SetClock(TweenClock clock) {
  if (Node* n = Active(*this)) n->songClock = clock == TweenClock::Song;
  return *this;
}

// --- sequence handles

Sequence& Sequence::Append(Tween t) {
  AddChild(*this, t, Placement::Append, 0);
  return *this;
}

Sequence& Sequence::Join(Tween t) {
  AddChild(*this, t, Placement::Join, 0);
  return *this;
}

Sequence& Sequence::Insert(float at, Tween t) {
  AddChild(*this, t, Placement::Insert, Sanitize(at));
  return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
  AddStep(*this, Prop::Interval, Sanitize(seconds), nullptr, Placement::Append, 0);
  return *this;
}

Sequence& Sequence::PrependInterval(float seconds) {
  AddStep(*this, Prop::Interval, Sanitize(seconds), nullptr, Placement::Prepend, 0);
  return *this;
}

Sequence& Sequence::AppendCallback(TweenCallback step) {
  AddStep(*this, Prop::Callback, 0, std::move(step), Placement::Append, 0);
  return *this;
}

Sequence& Sequence::InsertCallback(float at, TweenCallback step) {
  AddStep(*this, Prop::Callback, 0, std::move(step), Placement::Insert, Sanitize(at));
  return *this;
}

// --- builders (tween::)

namespace tween {

Tween Float(const void* target, FloatGetter get, FloatSetter set, float to, float duration) {
  if (!get || !set) return Missing("a float");
  Tween t = tweendetail::BuildF(Prop::FloatFn, target, nullptr, to, 0.001f);
  Node& n = At(Access::Index(t));
  n.get = std::move(get);
  n.set = std::move(set);
  n.object = &n;  // marks it writable; the setter does the writing
  n.duration = Sanitize(duration);
  ApplyEarlyIfZero(n);
  return t;
}

Tween Float(float* value, float to, float duration) {
  if (!value) return Missing("a float");
  return BuildF(Prop::FloatPtr, value, value, to, duration);
}

Tween Vector2(Vec2* value, Vec2 to, float duration) {
  if (!value) return Missing("a vector");
  return BuildV2(Prop::Vec2Ptr, value, value, to, duration);
}

Tween Vector3(Vec3* value, Vec3 to, float duration) {
  if (!value) return Missing("a vector");
  return BuildV3(Prop::Vec3Ptr, value, value, to, duration);
}

Tween Colour(Color* value, Color to, float duration) {
  if (!value) return Missing("a colour");
  return BuildC(Prop::ColorPtr, value, value, to, duration);
}

Tween ColorTo(Image* image, Color to, float duration) {
  if (!image) return Missing("a colour");
  return BuildC(Prop::ImageColor, image, image, to, duration);
}

Tween ColorTo(Text* text, Color to, float duration) {
  if (!text) return Missing("a colour");
  return BuildC(Prop::TextColor, text, text, to, duration);
}

Tween Alpha(Image* image, float to, float duration) {
  if (!image) return Missing("an alpha");
  return BuildF(Prop::ImageAlpha, image, image, to, duration);
}

Tween Alpha(Text* text, float to, float duration) {
  if (!text) return Missing("an alpha");
  return BuildF(Prop::TextAlpha, text, text, to, duration);
}

Tween Alpha(PanelGroup* group, float to, float duration) {
  if (!group) return Missing("an alpha");
  return BuildF(Prop::GroupAlpha, group, group, to, duration);
}

Tween Fill(Image* image, float to, float duration) {
  if (!image) return Missing("a fill");
  return BuildF(Prop::ImageFill, image, image, to, duration);
}

#define TILES_RECT_TWEEN(Name, PropName, Builder, Type)          \
  Tween Name(RectTransform* rect, Type to, float duration) {     \
    if (!rect) return Missing(#Name);                            \
    return Builder(Prop::PropName, rect, rect, to, duration);    \
  }
TILES_RECT_TWEEN(Size, RectSize, BuildV2, Vec2)
TILES_RECT_TWEEN(Anchored, Anchored, BuildV2, Vec2)
TILES_RECT_TWEEN(AnchoredX, AnchoredX, BuildF, float)
TILES_RECT_TWEEN(AnchoredY, AnchoredY, BuildF, float)
TILES_RECT_TWEEN(LocalMove, LocalMove, BuildV3, Vec3)
TILES_RECT_TWEEN(LocalMoveX, LocalMoveX, BuildF, float)
TILES_RECT_TWEEN(LocalMoveY, LocalMoveY, BuildF, float)
TILES_RECT_TWEEN(Move, Move, BuildV3, Vec3)
TILES_RECT_TWEEN(MoveX, MoveX, BuildF, float)
TILES_RECT_TWEEN(MoveY, MoveY, BuildF, float)
TILES_RECT_TWEEN(Scale, Scale, BuildV3, Vec3)
TILES_RECT_TWEEN(Rotate, Rotate, BuildF, float)
#undef TILES_RECT_TWEEN

Tween Scale(RectTransform* rect, float toAll, float duration) {
  return Scale(rect, Vec3{toAll, toAll, toAll}, duration);
}

Tween TextReveal(Text* text, const std::string& to, float duration, bool richText) {
  if (!text) return Missing("a text");
  const uint32_t index = Alloc(Prop::TextReveal);
  Node& n = At(index);
  n.target = text;
  n.object = text;
  n.text.assign(to);
  n.richText = richText;
  n.duration = Sanitize(duration);
  ApplyEarlyIfZero(n);
  TILES_ASSERT(n.inUse);  // a handle names a live slot when it is made
  return Access::MakeTween(index, n.generation);
}

namespace {
Tween Punch(Prop prop, RectTransform* rect, Vec3 punch, float duration, int vibrato, float elasticity) {
  if (!rect) return Missing("a punch");
  Tween t = BuildV3(prop, rect, rect, punch, duration);
  Node& n = At(Access::Index(t));
  n.vibrato = std::max(1, vibrato);
  n.elasticity = std::clamp(elasticity, 0.0f, 1.0f);
  return t;
}
}  // namespace

Tween PunchScale(RectTransform* rect, Vec3 punch, float duration, int vibrato, float elasticity) {
  return Punch(Prop::PunchScale, rect, punch, duration, vibrato, elasticity);
}

Tween PunchPosition(RectTransform* rect, Vec3 punch, float duration, int vibrato, float elasticity) {
  return Punch(Prop::PunchPosition, rect, punch, duration, vibrato, elasticity);
}

Tween PunchRotation(RectTransform* rect, float punchDegrees, float duration, int vibrato,
                    float elasticity) {
  return Punch(Prop::PunchRotation, rect, Vec3{punchDegrees, 0, 0}, duration, vibrato, elasticity);
}

Tween ShakePosition(RectTransform* rect, float duration, float strength, int vibrato, float randomness,
                    bool snapping, bool fadeOut) {
  if (!rect) return Missing("a shake");
  Tween t = BuildV3(Prop::ShakePosition, rect, rect, Vec3{}, duration);
  Node& n = At(Access::Index(t));
  n.strength = std::max(0.0f, strength);
  n.vibrato = std::max(1, vibrato);
  n.randomness = std::clamp(randomness, 0.0f, 180.0f);
  n.snapping = snapping;
  n.fadeOut = fadeOut;
  return t;
}

Sequence NewSequence() {
  const uint32_t index = Alloc(Prop::Sequence);
  TILES_ASSERT(At(index).inUse);
  return Access::MakeSequence(index, At(index).generation);
}

}  // namespace tween

// --- engine

void TweenEngine::Update(float dt, float songDt) {
  Engine& e = E();
  if (e.updating) {
    Log::Line("tween: Update called from a tween step (ignored)");
    return;
  }
  const double step = dt > 0 ? static_cast<double>(dt) : 0.0;  // NaN and negatives count as 0
  const double songStep = songDt > 0 ? static_cast<double>(songDt) : 0.0;
  e.updating = true;
  ++e.iterating;
  // Tweens built during this update wait for the next one.
  for (size_t i = 0, count = e.roots.size(); i < count; ++i) {
    const Ref r = e.roots[i];
    const Node* n = Live(r.index, r.generation);
    if (!n || n->stopped || n->parent != kNone || n->paused) continue;
    RunRoot(r.index, n->elapsed + (n->songClock ? songStep : step), false);
  }
  --e.iterating;
  e.updating = false;
  CompactRoots();
}

int TweenEngine::KillTarget(const void* target, bool complete) {
  if (!target) return 0;
  Engine& e = E();
  if (e.active == 0) return 0;
  int count = 0;
  ++e.iterating;
  for (size_t i = 0, total = e.roots.size(); i < total; ++i) {
    const Ref r = e.roots[i];
    const Node* n = Live(r.index, r.generation);
    if (!n || n->stopped || n->parent != kNone) continue;
    if (n->target == target) {
      KillNode(r.index, complete);
      ++count;
    } else if (n->prop == Prop::Sequence) {
      count += KillChildrenOf(r.index, target, complete);
    }
  }
  --e.iterating;
  if (e.busy == 0) CompactRoots();
  return count;
}

void TweenEngine::KillAll(bool complete) {
  Engine& e = E();
  ++e.iterating;
  for (size_t i = 0, total = e.roots.size(); i < total; ++i) {
    const Ref r = e.roots[i];
    const Node* n = Live(r.index, r.generation);
    if (n && !n->stopped && n->parent == kNone) KillNode(r.index, complete);
  }
  --e.iterating;
  if (e.busy == 0) CompactRoots();
}

void TweenEngine::SetDefaultEase(Ease ease) { E().defaultEase = ease == Ease::Custom ? Ease::OutQuad : ease; }

Ease TweenEngine::DefaultEase() { return E().defaultEase; }

int TweenEngine::ActiveCount() { return E().active; }

void TweenEngine::Reserve(int tweens, int sequences) {
  const int64_t wanted = static_cast<int64_t>(std::max(0, tweens)) + std::max(0, sequences);
  while (static_cast<int64_t>(E().capacity) < wanted) Grow();
}

}  // namespace tiles
