// Input: touches, the primary mouse button, keys and focus, delivered once a frame.
//
// Everything arrives through one queue: the window feeds it from the system's events and
// the injection paths (the input script, the autoplayer, tests) feed it the same way.
// BeginFrame (the frame loop's input stage) first lets each registered source queue its
// events, then delivers the queue in order. A press and a release of the same finger or
// button that arrive in one frame are delivered in two frames (down first): delivery stops
// at the first event that would undo an edge already delivered this frame, and the rest
// waits for the next frame, so no release is ever lost and the order is kept.
//
// A file dropped on the window is delivered by its path in the next frame, whatever else
// that frame holds (even under a capture: a dropped file is never lost).
// Keys are named by their character (lower-case letters, ' ', '\r' for Enter, 27 for
// Escape); the same one-edge-a-frame rule holds for each key.
// Positions are screen pixels, origin at the bottom-left, y up.
// Touch phases: Began on the frame a finger lands, Moved when it moved since the last
// frame, Stationary otherwise, Ended or Cancelled on the frame it lifts (the touch is gone
// the frame after). No allocation in a steady frame (fixed touch table, reused queue).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace tiles {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
  int fingerId = 0;
  TouchPhase phase = TouchPhase::Began;
  Vec2 position;  // screen pixels, origin bottom-left
};

class Input {
 public:
  static constexpr int kMaxTouches = 10;
  static constexpr int kKeys = 128;
  static constexpr int kKeySpace = ' ';
  static constexpr int kKeyEnter = '\r';
  static constexpr int kKeyEscape = 27;

  // --- feeding (window and injection)
  static void QueueMouseButton(bool down, Vec2 pixel);
  static void QueueMouseMove(Vec2 pixel);
  static void QueueTouch(int fingerId, TouchPhase phase, Vec2 pixel);
  static void QueueFocus(bool focused);
  static void QueueKey(int key, bool down);  // keys outside 0..kKeys-1 are ignored
  // The mouse wheel or a touchpad's two-finger scroll, in lines (fractions from a touchpad),
  // positive away from the player (towards the top of a list).
  static void QueueWheel(float lines);
  static void QueueDrop(const std::string& path);
  // A source runs at the start of every BeginFrame and may queue events for that frame
  // (the input script and the autoplayer register here). Sources live for the whole run.
  static void AddSource(std::function<void()> source);

  // --- the input stage
  static void BeginFrame();

  // --- queries, valid for the whole frame
  static int touchCount();
  static Touch GetTouch(int index);  // a default Touch when out of range
  // Button 0 is the primary button; other buttons are never down.
  static bool GetMouseButtonDown(int button);  // went down this frame
  static bool GetMouseButtonUp(int button);    // went up this frame
  static bool GetMouseButton(int button);      // held
  static Vec2 mousePosition();
  static float wheelDelta();  // lines scrolled this frame (QueueWheel's sense)
  static const std::vector<std::string>& droppedFiles();  // the paths dropped this frame, in order
  static bool GetKeyDown(int key);  // went down this frame
  static bool GetKeyUp(int key);    // went up this frame
  static bool GetKey(int key);      // held

  // --- focus
  static bool HasFocus();
  // Called from BeginFrame with every focus change, in order. Returns an id for removal.
  static int AddFocusListener(std::function<void(bool focused)> listener);
  static void RemoveFocusListener(int id);

  // --- capture: while a handler is set (a full-screen ad is up), every press and release of
  // a finger or the mouse button goes to it instead of the game, in screen pixels, and keys
  // reach nobody. Setting one lifts what the game holds: its touches end cancelled, the button
  // and the keys are up with no release edge (so nothing held clicks). nullptr gives the
  // input back.
  static void SetCapture(std::function<void(Vec2 pixel, bool down)> handler);
  static bool IsCaptured();

  // Forgets queue, state, sources and listeners (tests build a fresh world).
  static void Reset();
};

}  // namespace tiles
