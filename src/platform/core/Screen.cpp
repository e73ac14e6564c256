/*
 * Holds one current device profile that the getters and both conversions read afresh, so a switch
 * shows at the next call. SetDevice and SetCustom replace the whole record, safe area included,
 * while SetSafeArea edits only that rectangle and so has to come after them.
 */
#include "platform/core/Screen.h"

#include <algorithm>

#include "platform/core/Log.h"

namespace tiles {
namespace {

// Starts as a copy of the first profile: the table's order picks the default, and edits here leave
// the table as it was.
DeviceProfile& Current() {
  static DeviceProfile current = Screen::Profiles().front();
  return current;
}

}  // namespace

const std::vector<DeviceProfile>& Screen::Profiles() {
  static const std::vector<DeviceProfile> profiles = {
      {"desktop", 720, 1280, {0, 0, 720, 1280}, false},
      {"phone", 1080, 1920, {0, 0, 1080, 1920}, true},
      // The cut-out takes the top 90 pixels.
      {"phone-cutout", 1080, 2340, {0, 0, 1080, 2250}, true},
      {"tablet", 1536, 2048, {0, 0, 1536, 2048}, true},
  };
  return profiles;
}

bool Screen::SetDevice(const std::string& name) {
  for (const DeviceProfile& p : Profiles()) {
    if (p.name == name) {
      Current() = p;
      return true;
    }
  }
  Log::Line("unknown device profile '%s'; keeping %s", name.c_str(), Current().name.c_str());
  return false;
}

void Screen::SetCustom(int width, int height, bool touch) {
  if (width <= 0 || height <= 0) {
    Log::Line("screen size %dx%d refused: both sides must be positive", width, height);
    return;
  }
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  Current() = {"custom", width, height, {0, 0, w, h}, touch};
}

void Screen::SetSafeArea(ScreenRect area) {
  DeviceProfile& d = Current();
  const float w = static_cast<float>(d.width), h = static_cast<float>(d.height);
  // Corners are clamped, not the size: on a 720-wide screen, x -20 with width 100 gives x0 = 0 and
  // x1 = 80, so width 80. Using x0 as the lower bound turns a negative width into zero.
  const float x0 = std::clamp(area.x, 0.0f, w), y0 = std::clamp(area.y, 0.0f, h);
  const float x1 = std::clamp(area.x + area.width, x0, w);
  const float y1 = std::clamp(area.y + area.height, y0, h);
  d.safeArea = {x0, y0, x1 - x0, y1 - y0};
}

const DeviceProfile& Screen::device() { return Current(); }
int Screen::width() { return Current().width; }
int Screen::height() { return Current().height; }
ScreenRect Screen::safeArea() { return Current().safeArea; }
bool Screen::IsTouchDevice() { return Current().touch; }

Vec2 Screen::ScreenToWorld(Vec2 pixel) {
  // At 720 x 1280, pixel (0, 0) becomes world (-360, -640).
  return {pixel.x - width() * 0.5f, pixel.y - height() * 0.5f};
}

Vec2 Screen::WorldToScreen(Vec2 world) {
  return {world.x + width() * 0.5f, world.y + height() * 0.5f};
}

}  // namespace tiles
