// TweenNode (engine internals): the pooled record behind every Tween and Sequence handle.
//
// One node type serves plain tweens, sequences, callbacks and intervals, so a sequence can
// hold any of them as children. Children hang off their sequence as an intrusive list of
// pool indices; the pool never moves a node, so indices and references stay valid while
// steps run. Values are kept as up to four floats (x, y, z, w or r, g, b, a), whatever the
// property, so one interpolation serves them all.
#pragma once

#include <cstdint>
#include <string>

#include "platform/anim/Tween.h"

namespace tiles::tweendetail {

constexpr uint32_t kNone = 0xFFFFFFFFu;

// What a node animates. Interval and Callback carry no value; Sequence plays children.
enum class Prop : uint8_t {
  Interval,
  Callback,
  Sequence,
  FloatPtr,
  FloatFn,
  Vec2Ptr,
  Vec3Ptr,
  ColorPtr,
  ImageColor,
  TextColor,
  ImageAlpha,
  TextAlpha,
  GroupAlpha,
  ImageFill,
  RectSize,
  Anchored,
  AnchoredX,
  AnchoredY,
  LocalMove,
  LocalMoveX,
  LocalMoveY,
  Move,
  MoveX,
  MoveY,
  Scale,
  Rotate,
  TextReveal,
  PunchScale,
  PunchPosition,
  PunchRotation,
  ShakePosition,
};

// How a child was placed on its sequence's timeline (the layout is worked out from these).
enum class Placement : uint8_t { Append, Join, Insert, Prepend };

struct Node {
  // --- hot: what an update of a plain tween reads (the first cache lines)
  uint32_t generation = 1;  // handles match it; bumped when the slot is released
  bool inUse = false;       // the slot is allocated
  bool stopped = false;     // killed or finished: handles answer "not active"
  bool started = false;     // its start value has been read
  bool completed = false;
  bool paused = false;
  bool running = false;        // its steps are being advanced right now
  bool completeAsked = false;  // Complete() was asked while it ran: done when it unwinds
  bool inStep = false;         // one of its own steps is running (and may not be replaced)
  bool songClock = false;      // a root that runs on the song clock instead of the game clock
  Prop prop = Prop::Interval;
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::OutQuad;
  bool layoutDirty = false;
  uint32_t parent = kNone;
  int loops = 1;          // -1: without end
  int completedLoops = 0;
  float cycleBase = 0;    // whole changes added by an incremental sequence's earlier loops
  double delay = 0;
  double duration = 0;    // one loop; a sequence's comes from its layout
  double elapsed = 0;     // own time, delay included
  void* object = nullptr;        // what it writes
  float a[4] = {0, 0, 0, 0};     // start, resolved when the tween starts
  float b[4] = {0, 0, 0, 0};     // end

  // --- place in a sequence
  uint32_t firstChild = kNone, lastChild = kNone, next = kNone;
  Placement placement = Placement::Append;
  double at = 0;          // Insert: the time asked for; Prepend: the interval's length
  double start = 0;       // where the layout put the child on the parent's timeline
  double cursor = 0;      // sequences: the time reached within the current loop

  // --- value set-up
  const void* target = nullptr;  // what KillTarget and the freed hook name it by
  bool from = false, relative = false, resolved = false, appliedEarly = false;
  bool fromStart = false;  // "from" with a start of its own (else from the given value)
  float to[4] = {0, 0, 0, 0};    // the value the caller gave
  float orig[4] = {0, 0, 0, 0};  // the value before an early apply, to undo it
  EaseCurve curve;

  // --- punch and shake
  int vibrato = 10;
  float elasticity = 1, strength = 0, randomness = 90;
  bool snapping = false, fadeOut = true;
  int shakeSegment = -1;
  float shakeAngle = 0;
  Vec2 shakeFrom{0, 0}, shakeTo{0, 0};

  // --- text reveal (capacity kept across reuse, so steady reveals do not allocate)
  std::string text;
  bool richText = false;

  tween::FloatGetter get;
  tween::FloatSetter set;
  TweenCallback onComplete, onStep;
};

// Value access, in TweenValues.cpp.
int Components(Prop prop);
bool HasValue(Prop prop);
void Read(const Node& n, float out[4]);
void Write(Node& n, const float v[4]);
// Reads the start value and works out the end, as the tween starts.
void Resolve(Node& n);
// Applies the value at `progress` 0..1 of loop `loop` (loop counts for incremental loops).
void ApplyAt(Node& n, float progress, int loop);
float EaseValue(const Node& n, float p);

}  // namespace tiles::tweendetail
