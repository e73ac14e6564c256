#include "app/Autoplayer.h"

#include <array>
#include <vector>

#include "gameplay/InfoNode.h"
#include "gameplay/PlayManager.h"
#include "gameplay/SpawnNode.h"
#include "platform/ads/AdSdk.h"
#include "platform/input/Button.h"
#include "platform/scene/GameObject.h"
#include "platform/input/Input.h"
#include "platform/core/Random.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/input/UiInput.h"
#include "scoring/InfoNodeGold.h"
#include "scoring/NodeGoldController.h"

namespace tiles {
namespace {

constexpr int kFingers = Input::kMaxTouches;
constexpr int kNodeFingers = kFingers - 1;  // the last finger taps the start button
constexpr int kSlots = 32;             // one per pooled node
constexpr float kTouchAbove = 0.3f;    // fingers land this far up the node (node heights)
constexpr float kHumanNoise = 0.55f;   // node heights either way
constexpr double kStartSettle = 0.5;   // seconds between the start button showing and its tap
constexpr float kGoldLow = 0.15f;      // gold tiles are tapped while their centre lies between
constexpr float kGoldHigh = 0.6f;      // these fractions of the screen height (from the bottom)

// A finger (or the mouse) holding a node.
struct Finger {
  bool down = false;
  InfoNode* node = nullptr;
  float dealtAt = 0;     // the node's local y when pressed: a new entry moves it
  Vec2 pixel;
  int64_t pressedFrame = 0;
  bool byKey = false;  // a lane key (finger id = lane) instead of a finger or the mouse
};

// What the player decided for the entry a pooled node carries now.
struct Plan {
  InfoNode* node = nullptr;
  float dealtAt = -1;
  float offset = 0;  // node heights above the perfect moment (human noise)
  bool skip = false;
};

struct State {
  int generation = 0;  // the installed source; older ones (left from an earlier world) do nothing
  Autoplayer::Style style = Autoplayer::Style::Perfect;
  Autoplayer::Stats stats;
  std::array<Finger, kFingers> fingers;  // touch path: by finger id; mouse path: [0]
  std::array<Plan, kSlots> plans;
  double startShownAt = -1;
  bool startPressed = false;
  Vec2 startPixel;
  bool adPressed = false;  // a tap on a full-screen ad's close button, released next frame
  Vec2 adPixel;
  // The gold lap: the tiles decided on (taken or left alone), by block index.
  bool inLap = false;
  std::vector<char> goldDecided;
};

State& S() {
  static State state;
  return state;
}

float DealtAt(const InfoNode* n) { return n->transform()->LocalPosition().y; }
bool Shown(const InfoNode* n) { return n->gameObject()->activeInHierarchy(); }

Vec2 NodePixel(const InfoNode* n) {
  const Vec3 w = n->transform()->WorldPosition();
  return Screen::WorldToScreen({w.x, w.y + kTouchAbove * n->sizeNodeY * n->scaleX});
}

// The plan for the entry `n` carries (slot = its place in the pools), made when first seen.
Plan& PlanFor(int slot, InfoNode* n) {
  Plan& plan = S().plans[slot];
  if (plan.node != n || plan.dealtAt != DealtAt(n)) {
    plan = Plan{n, DealtAt(n), 0, false};
    if (S().style == Autoplayer::Style::Human) {
      plan.offset = Random::Float(-kHumanNoise, kHumanNoise);
      plan.skip = Random::Float(0, 1) < Autoplayer::kHumanMissChance;
      if (plan.skip) ++S().stats.skipped;
    }
  }
  return plan;
}

// Due: untouched, not left alone, and its lower edge has reached the moment to tap.
bool Due(const SpawnNode& field, int slot, InfoNode* n) {
  if (!Shown(n) || n->isTouchDown) return false;
  const Plan& plan = PlanFor(slot, n);
  if (plan.skip) return false;
  const float moment = field._posLineTap - 0.5f * field._sizeNode + plan.offset * field._sizeNode;
  // Pressed on the frame that brings the node nearest the moment: within half a frame's move.
  const float halfStep = 0.5f * field._speedNode * Time::deltaTime();
  return n->LowerEdge() <= moment + halfStep;
}

bool Done(const Finger& f) {
  if (!f.node || !Shown(f.node) || DealtAt(f.node) != f.dealtAt) return true;  // gone, or dealt again
  if (Time::frameCount() <= f.pressedFrame) return false;          // hold at least a frame
  return !f.node->isLongNode || !f.node->IsFillRunning();
}

bool Held(InfoNode* n) {
  for (const Finger& f : S().fingers) {
    if (f.down && f.node == n) return true;
  }
  return false;
}

template <class Visit>
void ForEachNode(SpawnNode& field, Visit visit) {
  int slot = 0;
  for (InfoNode* n : field.lstInfoNodePool) visit(slot++ % kSlots, n);
  for (InfoNode* n : field.lstInfoNodePool_Multi) visit(slot++ % kSlots, n);
}

// Finger `id` on a touch screen, else the mouse button (which stands for every finger).
void QueueFinger(int id, bool down, Vec2 pixel) {
  if (Screen::IsTouchDevice()) {
    Input::QueueTouch(id, down ? TouchPhase::Began : TouchPhase::Ended, pixel);
  } else {
    Input::QueueMouseButton(down, pixel);
  }
}

void Press(Finger& f, int id, InfoNode* n) {
  f = Finger{true, n, DealtAt(n), NodePixel(n), Time::frameCount()};
  QueueFinger(id, true, f.pixel);
  ++S().stats.presses;
}

constexpr const char* kLaneKeys = PlayManager::kLaneKeys;
constexpr int kStartLane = 1;

void Release(Finger& f, int id) {
  if (f.byKey) {
    Input::QueueKey(kLaneKeys[id], false);
  } else {
    QueueFinger(id, false, f.pixel);
  }
  f.down = false;
  f.node = nullptr;
}

int LaneOf(const SpawnNode& field, const InfoNode* n) {
  const float x = n->transform()->LocalPosition().x;
  for (size_t lane = 0; lane < field.lstXPos.size() && lane < 4; ++lane) {
    if (static_cast<float>(field.lstXPos[lane]) == x) return static_cast<int>(lane);
  }
  return -1;
}

// The lane keys D F J K: one key a lane, held through a long node; a double node's two keys
// go down in the same frame.
void PlayKeys(SpawnNode& field) {
  for (int lane = 0; lane < 4; ++lane) {
    Finger& f = S().fingers[lane];
    if (f.down && Done(f)) Release(f, lane);
  }
  ForEachNode(field, [&](int slot, InfoNode* n) {
    if (!Due(field, slot, n) || Held(n)) return;
    const int lane = LaneOf(field, n);
    if (lane < 0 || S().fingers[lane].down) return;
    S().fingers[lane] = Finger{true, n, DealtAt(n), {}, Time::frameCount(), true};
    Input::QueueKey(kLaneKeys[lane], true);
    ++S().stats.presses;
  });
}

void PlayTouches(SpawnNode& field) {
  for (int id = 0; id < kNodeFingers; ++id) {
    Finger& f = S().fingers[id];
    if (f.down && Done(f)) Release(f, id);
  }
  ForEachNode(field, [&](int slot, InfoNode* n) {
    if (!Due(field, slot, n) || Held(n)) return;
    for (int id = 0; id < kNodeFingers; ++id) {
      if (S().fingers[id].down) continue;
      Press(S().fingers[id], id, n);
      return;
    }
  });
}

// One button: a press, then a release before the next press. A held long node is let go
// when another node is due.
void PlayMouse(SpawnNode& field) {
  Finger& mouse = S().fingers[0];
  InfoNode* due = nullptr;
  ForEachNode(field, [&](int slot, InfoNode* n) {
    if (!due && Due(field, slot, n) && n != mouse.node) due = n;
  });
  if (mouse.down) {
    if (Done(mouse) || (due && Time::frameCount() > mouse.pressedFrame)) Release(mouse, 0);
    return;
  }
  if (due) Press(mouse, 0, due);
}

void ReleaseAll() {
  for (int id = 0; id < kFingers; ++id) {
    if (S().fingers[id].down) Release(S().fingers[id], id);
  }
}

// The start tap's finger or key comes up.
void LiftStart() {
  State& s = S();
  if (s.style == Autoplayer::Style::Keys) {
    Input::QueueKey(kLaneKeys[kStartLane], false);
  } else {
    QueueFinger(kFingers - 1, false, s.startPixel);
  }
  s.startPressed = false;
}

// The ad close tap's finger comes up.
void LiftAdClose() {
  State& s = S();
  QueueFinger(kFingers - 1, false, s.adPixel);
  s.adPressed = false;
}

// Every finger, key and button still down goes up: the nodes' and gold tiles' fingers, the
// start tap's and the ad close tap's.
void LetGo() {
  ReleaseAll();
  if (S().startPressed) LiftStart();
  if (S().adPressed) LiftAdClose();
}

Vec2 CentrePixel(const RectTransform& rect) {
  const Vec2 centre = rect.RectMin() + rect.Size() * 0.5f;
  return Screen::WorldToScreen(rect.WorldMatrix().Apply(centre));
}

// The start button, once a play is ready and the button has shown for a moment.
void TapStart(SpawnNode& field) {
  State& s = S();
  const bool keys = s.style == Autoplayer::Style::Keys;
  if (s.startPressed) {
    LiftStart();
    s.startShownAt = Time::time();  // try again later if the tap did not take
    return;
  }
  Button* start = field.ButtonStart;
  const bool ready = start && start->gameObject()->activeInHierarchy() && UiInput::IsUsable(*start) &&
                     !field.lstInfoDataNode.empty();
  if (!ready) {
    s.startShownAt = -1;
    return;
  }
  if (s.startShownAt < 0) s.startShownAt = Time::time();
  if (Time::time() - s.startShownAt < kStartSettle) return;
  s.startPixel = CentrePixel(start->gameObject()->rect());
  if (keys) {
    Input::QueueKey(kLaneKeys[kStartLane], true);  // the start tile stands in its lane
  } else {
    QueueFinger(kFingers - 1, true, s.startPixel);
  }
  s.startPressed = true;
  ++s.stats.starts;
}

// --- the gold lap: taps on the gold tiles as they come into view, through the same fingers
// (or the mouse button); a tap is down for one frame. Perfect takes every tile present, human
// leaves some alone.

bool LapRunning() {
  const NodeGoldController* gold = NodeGoldController::instance;
  return gold && gold->gameObject()->activeInHierarchy() && gold->IsLapRunning();
}

bool GoldInView(const InfoNodeGold* node, Vec2& pixel) {
  if (!node->gameObject()->activeInHierarchy()) return false;
  const Vec3 w = node->transform()->WorldPosition();
  pixel = Screen::WorldToScreen({w.x, w.y});
  const float h = static_cast<float>(Screen::height());
  return pixel.y > kGoldLow * h && pixel.y < kGoldHigh * h;
}

// Whether the player goes for gold tile `index` (decided once per lap).
bool GoesFor(int index) {
  State& s = S();
  if (s.goldDecided[index]) return false;
  s.goldDecided[index] = 1;
  if (s.style == Autoplayer::Style::Human && Random::Float(0, 1) < Autoplayer::kHumanGoldMissChance) {
    ++s.stats.goldSkipped;
    return false;
  }
  return true;
}

// The lane keys on the gold tiles that meet the tap line; a key is down for one frame.
void PlayGoldKeys(const NodeGoldController& gold) {
  State& s = S();
  for (int lane = 0; lane < 4; ++lane) {
    Finger& f = s.fingers[lane];
    if (f.down) {
      Release(f, lane);
    } else if (gold.GoldAtLine(lane)) {
      f = Finger{true, nullptr, 0, {}, Time::frameCount(), true};
      Input::QueueKey(kLaneKeys[lane], true);
      ++s.stats.goldTaps;
    }
  }
}

void PlayGold(const NodeGoldController& gold) {
  State& s = S();
  if (!s.inLap) {
    s.inLap = true;
    s.goldDecided.assign(gold.lstNodeGold.size(), 0);
  }
  if (s.style == Autoplayer::Style::Keys) {
    PlayGoldKeys(gold);
    return;
  }
  const bool touch = Screen::IsTouchDevice();
  const int fingers = touch ? kNodeFingers : 1;
  for (int id = 0; id < fingers; ++id) {
    if (s.fingers[id].down) Release(s.fingers[id], id);
  }
  if (!touch && Input::GetMouseButton(0)) return;  // the button comes up before the next press
  int next = 0;
  for (size_t i = 0; i < gold.lstNodeGold.size() && next < fingers; ++i) {
    Vec2 pixel;
    if (!GoldInView(gold.lstNodeGold[i], pixel) || !GoesFor(static_cast<int>(i))) continue;
    Finger& f = s.fingers[next];
    f = Finger{true, nullptr, 0, pixel, Time::frameCount()};
    QueueFinger(next++, true, pixel);
    ++s.stats.goldTaps;
  }
}

// A full-screen ad holds the input: the player watches it to the end and taps its close button.
bool CloseAd() {
  State& s = S();
  if (s.adPressed) {
    LiftAdClose();
    return true;
  }
  if (!AdSdk::IsShowingFullScreen()) return false;
  if (AdSdk::CloseTarget(s.adPixel)) {
    QueueFinger(kFingers - 1, true, s.adPixel);
    s.adPressed = true;
  }
  return true;
}

void Step() {
  if (CloseAd()) return;
  if (LapRunning()) {
    PlayGold(*NodeGoldController::instance);
    return;
  }
  S().inLap = false;
  SpawnNode* field = SpawnNode::instance;
  if (!field) return;
  if (!field->isGameRuning) {
    ReleaseAll();
    TapStart(*field);
    return;
  }
  if (S().startPressed) TapStart(*field);  // the release of the tap that started the play
  if (S().style == Autoplayer::Style::Keys) {
    PlayKeys(*field);
  } else if (Screen::IsTouchDevice()) {
    PlayTouches(*field);
  } else {
    PlayMouse(*field);
  }
}

}  // namespace

bool Autoplayer::ParseStyle(const std::string& name, Style& out) {
  if (name.empty() || name == "perfect") {
    out = Style::Perfect;
    return true;
  }
  if (name == "human") {
    out = Style::Human;
    return true;
  }
  if (name == "keys") {
    out = Style::Keys;
    return true;
  }
  return false;
}

void Autoplayer::Install(Style style) {
  Reset();
  S().style = style;
  const int generation = ++S().generation;
  Input::AddSource([generation] {
    if (S().generation == generation) Step();
  });
}

void Autoplayer::Reset() {
  LetGo();
  Forget();
}

void Autoplayer::Forget() {
  const int generation = S().generation + 1;  // any source installed so far stops
  S() = State{};
  S().generation = generation;
}

const Autoplayer::Stats& Autoplayer::stats() { return S().stats; }

}  // namespace tiles
