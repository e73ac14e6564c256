#include "platform/input/ScrollList.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/GameObject.h"
#include "platform/input/Input.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"

namespace tiles {
namespace {

int draggingLists = 0;  // lists dragging, or releasing a drag, this frame
int64_t draggingFrame = -1;

}  // namespace

bool ScrollList::AnyDragging() { return draggingFrame == Time::frameCount() && draggingLists > 0; }

void ScrollList::RemapReferences(const CloneMap& map) {
  RectTransform* r = content;
  if (!r) return;
  GameObject* o = r->gameObject();
  map.Remap(o);
  content = o ? &o->rect() : nullptr;
}

void ScrollList::Started() {
  if (!content && gameObject() && gameObject()->ChildCount() > 0) content = &gameObject()->GetChild(0)->rect();
  if (!content) return;
  // Pivot the content at its top, keeping it in place, so fitting its height to the rows
  // never moves its top edge.
  const float h = content->Size().y;
  content->anchoredPosition.y += (1 - content->pivot.y) * h;
  content->pivot.y = 1;
  baseY_ = content->anchoredPosition.y;
}

float ScrollList::maxScroll() const {
  if (!content || !gameObject()) return 0;
  return std::max(0.0f, content->Size().y - gameObject()->rect().Size().y);
}

void ScrollList::SetScroll(float offset) {
  scroll_ = std::clamp(offset, 0.0f, maxScroll());
  velocity_ = 0;
  ApplyScroll();
}

float ScrollList::ScreenToContentScale() const {
  const float s = gameObject() ? gameObject()->rect().WorldScale().y : 1;
  return s > 0 ? 1 / s : 1;
}

bool ScrollList::PointerInside(Vec2 pixel) const {
  const RectTransform& rt = gameObject()->rect();
  const Vec2 local = rt.WorldToLocal(Screen::ScreenToWorld(pixel));
  const Vec2 min = rt.RectMin(), size = rt.Size();
  return local.x >= min.x && local.y >= min.y && local.x <= min.x + size.x && local.y <= min.y + size.y;
}

// The pointer this list follows: the primary mouse button, or on touch screens the finger
// that pressed it (else the first finger down this frame).
bool ScrollList::PointerState(bool& down, bool& held, Vec2& pixel) {
  down = held = false;
  if (!Screen::IsTouchDevice()) {
    down = Input::GetMouseButtonDown(0);
    held = Input::GetMouseButton(0);
    pixel = Input::mousePosition();
    return down || held || Input::GetMouseButtonUp(0);
  }
  for (int i = 0; i < Input::touchCount(); ++i) {
    const Touch t = Input::GetTouch(i);
    const bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled;
    if (fingerId_ < 0 && t.phase == TouchPhase::Began) {
      down = held = true;
      pixel = t.position;
      fingerId_ = t.fingerId;
      return true;
    }
    if (t.fingerId == fingerId_) {
      held = !ended;
      pixel = t.position;
      if (ended) fingerId_ = -1;
      return true;
    }
  }
  fingerId_ = -1;
  return false;
}

void ScrollList::Update(float dt) {
  StackContent();
  releasedThisFrame_ = false;
  bool down = false, held = false;
  Vec2 pixel;
  PointerState(down, held, pixel);
  if (down && PointerInside(pixel)) {
    pressed_ = true;
    dragging_ = false;
    pressPixel_ = pixel;
    lastPointerY_ = pixel.y;
    velocity_ = 0;
  }
  if (pressed_ && held) {
    wheeling_ = false;
    Drag(pixel, dt);
  } else {
    Wheel();
    if (pressed_) releasedThisFrame_ = dragging_;
    pressed_ = false;
    dragging_ = false;
    Coast(dt);
  }
  if (dragging_ || releasedThisFrame_) {
    if (draggingFrame != Time::frameCount()) {
      draggingFrame = Time::frameCount();
      draggingLists = 0;
    }
    ++draggingLists;
  }
  ApplyScroll();
}

// Follows the finger; past either end the list moves at half the finger's pace.
void ScrollList::Drag(Vec2 pixel, float dt) {
  const Vec2 moved = pixel - pressPixel_;
  if (!dragging_ && std::hypot(moved.x, moved.y) > dragThreshold) dragging_ = true;
  const float delta = (pixel.y - lastPointerY_) * ScreenToContentScale();
  lastPointerY_ = pixel.y;
  if (!dragging_) return;
  const bool outside = scroll_ < 0 || scroll_ > maxScroll();
  scroll_ += outside ? delta * 0.5f : delta;
  if (dt > 0) velocity_ = Lerp(velocity_, delta / dt, 0.5f);  // smoothed, for the coast
}

// A wheel line up (positive) moves the list towards its top, as a drag downwards does.
void ScrollList::Wheel() {
  const float lines = Input::wheelDelta();
  if (lines == 0 || !PointerInside(Input::mousePosition())) return;
  const bool reversing = velocity_ != 0 && (velocity_ > 0) == (lines > 0);
  velocity_ = (reversing ? 0 : velocity_) - lines * wheelSpeed;
  wheeling_ = true;
}

void ScrollList::Coast(float dt) {
  if (dt <= 0) return;
  const float hi = maxScroll();
  if (wheeling_) {
    scroll_ = std::clamp(scroll_ + velocity_ * dt, 0.0f, std::max(hi, 0.0f));
    velocity_ *= std::pow(std::clamp(decelerationRate, 0.0f, 1.0f), dt);
    if (std::abs(velocity_) < 1 || scroll_ <= 0 || scroll_ >= hi) {
      velocity_ = 0;
      wheeling_ = false;
    }
    return;
  }
  if (scroll_ < 0 || scroll_ > hi) {
    // Spring back to the nearest end, most of the way within `elasticity` seconds.
    const float end = scroll_ < 0 ? 0 : hi;
    const float k = 1 - std::exp(-dt * 3 / std::max(elasticity, 0.01f));
    scroll_ = Lerp(scroll_, end, k);
    velocity_ = 0;
    if (std::abs(scroll_ - end) < 0.5f) scroll_ = end;
    return;
  }
  scroll_ += velocity_ * dt;
  velocity_ *= std::pow(std::clamp(decelerationRate, 0.0f, 1.0f), dt);
  if (std::abs(velocity_) < 1) velocity_ = 0;
  // Coasting into an end stops there with a small overshoot that springs back.
  if (scroll_ < 0 || scroll_ > hi) velocity_ = 0;
}

// The content moves by whole screen pixels: its rows keep the pixel sizes they have at rest
// (no edge rounds a pixel the other way), so a scrolling frame copies their pictures and texts
// 1:1 as a still one does, and none is made again at a size one pixel off.
void ScrollList::ApplyScroll() {
  if (!content) return;
  const float perPixel = ScreenToContentScale();
  content->anchoredPosition.y = baseY_ + std::round(scroll_ / perPixel) * perPixel;
}

void ScrollList::StackContent() {
  if (!stackChildren || !content) return;
  GameObject* box = content->gameObject();
  const float top = 0;  // the content is pivoted at its top (Started)
  float cursor = paddingTop;
  int shown = 0;
  for (const auto& child : box->children()) {
    if (!child->activeSelf()) continue;
    RectTransform& r = child->rect();
    const float h = r.Size().y;
    if (shown++ > 0) cursor += spacing;
    const Vec3 p = r.LocalPosition();
    r.SetLocalPosition(Vec3{p.x, top - cursor - h * (1 - r.pivot.y), p.z});
    cursor += h;
  }
  const float height = cursor + paddingBottom;
  content->SetSize({content->Size().x, height});
}

}  // namespace tiles
