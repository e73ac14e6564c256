#include "platform/input/KeyFocus.h"

#include "platform/core/EventLog.h"
#include "platform/input/Button.h"
#include "platform/input/Input.h"
#include "platform/input/PanelGroup.h"
#include "platform/input/UiInput.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/RectTransform.h"

namespace tiles {
namespace {

struct State {
  GameObject* root = nullptr;
  bool hooked = false;
  std::function<void()> quit;
};
State& S() {
  static State state;
  return state;
}

// The last active panel in tree order under `node`.
KeyFocus* LastIn(GameObject* node) {
  if (!node->activeSelf() || node->IsDestroyed()) return nullptr;
  KeyFocus* found = nullptr;
  if (auto* focus = node->GetComponent<KeyFocus>(); focus && focus->enabled) found = focus;
  for (const auto& child : node->children()) {
    // A later or deeper find replaces the earlier one, which yields the last panel in pre-order.
    if (KeyFocus* deeper = LastIn(child.get())) found = deeper;
  }
  return found;
}

// A key reaches only a button a finger could reach: not one in a group that takes no touches
// now (the game's screens under the connection notice), nor one that something catching
// touches covers (the coins of a reward flight, the loading overlay in a fade).
bool IsReachable(const Button& button) {
  const GameObject* owner = button.gameObject();
  for (const GameObject* o = owner; o; o = o->parent()) {
    if (const PanelGroup* g = o->GetComponent<PanelGroup>(); g && g->enabled && !g->blocksRaycasts) return false;
  }
  const RectTransform& r = owner->rect();
  const GameObject* hit = UiInput::HitTest(r.WorldMatrix().Apply(r.RectMin() + r.Size() * 0.5f));
  return !hit || hit == owner || owner->IsAncestorOf(hit);
}

bool Press(Button* button) {
  if (!button || !UiInput::IsUsable(*button) || !IsReachable(*button)) return false;
  if (EventLog::IsOpen()) EventLog::Write("click", {{"path", button->gameObject()->Path()}, {"by", "key"}});
  button->Click();
  return true;
}

}  // namespace

void KeyFocus::RemapReferences(const CloneMap& map) {
  map.Remap(submit);
  map.Remap(cancel);
}

void KeyFocus::SetRoot(GameObject* root) {
  State& s = S();
  s.root = root;
  if (!s.hooked) {
    // Reset leaves this set, so the hook is added once however often the root changes.
    s.hooked = true;
    GameObject::AddFreedHook([](const void* freed) {
      if (S().root == freed) S().root = nullptr;
    });
  }
}

void KeyFocus::SetQuit(std::function<void()> quit) { S().quit = std::move(quit); }

KeyFocus* KeyFocus::Focused() { return S().root ? LastIn(S().root) : nullptr; }

void KeyFocus::Update() {
  const bool submitKey = Input::GetKeyDown(Input::kKeySpace) || Input::GetKeyDown(Input::kKeyEnter);
  const bool cancelKey = Input::GetKeyDown(Input::kKeyEscape);
  if (!submitKey && !cancelKey) return;
  KeyFocus* focus = Focused();
  if (!focus) return;
  if (submitKey) Press(focus->submit);
  if (!cancelKey) return;
  // A cancel button that is set but not usable still takes the Escape, and quit is not called.
  if (focus->cancel) {
    Press(focus->cancel);
  } else if (focus->cancelQuits && S().quit) {
    S().quit();
  }
}

void KeyFocus::Reset() {
  S().root = nullptr;
  S().quit = nullptr;
}

}  // namespace tiles
