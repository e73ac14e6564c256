#include "platform/render/Window.h"

#include <SDL.h>

#include <algorithm>
#include <array>

#include "platform/input/Input.h"
#include "platform/core/Log.h"

namespace tiles {
namespace {

struct State {
  SDL_Window* window = nullptr;
  bool quit = false;
  bool mouseDown = false;
  // Real fingers -> finger ids 1..9 (0 is the mouse on touch profiles).
  std::array<SDL_FingerID, Input::kMaxTouches> fingers{};
  std::array<bool, Input::kMaxTouches> fingerUsed{};
};

State& S() {
  static State state;
  return state;
}

int FingerSlot(SDL_FingerID id, bool claim) {
  State& s = S();
  for (int i = 1; i < Input::kMaxTouches; ++i) {
    if (s.fingerUsed[i] && s.fingers[i] == id) return i;
  }
  if (!claim) return -1;
  for (int i = 1; i < Input::kMaxTouches; ++i) {
    if (!s.fingerUsed[i]) {
      s.fingerUsed[i] = true;
      s.fingers[i] = id;
      return i;
    }
  }
  return -1;
}

void OnMouseButton(const SDL_MouseButtonEvent& e) {
  // On touch profiles real touches come as fingers; on the desktop they drive the mouse.
  if ((e.which == SDL_TOUCH_MOUSEID && Screen::IsTouchDevice()) || e.button != SDL_BUTTON_LEFT) return;
  const bool down = e.type == SDL_MOUSEBUTTONDOWN;
  S().mouseDown = down;
  const Vec2 p = Window::WindowToScreen(static_cast<float>(e.x), static_cast<float>(e.y));
  if (Screen::IsTouchDevice()) {
    Input::QueueTouch(0, down ? TouchPhase::Began : TouchPhase::Ended, p);
  } else {
    Input::QueueMouseButton(down, p);
  }
}

// A wheel's notch is one line; a touchpad scrolls in fractions of one. The sign is the
// system's, its "natural" setting included.
void OnWheel(const SDL_MouseWheelEvent& e) {
  if (e.preciseY != 0) Input::QueueWheel(e.preciseY);
}

// SDL hands over the dropped file's path, which is ours to free.
void OnDrop(const SDL_DropEvent& e) {
  if (!e.file) return;
  Input::QueueDrop(e.file);
  SDL_free(e.file);
}

void OnMouseMove(const SDL_MouseMotionEvent& e) {
  if (e.which == SDL_TOUCH_MOUSEID && Screen::IsTouchDevice()) return;
  const Vec2 p = Window::WindowToScreen(static_cast<float>(e.x), static_cast<float>(e.y));
  if (!Screen::IsTouchDevice()) {
    Input::QueueMouseMove(p);
  } else if (S().mouseDown) {
    Input::QueueTouch(0, TouchPhase::Moved, p);
  }
}

// Keys by their character: letters, Space, Enter (either one) and Escape. Held keys repeat
// as more downs, which the input layer folds into the one press.
void OnKey(const SDL_KeyboardEvent& e) {
  int key = static_cast<int>(e.keysym.sym);
  if (e.keysym.sym == SDLK_KP_ENTER) key = Input::kKeyEnter;
  if (key >= 0 && key < Input::kKeys) Input::QueueKey(key, e.type == SDL_KEYDOWN);
}

void OnFinger(const SDL_TouchFingerEvent& e) {
  if (!Screen::IsTouchDevice()) return;  // the desktop profile takes touches as the mouse
  int w = 0, h = 0;
  SDL_GetWindowSize(S().window, &w, &h);
  const Vec2 p = Window::WindowToScreen(e.x * w, e.y * h);
  const bool up = e.type == SDL_FINGERUP;
  const int slot = FingerSlot(e.fingerId, e.type == SDL_FINGERDOWN);
  if (slot < 0) return;
  const TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began : up ? TouchPhase::Ended : TouchPhase::Moved;
  Input::QueueTouch(slot, phase, p);
  if (up) S().fingerUsed[slot] = false;
}

// The insets read as the window opens: the screens lay themselves out once, as they start.
void KeepClearOfInsets() {
  const Insets insets = DisplayInsets::Read();
  if (insets == Insets{}) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(S().window, &w, &h);
  const ScreenRect clear = Window::SafeAreaWithin(insets, w, h);
  const ScreenRect own = Screen::safeArea();
  const float x0 = std::max(clear.x, own.x), y0 = std::max(clear.y, own.y);
  const float x1 = std::min(clear.x + clear.width, own.x + own.width);
  const float y1 = std::min(clear.y + clear.height, own.y + own.height);
  Screen::SetSafeArea({x0, y0, x1 - x0, y1 - y0});
  Log::Debug("window: insets of %.1f%% %.1f%% %.1f%% %.1f%% (top, right, bottom, left) leave the screen's safe area "
             "%.0fx%.0f at %.0f,%.0f", insets.top * 100, insets.right * 100, insets.bottom * 100, insets.left * 100,
             x1 - x0, y1 - y0, x0, y0);
}

}  // namespace

bool Window::CheckDisplay(std::string& error) {
  const char* kNone = "no display to show a window on; run with --headless to play without one";
#if defined(__linux__) && !defined(__ANDROID__)
  if (!SDL_getenv("SDL_VIDEODRIVER") && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) {
    error = kNone;
    return false;
  }
#endif
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("cannot open a window (no display?): ") + SDL_GetError() + "; use --headless";
    return false;
  }
  // Without a display SDL falls back to a driver that shows nothing: a run that asked for a
  // window must not go on unseen (one that names its driver itself knows what it asked for).
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((driver == "offscreen" || driver == "dummy") && !SDL_getenv("SDL_VIDEODRIVER")) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    error = kNone;
    return false;
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  return true;
}

bool Window::Open(const std::string& title, std::string& error) {
  if (S().window) return true;
  if (!CheckDisplay(error)) return false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = std::string("cannot open a window: ") + SDL_GetError() + "; use --headless";
    return false;
  }
  // Portrait at the device's size, shrunk to fit the desktop with the same aspect.
  int w = Screen::width(), h = Screen::height();
  SDL_Rect usable{0, 0, w, h};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    const float k = std::min({1.0f, usable.w * 0.9f / w, usable.h * 0.9f / h});
    w = std::max(1, static_cast<int>(w * k));
    h = std::max(1, static_cast<int>(h * k));
  }
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                        SDL_WINDOW_RESIZABLE);
  if (!window) {
    error = std::string("cannot open a window: ") + SDL_GetError() + "; use --headless";
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return false;
  }
  SDL_SetWindowMinimumSize(window, 90, 160);
  S().window = window;
  S().quit = false;
  Log::Debug("window: %dx%d showing a %s screen of %dx%d", w, h, Screen::device().name.c_str(), Screen::width(),
            Screen::height());
  KeepClearOfInsets();
  return true;
}

void Window::Close() {
  if (!S().window) return;
  SDL_DestroyWindow(S().window);
  S().window = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool Window::IsOpen() { return S().window != nullptr; }
SDL_Window* Window::sdl() { return S().window; }
bool Window::IsQuitRequested() { return S().quit; }

void Window::RequestQuit() { S().quit = true; }

void Window::PumpEvents() {
  if (!S().window) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: S().quit = true; break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: OnKey(e.key); break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: OnMouseButton(e.button); break;
      case SDL_MOUSEMOTION: OnMouseMove(e.motion); break;
      case SDL_MOUSEWHEEL: OnWheel(e.wheel); break;
      case SDL_DROPFILE: OnDrop(e.drop); break;
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION: OnFinger(e.tfinger); break;
      // The app's focus is what a phone calls the foreground: the window minimised or hidden
      // and back. Keyboard focus moving to another window and back is not a return.
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN) {
          Input::QueueFocus(false);
        }
        if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN) {
          Input::QueueFocus(true);
        }
        break;
      case SDL_APP_WILLENTERBACKGROUND: Input::QueueFocus(false); break;
      case SDL_APP_DIDENTERFOREGROUND: Input::QueueFocus(true); break;
      default: break;
    }
  }
}

ScreenRect Window::Letterbox(int outerWidth, int outerHeight, int innerWidth, int innerHeight) {
  if (outerWidth <= 0 || outerHeight <= 0 || innerWidth <= 0 || innerHeight <= 0) return {};
  const float k = std::min(static_cast<float>(outerWidth) / innerWidth, static_cast<float>(outerHeight) / innerHeight);
  const float w = innerWidth * k, h = innerHeight * k;
  return {(outerWidth - w) * 0.5f, (outerHeight - h) * 0.5f, w, h};
}

ScreenRect Window::SafeAreaWithin(const Insets& insets, int windowWidth, int windowHeight) {
  const float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
  const ScreenRect box = Letterbox(windowWidth, windowHeight, Screen::width(), Screen::height());
  if (box.width <= 0 || box.height <= 0) return {0, 0, sw, sh};
  const float perUnit = sw / box.width;  // screen pixels a window unit
  const float barX = box.x, barY = box.y;  // each side's bar, in window units
  const float ww = static_cast<float>(windowWidth), wh = static_cast<float>(windowHeight);
  const float left = std::max(0.0f, insets.left * ww - barX) * perUnit;
  const float right = std::max(0.0f, insets.right * ww - barX) * perUnit;
  const float top = std::max(0.0f, insets.top * wh - barY) * perUnit;
  const float bottom = std::max(0.0f, insets.bottom * wh - barY) * perUnit;
  return {left, bottom, std::max(0.0f, sw - left - right), std::max(0.0f, sh - top - bottom)};
}

Vec2 Window::WindowToScreen(float x, float y) {
  int w = Screen::width(), h = Screen::height();
  if (S().window) SDL_GetWindowSize(S().window, &w, &h);
  const ScreenRect box = Letterbox(w, h, Screen::width(), Screen::height());
  if (box.width <= 0 || box.height <= 0) return {};
  const float sx = (x - box.x) * Screen::width() / box.width;
  const float syDown = (y - box.y) * Screen::height() / box.height;
  return {sx, Screen::height() - syDown};
}

}  // namespace tiles
