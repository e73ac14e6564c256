// Screen: the device's screen metrics, the safe area and the camera's conversions.
//
// A device profile fixes the screen's size in pixels, its safe area and whether the game
// takes the touch path. Screen pixels have their origin at the bottom-left, y up; world
// units are screen pixels with the origin at the screen centre, y up, so the main camera's
// conversion is a plain shift by half the screen.
//
// Profiles (--device):
//   desktop        720 x 1280, a window, mouse
//   phone          1080 x 1920, touch
//   phone-cutout   1080 x 2340, touch, a cut-out at the top: safe area 2250 high
//   tablet         1536 x 2048, touch
// On a desktop window the mouse plays the touch profiles' finger (the window feeds it in).
#pragma once

#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace tiles {

// A rectangle in screen pixels: lower-left corner and size.
struct ScreenRect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr bool operator==(const ScreenRect&) const = default;
};

struct DeviceProfile {
  std::string name;
  int width = 0, height = 0;  // pixels, portrait
  ScreenRect safeArea;
  bool touch = false;
};

class Screen {
 public:
  // Selects a profile by name. An unknown name logs one line, keeps the current profile
  // and returns false.
  static bool SetDevice(const std::string& name);
  // A screen of any size (tests, odd devices): not touch, safe area the whole screen.
  static void SetCustom(int width, int height, bool touch = false);
  // Narrows the safe area (clipped to the screen).
  static void SetSafeArea(ScreenRect area);

  static const std::vector<DeviceProfile>& Profiles();
  static const DeviceProfile& device();  // the current profile

  static int width();
  static int height();
  static ScreenRect safeArea();
  static bool IsTouchDevice();

  // The main camera: screen pixels <-> world units.
  static Vec2 ScreenToWorld(Vec2 pixel);
  static Vec2 WorldToScreen(Vec2 world);
};

}  // namespace tiles
