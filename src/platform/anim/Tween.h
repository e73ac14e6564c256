// Tween: timed animations of one value, and sequences of them.
//
// A tween is a function of its own elapsed time: value = lerp(start, end, ease(t / d)).
// The start value is read when the tween starts (after its delay; a sequence child when
// the sequence reaches it), not when it is built. A "from" tween swaps the ends and applies
// its start value at once. A tween of zero length sets its value at once and completes at
// the next tween update. Killing stops a tween where it stands, without its completion
// step, unless killed with completion.
//
// Handles (Tween, Sequence) are small values: an index into the engine's pool and a
// generation. A handle to a tween that has finished or was freed is safe to use: every
// call on it is a no-op and queries answer "not active". Tweens and sequences are pooled
// and their steps are InplaceFunctions, so building them allocates nothing after warm-up.
//
// Every tween carries its target (the object whose value it changes, or any pointer the
// caller names for plain value tweens), so KillTarget(target) stops them all; the engine
// also kills the tweens of objects and components that are freed.
//
// Steps (completions, per-loop steps, sequence callbacks) run in time order inside
// TweenEngine::Update. A step may kill, complete or pause the sequence running it, or
// build new tweens: a root paused in a step stops exactly at that step's time, and tweens
// built in a step start on the next update. Complete() applies every end value but runs
// only the completion of what was completed, not the steps inside it.
//
// Contents: types | the handle | sequences | builders | engine
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/InplaceFunction.h"
#include "platform/core/Math.h"

namespace tiles {

class Image;
class Text;
class PanelGroup;
class RectTransform;
namespace tweendetail {
struct Access;  // the engine's way into handles (Tween.cpp)
}

// --- types
enum class Ease { Linear, InQuad, OutQuad, InOutQuad, Custom };
enum class LoopType { Restart, Yoyo, Incremental };
// The clock a tween runs on: the game's, or the song clock (the game clock bent to the music
// as heard, see Time). A sequence's children run on their sequence's clock.
enum class TweenClock { Game, Song };

// An ease curve of the caller's: maps 0..1 to eased progress (may overshoot).
using EaseCurve = InplaceFunction<float(float), 32>;
using TweenCallback = InplaceFunction<void(), 64>;

// --- the handle
class Tween {
 public:
  Tween() = default;

  bool IsActive() const;   // built and not yet finished or killed
  bool IsPlaying() const;  // active and not paused
  int CompletedLoops() const;
  float Duration() const;  // one loop, without the delay

  Tween& Pause();
  Tween& Play();
  // Stops it. With complete = true its end value is applied and its completion step runs.
  void Kill(bool complete = false);
  // Jumps to the end (of all loops; infinite loops end at the current loop's end).
  void Complete() { Kill(true); }

  Tween& SetEase(Ease ease);
  Tween& SetEase(EaseCurve curve);
  Tween& SetDelay(float seconds);
  // loops: 1 plays once, -1 loops without end. Changeable while running: a running tween
  // given no more loops than it has done finishes the loop it is in. The loop kind
  // (Restart unless given) is fixed once the tween has started; SetLoops(n) keeps it.
  Tween& SetLoops(int loops);
  Tween& SetLoops(int loops, LoopType type);
  Tween& OnComplete(TweenCallback step);
  Tween& OnStepComplete(TweenCallback step);  // at the end of every loop
  Tween& From();                              // play from the given value to the current one
  // Plays from `start` to the given value; the start is applied at once. A single number
  // sets every axis (scale from 0); extra axes are ignored by one-number tweens.
  Tween& From(float start);
  Tween& From(Vec2 start);
  Tween& From(Vec3 start);
  Tween& From(Color start);
  Tween& SetRelative();                       // the end value is an offset from the start
  Tween& SetTarget(const void* target);
  Tween& SetClock(TweenClock clock);

  bool operator==(const Tween&) const = default;

 protected:
  friend class TweenEngine;
  friend struct tweendetail::Access;
  Tween(uint32_t index, uint32_t generation) : index_(index), generation_(generation) {}
  uint32_t index_ = 0;
  uint32_t generation_ = 0;  // 0 never names a live tween
};

// --- sequences
// Children play on the sequence's timeline; a child's start value is read when the
// sequence reaches it. A sequence with no children completes at the next tween update.
// The sequence owns its children: they pause with it, and a child's handle may only be
// killed or queried (killing a child stops it alone; the sequence plays on). A sequence
// takes children only until it first plays. Within a sequence, an endless child counts as
// one loop. A sequence plays its timeline linearly (its own ease is ignored); on the way
// back of a yoyo loop its children's values run backwards without running their steps.
// Incremental sequence loops carry each child on from where its last loop left it.
class Sequence : public Tween {
 public:
  Sequence() = default;

  Sequence& Append(Tween t);               // after everything so far
  Sequence& Join(Tween t);                 // at the start of the last appended child
  Sequence& Insert(float at, Tween t);     // at an absolute time
  Sequence& AppendInterval(float seconds);
  Sequence& PrependInterval(float seconds);
  Sequence& AppendCallback(TweenCallback step);
  Sequence& InsertCallback(float at, TweenCallback step);

  // Chainable setters that keep the Sequence type.
  Sequence& SetLoops(int loops) {
    Tween::SetLoops(loops);
    return *this;
  }
  Sequence& SetLoops(int loops, LoopType type) {
    Tween::SetLoops(loops, type);
    return *this;
  }
  Sequence& OnComplete(TweenCallback step) {
    Tween::OnComplete(std::move(step));
    return *this;
  }
  Sequence& OnStepComplete(TweenCallback step) {
    Tween::OnStepComplete(std::move(step));
    return *this;
  }
  Sequence& SetDelay(float seconds) {
    Tween::SetDelay(seconds);
    return *this;
  }
  Sequence& SetClock(TweenClock clock) {
    Tween::SetClock(clock);
    return *this;
  }

 private:
  friend class TweenEngine;
  friend struct tweendetail::Access;
  Sequence(uint32_t index, uint32_t generation) : Tween(index, generation) {}
};

// --- builders (all durations in seconds; negative counts as zero)
namespace tween {

using FloatGetter = InplaceFunction<float(), 32>;
using FloatSetter = InplaceFunction<void(float), 32>;

// Plain values; `target` is what KillTarget names them by.
Tween Float(const void* target, FloatGetter get, FloatSetter set, float to, float duration);
Tween Float(float* value, float to, float duration);  // target = value
Tween Vector2(Vec2* value, Vec2 to, float duration);
Tween Vector3(Vec3* value, Vec3 to, float duration);
Tween Colour(Color* value, Color to, float duration);

Tween ColorTo(Image* image, Color to, float duration);
Tween ColorTo(Text* text, Color to, float duration);
Tween Alpha(Image* image, float to, float duration);
Tween Alpha(Text* text, float to, float duration);
Tween Alpha(PanelGroup* group, float to, float duration);
Tween Fill(Image* image, float to, float duration);

Tween Size(RectTransform* rect, Vec2 to, float duration);
Tween Anchored(RectTransform* rect, Vec2 to, float duration);
Tween AnchoredX(RectTransform* rect, float to, float duration);
Tween AnchoredY(RectTransform* rect, float to, float duration);
Tween LocalMove(RectTransform* rect, Vec3 to, float duration);
Tween LocalMoveX(RectTransform* rect, float to, float duration);
Tween LocalMoveY(RectTransform* rect, float to, float duration);
Tween Move(RectTransform* rect, Vec3 toWorld, float duration);
Tween MoveX(RectTransform* rect, float toWorld, float duration);
Tween MoveY(RectTransform* rect, float toWorld, float duration);
Tween Scale(RectTransform* rect, Vec3 to, float duration);
Tween Scale(RectTransform* rect, float toAll, float duration);
// Local z rotation in degrees, the shortest way round; incremental loops keep turning.
Tween Rotate(RectTransform* rect, float toDegrees, float duration);

// Reveals `to` from left to right over the duration; characters not yet revealed show
// random digits. With richText, markup tags are kept whole and never scrambled.
Tween TextReveal(Text* text, const std::string& to, float duration, bool richText = false);

// Punch: shakes around the start value and returns to it. vibrato = oscillations per
// second, elasticity 0..1 = how far it swings back past the start.
Tween PunchScale(RectTransform* rect, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1);
Tween PunchPosition(RectTransform* rect, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1);
Tween PunchRotation(RectTransform* rect, float punchDegrees, float duration, int vibrato = 10,
                    float elasticity = 1);
// Shake of the local position: strength in canvas units, vibrato = shakes per second,
// randomness 0..180 degrees of direction change, snapping to whole units, fading out.
Tween ShakePosition(RectTransform* rect, float duration, float strength, int vibrato = 10,
                    float randomness = 90, bool snapping = false, bool fadeOut = true);

Sequence NewSequence();

}  // namespace tween

// --- engine
class TweenEngine {
 public:
  // Advances every playing tween by dt (the frame loop's Tweens stage), those on the song
  // clock by songDt.
  static void Update(float dt, float songDt);
  static void Update(float dt) { Update(dt, dt); }

  // Kills every tween and sequence whose target is `target`; returns how many.
  static int KillTarget(const void* target, bool complete = false);
  static void KillAll(bool complete = false);

  static void SetDefaultEase(Ease ease);  // OutQuad unless changed
  static Ease DefaultEase();

  static int ActiveCount();
  // Grows the pools ahead of time, so a run allocates only at start-up.
  static void Reserve(int tweens, int sequences);
};

}  // namespace tiles
