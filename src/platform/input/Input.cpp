/*
 * Collects input events as they come in and turns them, once a frame, into a snapshot that the
 * queries read until the next frame. The Queue calls only append: file drops to a list of their
 * own, the rest to one queue. BeginFrame runs the sources, ages the last snapshot, then applies
 * queued events in order until one has to wait. While a capture is set, presses and releases go to
 * its handler and leave the snapshot alone. All of it shares one state object with no lock, so
 * feeding, BeginFrame and queries belong on one thread.
 */
#include "platform/input/Input.h"

#include <array>
#include <vector>

#include "platform/core/Log.h"

namespace tiles {
namespace {

// The Queue calls fill this by position, so reordering the fields changes what they store. Kinds
// that have no phase pass Began as a filler, which Apply does not read for them.
struct Event {
  enum class Kind { MouseButton, MouseMove, Touch, Focus, Key, Wheel } kind;
  bool flag = false;  // button or key down / focused
  int fingerId = 0;   // or the key
  TouchPhase phase = TouchPhase::Began;
  Vec2 pixel;  // the wheel's lines in y
};

struct State {
  std::vector<Event> queue;
  // Only the first touchCount entries count; those behind them are leftovers.
  std::array<Touch, Input::kMaxTouches> touches{};
  int touchCount = 0;
  bool mouseHeld = false, mouseDown = false, mouseUp = false;
  Vec2 mousePosition;
  float wheel = 0;
  std::vector<std::string> dropsQueued, drops;
  bool focused = true;
  std::array<bool, Input::kKeys> keyHeld{}, keyDown{}, keyUp{};
  std::vector<std::function<void()>> sources;
  std::vector<std::pair<int, std::function<void(bool)>>> focusListeners;
  // Starts at 1, so that 0 can mean "nothing was added".
  int nextListenerId = 1;
  std::function<void(Vec2, bool)> capture;
};

State& S() {
  static State state;
  return state;
}

bool IsEnd(TouchPhase p) { return p == TouchPhase::Ended || p == TouchPhase::Cancelled; }

// Also finds a finger that lifted this frame, as it stays in the table until the next AgeTouches;
// callers test IsEnd for that.
Touch* FindTouch(int fingerId) {
  State& s = S();
  for (int i = 0; i < s.touchCount; ++i) {
    if (s.touches[i].fingerId == fingerId) return &s.touches[i];
  }
  return nullptr;
}

// Last frame's lifted fingers leave; the rest stand still until an event moves them.
void AgeTouches() {
  State& s = S();
  int kept = 0;
  for (int i = 0; i < s.touchCount; ++i) {
    // Compacts in place: `kept` never passes `i`, so no unread touch is overwritten. With fingers
    // 1, 2 (ended) and 3, finger 3 moves to slot 1 and the count becomes 2.
    Touch t = s.touches[i];
    if (IsEnd(t.phase)) continue;
    t.phase = TouchPhase::Stationary;
    s.touches[kept++] = t;
  }
  s.touchCount = kept;
  // Only the edges are cleared; mouseHeld and keyHeld last until a release or a capture.
  s.mouseDown = s.mouseUp = false;
  s.wheel = 0;
  s.keyDown.fill(false);
  s.keyUp.fill(false);
}

// Applies one event; false when it must wait for the next frame (it would undo an edge
// delivered this frame).
bool ApplyTouch(const Event& e) {
  State& s = S();
  Touch* t = FindTouch(e.fingerId);
  switch (e.phase) {
    case TouchPhase::Began:
      if (t) {
        if (IsEnd(t->phase)) return false;  // lifted this frame: lands again next frame
        t->position = e.pixel;  // already down: a repeated landing is a move
        // A landing stays Began even if the finger moves in the same frame, or the game would miss
        // it.
        if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
        return true;
      }
      // The event counts as handled, since making it wait would block the whole queue until a
      // finger lifts. Later moves and the lift of the ignored finger find no touch and do nothing.
      if (s.touchCount == Input::kMaxTouches) {
        Log::Line("input: more than %d fingers down, finger %d ignored", Input::kMaxTouches, e.fingerId);
        return true;
      }
      s.touches[s.touchCount++] = Touch{e.fingerId, TouchPhase::Began, e.pixel};
      return true;
    case TouchPhase::Moved:
    case TouchPhase::Stationary:
      if (!t || IsEnd(t->phase)) return true;  // no such finger down: nothing to move
      if (e.phase == TouchPhase::Moved && !(t->position == e.pixel)) {
        t->position = e.pixel;
        if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
      }
      return true;
    case TouchPhase::Ended:
    case TouchPhase::Cancelled:
      if (!t || IsEnd(t->phase)) return true;
      // For a tap queued within one frame, the first frame shows Began and the lift stays at the
      // head of the queue. The next frame ages the touch to Stationary, then applies the lift.
      if (t->phase == TouchPhase::Began) return false;  // landed this frame: lifts next frame
      t->phase = e.phase;
      t->position = e.pixel;
      return true;
  }
  return true;
}

bool ApplyMouseButton(const Event& e) {
  State& s = S();
  if (e.flag == s.mouseHeld) {
    s.mousePosition = e.pixel;  // pressed while held, or released while up: only a move
    return true;
  }
  // Press, release, press queued together thus take three frames: down, up, down.
  if (s.mouseDown || s.mouseUp) return false;  // one edge a frame
  s.mouseHeld = e.flag;
  (e.flag ? s.mouseDown : s.mouseUp) = true;
  s.mousePosition = e.pixel;
  return true;
}

bool ApplyKey(const Event& e) {
  State& s = S();
  // Used as an index unchecked: QueueKey has already turned away keys outside the table.
  const auto k = static_cast<size_t>(e.fingerId);
  if (e.flag == s.keyHeld[k]) return true;  // a repeat, or a release of a key that is up
  if (s.keyDown[k] || s.keyUp[k]) return false;  // one edge a frame
  s.keyHeld[k] = e.flag;
  (e.flag ? s.keyDown[k] : s.keyUp[k]) = true;
  return true;
}

// A captured press or release goes to the handler; moves and keys are dropped (the ad holds the
// keyboard too).
bool Capture(const Event& e) {
  State& s = S();
  if (e.kind == Event::Kind::MouseButton) {
    s.capture(e.pixel, e.flag);
  } else if (e.kind == Event::Kind::Touch && e.phase == TouchPhase::Began) {
    s.capture(e.pixel, true);
  } else if (e.kind == Event::Kind::Touch && IsEnd(e.phase)) {
    s.capture(e.pixel, false);
  }
  return true;
}

bool Apply(const Event& e) {
  State& s = S();
  // Focus changes pass through a capture, so HasFocus and the listeners stay current.
  if (s.capture && e.kind != Event::Kind::Focus) return Capture(e);
  switch (e.kind) {
    case Event::Kind::Key:
      return ApplyKey(e);
    case Event::Kind::Touch:
      return ApplyTouch(e);
    case Event::Kind::MouseButton:
      return ApplyMouseButton(e);
    case Event::Kind::MouseMove:
      s.mousePosition = e.pixel;
      return true;
    case Event::Kind::Wheel:
      s.wheel += e.pixel.y;
      return true;
    case Event::Kind::Focus:
      if (s.focused == e.flag) return true;
      // Set before the listeners run, so HasFocus already gives them the new value.
      s.focused = e.flag;
      // By index: a listener may remove itself or add another.
      for (size_t i = 0; i < s.focusListeners.size(); ++i) {
        // A copy, so the callable outlives its own removal while it runs.
        auto listener = s.focusListeners[i].second;
        listener(e.flag);
      }
      return true;
  }
  return true;
}

void Push(const Event& e) {
  auto& queue = S().queue;
  // Reserved once; clearing or erasing events later keeps the capacity.
  if (queue.capacity() == 0) queue.reserve(256);
  queue.push_back(e);
}

}  // namespace

void Input::QueueMouseButton(bool down, Vec2 pixel) {
  Push({Event::Kind::MouseButton, down, 0, TouchPhase::Began, pixel});
}

void Input::QueueMouseMove(Vec2 pixel) { Push({Event::Kind::MouseMove, false, 0, TouchPhase::Began, pixel}); }

void Input::QueueTouch(int fingerId, TouchPhase phase, Vec2 pixel) {
  Push({Event::Kind::Touch, false, fingerId, phase, pixel});
}

void Input::QueueWheel(float lines) { Push({Event::Kind::Wheel, false, 0, TouchPhase::Began, {0, lines}}); }

float Input::wheelDelta() { return S().wheel; }

void Input::QueueDrop(const std::string& path) { S().dropsQueued.push_back(path); }

const std::vector<std::string>& Input::droppedFiles() { return S().drops; }

void Input::QueueFocus(bool focused) { Push({Event::Kind::Focus, focused, 0, TouchPhase::Began, {}}); }

void Input::QueueKey(int key, bool down) {
  if (key < 0 || key >= kKeys) return;
  Push({Event::Kind::Key, down, key, TouchPhase::Began, {}});
}

void Input::AddSource(std::function<void()> source) {
  // An empty function is dropped here because calling it in BeginFrame would throw.
  if (source) S().sources.push_back(std::move(source));
}

int Input::AddFocusListener(std::function<void(bool)> listener) {
  if (!listener) return 0;
  const int id = S().nextListenerId++;
  S().focusListeners.emplace_back(id, std::move(listener));
  return id;
}

void Input::RemoveFocusListener(int id) {
  std::erase_if(S().focusListeners, [id](const auto& entry) { return entry.first == id; });
}

void Input::SetCapture(std::function<void(Vec2, bool)> handler) {
  State& s = S();
  s.capture = std::move(handler);
  if (!s.capture) return;
  for (int i = 0; i < s.touchCount; ++i) {
    // Marked rather than removed, so the game can still see the touch end; the next AgeTouches
    // drops it.
    if (!IsEnd(s.touches[i].phase)) s.touches[i].phase = TouchPhase::Cancelled;
  }
  // With the held state cleared, a release that arrives after the capture ends matches "already
  // up" and makes no edge.
  s.mouseHeld = s.mouseDown = s.mouseUp = false;
  s.keyHeld.fill(false);
  s.keyDown.fill(false);
  s.keyUp.fill(false);
}

bool Input::IsCaptured() { return static_cast<bool>(S().capture); }

void Input::BeginFrame() {
  State& s = S();
  for (size_t i = 0; i < s.sources.size(); ++i) s.sources[i]();
  // Must come before the events are applied, or it would wipe this frame's own edges.
  AgeTouches();
  s.drops.clear();
  // Drops skip the event queue, so an event that has to wait cannot delay them.
  std::swap(s.drops, s.dropsQueued);
  // By index, with a copy of each event: a focus listener may queue more events.
  size_t done = 0;
  while (done < s.queue.size()) {
    const Event e = s.queue[done];
    if (!Apply(e)) break;
    ++done;
  }
  // Removes just the applied events. If the third of five must wait, `done` is 2 and three stay,
  // in order, for the next frame.
  s.queue.erase(s.queue.begin(), s.queue.begin() + static_cast<std::ptrdiff_t>(done));
}

int Input::touchCount() { return S().touchCount; }

Touch Input::GetTouch(int index) {
  if (index < 0 || index >= S().touchCount) return {};
  return S().touches[static_cast<size_t>(index)];
}

bool Input::GetMouseButtonDown(int button) { return button == 0 && S().mouseDown; }
bool Input::GetMouseButtonUp(int button) { return button == 0 && S().mouseUp; }
bool Input::GetMouseButton(int button) { return button == 0 && S().mouseHeld; }
Vec2 Input::mousePosition() { return S().mousePosition; }
bool Input::HasFocus() { return S().focused; }

bool Input::GetKeyDown(int key) { return key >= 0 && key < kKeys && S().keyDown[static_cast<size_t>(key)]; }
bool Input::GetKeyUp(int key) { return key >= 0 && key < kKeys && S().keyUp[static_cast<size_t>(key)]; }
bool Input::GetKey(int key) { return key >= 0 && key < kKeys && S().keyHeld[static_cast<size_t>(key)]; }

// nextListenerId is not rewound, so an id handed out before the reset cannot remove a listener
// added after it.
void Input::Reset() {
  State& s = S();
  s.queue.clear();
  s.dropsQueued.clear();
  s.drops.clear();
  s.touchCount = 0;
  s.mouseHeld = s.mouseDown = s.mouseUp = false;
  s.mousePosition = {};
  s.focused = true;
  s.keyHeld.fill(false);
  s.keyDown.fill(false);
  s.keyUp.fill(false);
  s.sources.clear();
  s.focusListeners.clear();
  s.capture = nullptr;
}

}  // namespace tiles
