/*
 * Turns mouse and touch state into button clicks. Update feeds each pointer's down, move and up
 * into a slot that remembers the button found under it at the press. The release hit-tests again
 * and calls Click only if the same usable button is there and nothing was dragged. Root and slots
 * live in one shared State, which a freed hook keeps clear of dead objects; without a root, Update
 * does nothing.
 */
#include "platform/input/UiInput.h"

#include <array>
#include <cmath>

#include "platform/input/Button.h"
#include "platform/core/EventLog.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/input/Input.h"
#include "platform/input/PanelGroup.h"
#include "platform/core/Screen.h"
#include "platform/input/ScrollList.h"
#include "platform/scene/Text.h"

namespace tiles {
namespace {

// Must differ from every touch's fingerId, as Find matches on this number alone.
constexpr int kMousePointer = -1;

struct Press {
  bool used = false;
  int pointer = 0;
  Button* button = nullptr;  // usable when pressed; nullptr for a press on nothing
  Vec2 pixel;
  bool dragged = false;
};

struct State {
  GameObject* root = nullptr;
  std::array<Press, Input::kMaxTouches + 1> presses{};
  bool hooked = false;
};

State& S() {
  static State state;
  return state;
}

template <class T>
T* Enabled(const GameObject& o) {
  T* c = o.GetComponent<T>();
  return c && c->enabled ? c : nullptr;
}

// A button catches even when it is not interactable, so it still shields what lies below it.
bool Catches(const GameObject& o) {
  if (Enabled<Button>(o)) return true;
  if (const Image* image = Enabled<Image>(o); image && image->raycastTarget) return true;
  if (const Text* text = Enabled<Text>(o); text && text->raycastTarget) return true;
  return false;
}

bool Inside(const GameObject& o, Vec2 world) {
  const RectTransform& r = o.rect();
  const Affine2 m = r.WorldMatrix();
  // A transform scaled to zero has no inverse, so such an object contains no point.
  if (m.Determinant() == 0) return false;
  const Vec2 local = m.Inverse().Apply(world);
  const Vec2 lo = r.RectMin();
  const Vec2 size = r.Size();
  return local.x >= lo.x && local.x <= lo.x + size.x && local.y >= lo.y && local.y <= lo.y + size.y;
}

// Pre-order walk: the last catching object met is the one drawn on top.
void Visit(const GameObject& o, Vec2 world, GameObject*& hit) {
  if (!o.activeSelf() || o.IsDestroyed()) return;
  if (const PanelGroup* g = Enabled<PanelGroup>(o); g && !g->blocksRaycasts) return;
  if (Catches(o) && Inside(o, world)) hit = const_cast<GameObject*>(&o);
  // A clipping list hides its children outside its rectangle, for pointers too.
  if (const ScrollList* list = Enabled<ScrollList>(o); list && list->clip && !Inside(o, world)) return;
  for (const auto& child : o.children()) Visit(*child, world, hit);
}

Press* Find(int pointer) {
  for (Press& p : S().presses) {
    if (p.used && p.pointer == pointer) return &p;
  }
  return nullptr;
}

// The slot stays in use without its button, so the pointer's later release still finds and empties
// it, but clicks nothing.
void Forget(const void* freed) {
  for (Press& p : S().presses) {
    if (p.used && p.button == freed) p.button = nullptr;
  }
}

// A pointer that goes down again without a release reuses its own slot; otherwise the first free
// one is taken. With none left the press is dropped, and its later moves and release find no slot.
void PointerDown(int pointer, Vec2 pixel) {
  Press* slot = Find(pointer);
  for (Press& p : S().presses) {
    if (!slot && !p.used) slot = &p;
  }
  if (!slot) return;
  Button* button = UiInput::ButtonAt(Screen::ScreenToWorld(pixel));
  *slot = Press{true, pointer, button && UiInput::IsUsable(*button) ? button : nullptr, pixel, false};
}

void PointerMoved(int pointer, Vec2 pixel) {
  Press* p = Find(pointer);
  if (!p) return;
  // Measured from the press point, not the last position, and not undone by moving back: pressed
  // at y 100, a move to 124 can still click, while 125 marks a drag for good.
  const Vec2 d = pixel - p->pixel;
  if (std::hypot(d.x, d.y) > UiInput::kDragPixels) p->dragged = true;
}

void PointerUp(int pointer, Vec2 pixel, bool cancelled) {
  Press* p = Find(pointer);
  if (!p) return;
  PointerMoved(pointer, pixel);
  Button* button = p->button;
  // A list starts dragging at its own threshold, 12 pixels by default, so a 15 pixel move scrolls
  // it without setting p->dragged. AnyDragging holds only for the current frame number, so the
  // lists must update before this runs.
  const bool dragged = p->dragged || ScrollList::AnyDragging();
  *p = Press{};
  if (cancelled || dragged || !button) return;
  if (UiInput::ButtonAt(Screen::ScreenToWorld(pixel)) != button || !UiInput::IsUsable(*button)) return;
  if (EventLog::IsOpen()) EventLog::Write("click", {{"path", button->gameObject()->Path()}});
  button->Click();
}

}  // namespace

void UiInput::SetRoot(GameObject* root) {
  State& s = S();
  s.root = root;
  // Reset leaves hooked set, so calling SetRoot again does not stack a second hook.
  if (!s.hooked) {
    s.hooked = true;
    GameObject::AddFreedHook([](const void* freed) {
      Forget(freed);
      if (S().root == freed) S().root = nullptr;
    });
  }
}

GameObject* UiInput::HitTest(Vec2 world) {
  GameObject* hit = nullptr;
  if (S().root) Visit(*S().root, world, hit);
  return hit;
}

// Climbing from the hit lets an image or text inside a button press it, while a catching image
// with no enabled button above it blocks the buttons drawn below.
Button* UiInput::ButtonAt(Vec2 world) {
  for (GameObject* o = HitTest(world); o; o = o->parent()) {
    if (Button* b = Enabled<Button>(*o)) return b;
  }
  return nullptr;
}

bool UiInput::IsUsable(const Button& button) {
  const GameObject* owner = button.gameObject();
  if (!button.enabled || !button.interactable || !owner || !owner->activeInHierarchy()) return false;
  for (const GameObject* o = owner; o; o = o->parent()) {
    if (const PanelGroup* g = Enabled<PanelGroup>(*o); g && !g->interactable) return false;
  }
  return true;
}

void UiInput::Update() {
  if (!S().root) return;
  if (Input::GetMouseButtonDown(0)) PointerDown(kMousePointer, Input::mousePosition());
  if (Input::GetMouseButton(0)) PointerMoved(kMousePointer, Input::mousePosition());
  if (Input::GetMouseButtonUp(0)) PointerUp(kMousePointer, Input::mousePosition(), false);
  for (int i = 0; i < Input::touchCount(); ++i) {
    const Touch t = Input::GetTouch(i);
    switch (t.phase) {
      case TouchPhase::Began:
        PointerDown(t.fingerId, t.position);
        break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        PointerMoved(t.fingerId, t.position);
        break;
      case TouchPhase::Ended:
      case TouchPhase::Cancelled:
        PointerUp(t.fingerId, t.position, t.phase == TouchPhase::Cancelled);
        break;
    }
  }
}

void UiInput::Reset() {
  State& s = S();
  s.root = nullptr;
  s.presses.fill(Press{});
}

}  // namespace tiles
