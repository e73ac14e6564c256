// Window: the game's real window, portrait and resizable, showing the screen letterboxed.
//
// Opens at the device profile's size (shrunk to fit the desktop, keeping the aspect), and
// each frame pumps the system's events into Input:
//   desktop profile   the mouse is the mouse
//   touch profiles    the primary mouse button plays finger 0 (so phones can be played by
//                     hand on a desktop), and real touches are fingers 1..9
// Positions are mapped through the letterbox into screen pixels (origin bottom-left). The
// display's insets (DisplayInsets: a browser's safe-area edges) that reach over the letterboxed
// screen narrow the screen's safe area when the window opens, so the layouts keep clear of them.
// The app's focus (minimised or hidden, and restored) goes to Input::QueueFocus; closing the
// window asks the game to quit; keys go to Input::QueueKey (Escape is the game's to read: it
// closes a popup or goes back).
#pragma once

#include <string>

#include "platform/core/Math.h"
#include "platform/core/Screen.h"
#include "platform/render/DisplayInsets.h"

struct SDL_Window;

namespace tiles {

class Window {
 public:
  // Whether there is a display to open a window on; without one `error` says so in one line.
  // A Linux desktop with neither DISPLAY nor WAYLAND_DISPLAY set has none, and is told so
  // without asking the system (whose Wayland library would print a line of its own).
  static bool CheckDisplay(std::string& error);
  static bool Open(const std::string& title, std::string& error);
  static void Close();
  static bool IsOpen();
  static SDL_Window* sdl();

  // Feeds Input from the system's events (an Input source: runs at the input stage).
  static void PumpEvents();
  static bool IsQuitRequested();
  static void RequestQuit();  // the game's own way out (Escape in the menu)

  // Where a screen of inner size sits, centred and uniformly scaled, in an outer area
  // (origin top-left, y down, like window coordinates).
  static ScreenRect Letterbox(int outerWidth, int outerHeight, int innerWidth, int innerHeight);
  // The screen's safe area once the display's insets are kept clear, in a window of that size:
  // only what of an inset reaches past the letterbox's bars into the screen counts.
  static ScreenRect SafeAreaWithin(const Insets& insets, int windowWidth, int windowHeight);
  // A window point (top-left origin) -> a screen pixel (bottom-left origin).
  static Vec2 WindowToScreen(float x, float y);
};

}  // namespace tiles
