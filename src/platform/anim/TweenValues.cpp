// TweenValues: reading and writing the animated properties, the eases, and the shapes of
// punches, shakes and text reveals. Timing lives in Tween.cpp.
#include <algorithm>
#include <cmath>

#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/input/PanelGroup.h"
#include "platform/core/Random.h"
#include "platform/scene/RectTransform.h"
#include "platform/scene/Text.h"
#include "platform/anim/TweenNode.h"

namespace tiles::tweendetail {
namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

// The cast is unchecked, so this and the two helpers below may only be used where n.prop says that
// object points to that type.
RectTransform& Rect(const Node& n) { return *static_cast<RectTransform*>(n.object); }
Image& Img(const Node& n) { return *static_cast<Image*>(n.object); }
Text& Txt(const Node& n) { return *static_cast<Text*>(n.object); }

void Set3(float out[4], Vec3 v) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}
void Set4(float out[4], Color c) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}
Vec3 Get3(const float v[4]) { return {v[0], v[1], v[2]}; }
// A position with one axis moved, the others kept.
Vec3 WithX(Vec3 p, float x) { return {x, p.y, p.z}; }
Vec3 WithY(Vec3 p, float y) { return {p.x, y, p.z}; }
Color Get4(const float v[4]) { return {v[0], v[1], v[2], v[3]}; }

// The signed turn from `from` to `to` the short way round, in [-180, 180).
float ShortestTurn(float degrees) {
  // fmod keeps the sign of its first argument, so a negative remainder is lifted by 360 before the
  // shift back. A turn of 270 gives 450, then 90, then -90; a turn of -270 gives -90, then 270,
  // then 90. Exactly 180 comes out as -180.
  float d = std::fmod(degrees + 180.0f, 360.0f);
  if (d < 0) d += 360.0f;
  return d - 180.0f;
}

// Whole oscillations (punch) or shake points over one loop: vibrato is per second.
int Segments(const Node& n) {
  // 10 per second over 0.25 s is 2.5, which rounds to 3. The cap is applied before the cast so
  // that a huge count cannot overflow int, and the floor of 1 keeps the divisions by the segment
  // count valid for zero durations.
  const double count = std::round(static_cast<double>(n.vibrato) * n.duration);
  return std::max(1, static_cast<int>(std::min(count, 10000.0)));
}

// Punch: a swing around the start that dies away linearly and ends exactly at the start.
// The swings back past the start are scaled by the elasticity.
float PunchShape(const Node& n, float p) {
  if (p <= 0 || p >= 1) return 0;
  // A whole number of sine periods fits the loop. With 5 periods, p = 0.05 is the first peak and
  // gives 1 * 0.95; p = 0.15 is the first trough and with elasticity 0.5 gives -0.5 * 0.85 =
  // -0.425.
  float s = std::sin(kTwoPi * static_cast<float>(Segments(n)) * p);
  if (s < 0) s *= std::clamp(n.elasticity, 0.0f, 1.0f);
  return s * (1 - p);
}

// Shake point i of `segments`: the first and last are the start itself; each turns away
// from the last by about half a circle, give or take the randomness, and fades out.
Vec2 ShakePoint(Node& n, int i, int segments) {
  // The end points return before the angle is touched. Other points advance shakeAngle and draw a
  // random number, so each must be asked for once and in rising order. With 10 segments the fade
  // runs from 0.9 at point 1 down to 0.1 at point 9.
  if (i <= 0 || i >= segments) return {0, 0};
  const float spread = std::clamp(n.randomness, 0.0f, 180.0f);
  n.shakeAngle += 180.0f + Random::Float(-spread, spread);
  const float fade = n.fadeOut ? static_cast<float>(segments - i) / static_cast<float>(segments) : 1.0f;
  const float r = n.shakeAngle * kDegToRad;
  return Vec2{std::cos(r), std::sin(r)} * (n.strength * fade);
}

// Walks a path of straight lines between shake points, keeping just the current pair in the node.
// With 5 segments, p = 0.5 scales to 2.5, halfway from point 2 to point 3. At p = 1 the segment is
// held at 4 and the fraction becomes 1, which lands on the last point, zero.
Vec2 ShakeOffset(Node& n, float p) {
  const int segments = Segments(n);
  const float scaled = std::clamp(p, 0.0f, 1.0f) * static_cast<float>(segments);
  const int seg = std::min(segments - 1, static_cast<int>(scaled));
  // Resolve sets shakeSegment to -1, so the first call after a start also takes this branch.
  if (seg < n.shakeSegment || n.shakeSegment < 0) {  // a new loop: a fresh path
    n.shakeAngle = Random::Float(0.0f, 360.0f);
    n.shakeSegment = 0;
    n.shakeFrom = {0, 0};
    n.shakeTo = ShakePoint(n, 1, segments);
  }
  // A long frame may skip several segments; stepping through each one keeps shakeFrom and shakeTo
  // neighbours on the same path.
  while (n.shakeSegment < seg) {
    ++n.shakeSegment;
    n.shakeFrom = n.shakeTo;
    n.shakeTo = ShakePoint(n, n.shakeSegment + 1, segments);
  }
  return Lerp(n.shakeFrom, n.shakeTo, scaled - static_cast<float>(seg));
}

// Length of the UTF-8 sequence that starts with byte c.
size_t CodePointLength(unsigned char c) {
  // Only the lead byte is looked at. A stray continuation byte (0x80 to 0xBF) counts as one, so a
  // scan moves forward even through malformed text.
  if (c >= 0xF0) return 4;
  if (c >= 0xE0) return 3;
  if (c >= 0xC0) return 2;
  return 1;
}

// A markup tag at `i` ("<b>", "</color>"): its length, or 0 when none starts there.
size_t TagLength(const std::string& s, size_t i) {
  // Any '<' with a later '>' counts as a tag, whatever lies between: in "a < b > c" the five
  // characters "< b >" are one. An unclosed '<' is treated as an ordinary character.
  if (s[i] != '<') return 0;
  const size_t close = s.find('>', i);
  return close == std::string::npos ? 0 : close - i + 1;
}

// Must split the text exactly as Reveal does, since Reveal compares its own running count with
// this total. Spaces and line breaks count too.
size_t VisibleCharacters(const Node& n) {
  size_t count = 0;
  for (size_t i = 0; i < n.text.size();) {
    const size_t tag = n.richText ? TagLength(n.text, i) : 0;
    if (tag > 0) {
      i += tag;
      continue;
    }
    i += CodePointLength(static_cast<unsigned char>(n.text[i]));
    ++count;
  }
  return count;
}

// Writes the reveal into the text in place: the first characters of the target, then a
// random digit for each character still hidden (spaces stay, so words keep their shape).
void Reveal(Node& n, float p) {
  // With rich text, "<b>Hi you</b>" has 6 visible characters; at p = 0.5 three are shown, so "Hi "
  // stands and "you" is scrambled between intact tags. The output is rebuilt from n.text on each
  // call, so hidden characters get new random ones every time.
  std::string& out = Txt(n).text;
  const size_t total = VisibleCharacters(n);
  const size_t shown = p >= 1 ? total : static_cast<size_t>(std::floor(p * static_cast<float>(total)));
  out.clear();
  size_t seen = 0;
  for (size_t i = 0; i < n.text.size();) {
    const size_t tag = n.richText ? TagLength(n.text, i) : 0;
    if (tag > 0) {
      out.append(n.text, i, tag);
      i += tag;
      continue;
    }
    // Clipped so that a multi-byte character cut off at the end of the string does not reach past
    // it.
    const size_t len = std::min(CodePointLength(static_cast<unsigned char>(n.text[i])), n.text.size() - i);
    const char c = n.text[i];
    if (seen < shown || c == ' ' || c == '\n' || c == '\t') {
      out.append(n.text, i, len);
    } else {
      // One byte replaces the whole hidden character, however many bytes it had, so the output can
      // be shorter in bytes than the target.
      out.push_back(static_cast<char>('0' + Random::Int(0, 10)));
    }
    i += len;
    ++seen;
  }
}

}  // namespace

// Tells Resolve and ApplyAt how many of the four floats to work on. A new property with several
// axes needs its own case, because the default would animate its first axis alone. TextReveal has
// none: its progress goes straight into the string.
int Components(Prop prop) {
  switch (prop) {
    case Prop::Vec2Ptr:
    case Prop::RectSize:
    case Prop::Anchored:
      return 2;
    case Prop::Vec3Ptr:
    case Prop::LocalMove:
    case Prop::Move:
    case Prop::Scale:
    case Prop::PunchScale:
    case Prop::PunchPosition:
    case Prop::ShakePosition:
      return 3;
    case Prop::ColorPtr:
    case Prop::ImageColor:
    case Prop::TextColor:
      return 4;
    case Prop::Interval:
    case Prop::Callback:
    case Prop::Sequence:
    case Prop::TextReveal:
      return 0;
    default:
      return 1;
  }
}

// TextReveal counts as having a value although Components gives 0 for it, so ApplyAt lets it
// through and Resolve has to exclude it by name.
bool HasValue(Prop prop) {
  return prop != Prop::Interval && prop != Prop::Callback && prop != Prop::Sequence;
}

// Fills just the components the property has and leaves the rest of `out` as it was. Cases must
// match those in Write, or a tween would start from one property and change another.
void Read(const Node& n, float out[4]) {
  switch (n.prop) {
    case Prop::FloatPtr: out[0] = *static_cast<float*>(n.object); break;
    case Prop::FloatFn: out[0] = n.get ? n.get() : 0.0f; break;
    case Prop::Vec2Ptr: {
      const Vec2 v = *static_cast<Vec2*>(n.object);
      out[0] = v.x;
      out[1] = v.y;
      break;
    }
    case Prop::Vec3Ptr: Set3(out, *static_cast<Vec3*>(n.object)); break;
    case Prop::ColorPtr: Set4(out, *static_cast<Color*>(n.object)); break;
    case Prop::ImageColor: Set4(out, Img(n).color); break;
    case Prop::TextColor: Set4(out, Txt(n).color); break;
    case Prop::ImageAlpha: out[0] = Img(n).color.a; break;
    case Prop::TextAlpha: out[0] = Txt(n).color.a; break;
    case Prop::GroupAlpha: out[0] = static_cast<PanelGroup*>(n.object)->alpha; break;
    case Prop::ImageFill: out[0] = Img(n).fillAmount; break;
    case Prop::RectSize: {
      const Vec2 s = Rect(n).Size();
      out[0] = s.x;
      out[1] = s.y;
      break;
    }
    case Prop::Anchored:
      out[0] = Rect(n).anchoredPosition.x;
      out[1] = Rect(n).anchoredPosition.y;
      break;
    case Prop::AnchoredX: out[0] = Rect(n).anchoredPosition.x; break;
    case Prop::AnchoredY: out[0] = Rect(n).anchoredPosition.y; break;
    case Prop::LocalMove:
    case Prop::PunchPosition:
    case Prop::ShakePosition: Set3(out, Rect(n).LocalPosition()); break;
    case Prop::LocalMoveX: out[0] = Rect(n).LocalPosition().x; break;
    case Prop::LocalMoveY: out[0] = Rect(n).LocalPosition().y; break;
    case Prop::Move: Set3(out, Rect(n).WorldPosition()); break;
    case Prop::MoveX: out[0] = Rect(n).WorldPosition().x; break;
    case Prop::MoveY: out[0] = Rect(n).WorldPosition().y; break;
    case Prop::Scale:
    case Prop::PunchScale: Set3(out, Rect(n).localScale); break;
    case Prop::Rotate:
    case Prop::PunchRotation: out[0] = Rect(n).localRotationZ; break;
    case Prop::Interval:
    case Prop::Callback:
    case Prop::Sequence:
    case Prop::TextReveal: break;
  }
}

void Write(Node& n, const float v[4]) {
  switch (n.prop) {
    case Prop::FloatPtr: *static_cast<float*>(n.object) = v[0]; break;
    case Prop::FloatFn:
      if (n.set) n.set(v[0]);
      break;
    case Prop::Vec2Ptr: *static_cast<Vec2*>(n.object) = {v[0], v[1]}; break;
    case Prop::Vec3Ptr: *static_cast<Vec3*>(n.object) = Get3(v); break;
    case Prop::ColorPtr: *static_cast<Color*>(n.object) = Get4(v); break;
    case Prop::ImageColor: Img(n).color = Get4(v); break;
    case Prop::TextColor: Txt(n).color = Get4(v); break;
    case Prop::ImageAlpha: Img(n).color.a = v[0]; break;
    case Prop::TextAlpha: Txt(n).color.a = v[0]; break;
    case Prop::GroupAlpha: static_cast<PanelGroup*>(n.object)->alpha = v[0]; break;
    case Prop::ImageFill: Img(n).fillAmount = v[0]; break;
    case Prop::RectSize: Rect(n).SetSize({v[0], v[1]}); break;
    case Prop::Anchored: Rect(n).anchoredPosition = {v[0], v[1]}; break;
    case Prop::AnchoredX: Rect(n).anchoredPosition.x = v[0]; break;
    case Prop::AnchoredY: Rect(n).anchoredPosition.y = v[0]; break;
    case Prop::LocalMove:
    case Prop::PunchPosition:
    case Prop::ShakePosition: Rect(n).SetLocalPosition(Get3(v)); break;
    // The position is read afresh on every write and one axis replaced, so another tween can drive
    // the other axis at the same time. The world-space cases below work the same way.
    case Prop::LocalMoveX: Rect(n).SetLocalPosition(WithX(Rect(n).LocalPosition(), v[0])); break;
    case Prop::LocalMoveY: Rect(n).SetLocalPosition(WithY(Rect(n).LocalPosition(), v[0])); break;
    case Prop::Move: Rect(n).SetWorldPosition(Get3(v)); break;
    case Prop::MoveX: Rect(n).SetWorldPosition(WithX(Rect(n).WorldPosition(), v[0])); break;
    case Prop::MoveY: Rect(n).SetWorldPosition(WithY(Rect(n).WorldPosition(), v[0])); break;
    case Prop::Scale:
    case Prop::PunchScale: Rect(n).localScale = Get3(v); break;
    case Prop::Rotate:
    case Prop::PunchRotation: Rect(n).localRotationZ = v[0]; break;
    case Prop::Interval:
    case Prop::Callback:
    case Prop::Sequence:
    case Prop::TextReveal: break;
  }
}

// Fixes both ends from the property's present value, so calling it again later would restart from
// wherever the value then stands.
void Resolve(Node& n) {
  n.resolved = true;
  if (!HasValue(n.prop) || n.prop == Prop::TextReveal) return;
  Read(n, n.a);
  const int count = Components(n.prop);
  const bool punchOrShake = n.prop == Prop::PunchScale || n.prop == Prop::PunchPosition ||
                            n.prop == Prop::PunchRotation || n.prop == Prop::ShakePosition;
  for (int i = 0; i < count; ++i) {
    if (punchOrShake) {
      // A punch or shake ends where it began; for punches ApplyAt uses `to` as the size of the
      // swing instead.
      n.b[i] = n.a[i];
    } else if (n.relative) {
      n.b[i] = n.a[i] + n.to[i];
    } else if (n.prop == Prop::Rotate) {
      // The end may lie outside 0..360 on purpose: from 350 to 10 the turn is +20, so the end is
      // 370 and the interpolation does not spin back through 340 degrees.
      n.b[i] = n.a[i] + ShortestTurn(n.to[i] - n.a[i]);
    } else {
      n.b[i] = n.to[i];
    }
  }
  n.shakeSegment = -1;
}

// The built-in curves keep 0 at 0 and 1 at 1. The InOutQuad halves meet at 0.5: p = 0.25 gives
// 0.125 and p = 0.75 gives 0.875. A Custom ease with no curve set acts as linear.
float EaseValue(const Node& n, float p) {
  switch (n.ease) {
    case Ease::Linear: return p;
    case Ease::InQuad: return p * p;
    case Ease::OutQuad: return p * (2 - p);
    case Ease::InOutQuad: return p < 0.5f ? 2 * p * p : 1 - 2 * (1 - p) * (1 - p);
    case Ease::Custom: return n.curve ? n.curve(p) : p;
  }
  return p;
}

void ApplyAt(Node& n, float progress, int loop) {
  if (!HasValue(n.prop) || !n.object) return;
  const float p = std::clamp(progress, 0.0f, 1.0f);
  // Loops count from 0, so odd ones run back. The ease is applied to the mirrored progress, which
  // makes the way back retrace the way out: InQuad at p = 0.25 of loop 1 gives 0.75 squared,
  // 0.5625.
  const bool backward = n.loopType == LoopType::Yoyo && loop % 2 == 1;
  const float q = backward ? 1 - p : p;
  float v[4] = {0, 0, 0, 0};
  const int count = Components(n.prop);
  switch (n.prop) {
    case Prop::TextReveal: Reveal(n, q); return;
    case Prop::PunchScale:
    case Prop::PunchPosition:
    case Prop::PunchRotation: {
      const float k = PunchShape(n, q);
      for (int i = 0; i < count; ++i) v[i] = n.a[i] + n.to[i] * k;
      break;
    }
    case Prop::ShakePosition: {
      Vec2 offset = ShakeOffset(n, q);
      // The offset is rounded, not the final position, so a start at 10.5 keeps its half unit.
      if (n.snapping) offset = {std::round(offset.x), std::round(offset.y)};
      v[0] = n.a[0] + offset.x;
      v[1] = n.a[1] + offset.y;
      v[2] = n.a[2];
      break;
    }
    default: {
      // Incremental loops carry on from where the last loop ended.
      const float cycles =
          n.cycleBase + (n.loopType == LoopType::Incremental ? static_cast<float>(loop) : 0.0f);
      // The ends bypass the curve, so a custom curve that misses 0 or 1 still starts and finishes
      // on the exact values.
      const float e = q >= 1 ? 1.0f : (q <= 0 ? 0.0f : EaseValue(n, q));
      for (int i = 0; i < count; ++i) {
        const float change = n.b[i] - n.a[i];
        // From 0 to 10, loop 2 of an incremental tween starts at 20 and at e = 0.5 gives 25.
        const float from = n.a[i] + change * cycles;
        v[i] = e == 1 ? from + change : from + change * e;
        // In floating point, a + (b - a) can differ slightly from b, so the stored end is copied
        // instead.
        if (cycles == 0 && e == 1) v[i] = n.b[i];  // land exactly on the end
      }
      break;
    }
  }
  Write(n, v);
}

}  // namespace tiles::tweendetail
