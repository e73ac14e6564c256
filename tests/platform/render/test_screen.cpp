// Device profiles, the safe area, the canvas scaler and the camera's conversions.
#include <gtest/gtest.h>

#include <ostream>

#include "platform/scene/CanvasScaler.h"
#include "platform/scene/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/render/Window.h"
#include "support/TestNames.h"

namespace tiles {
namespace {

struct ProfileCase {
  const char* device;
  int width, height;
  float safeHeight;
  bool touch;
  float scaleByWidth;    // pixels per canvas unit, width matched
  Vec2 canvasByWidth;    // canvas units
  bool heightMatch;      // the tablet rule: height / width at most 1.6
  float scaleByHeight;
};

const ProfileCase kProfiles[] = {
    {"desktop", 720, 1280, 1280, false, 1.0f, {720, 1280}, false, 1.0f},
    {"phone", 1080, 1920, 1920, true, 1.5f, {720, 1280}, false, 1.5f},
    {"phone-cutout", 1080, 2340, 2250, true, 1.5f, {720, 1560}, false, 1.828125f},
    {"tablet", 1536, 2048, 2048, true, 2.1333333f, {720, 960}, true, 1.6f},
};

void PrintTo(const ProfileCase& p, std::ostream* out) { *out << p.device; }

class ScreenTest : public ::testing::TestWithParam<ProfileCase> {
 protected:
  void SetUp() override { Log::SetEcho(false); }
  void TearDown() override { Screen::SetDevice("desktop"); }
};

TEST_P(ScreenTest, ProfileMetricsAndCanvasScale) {
  const ProfileCase& p = GetParam();
  ASSERT_TRUE(Screen::SetDevice(p.device));
  EXPECT_EQ(Screen::width(), p.width);
  EXPECT_EQ(Screen::height(), p.height);
  EXPECT_EQ(Screen::IsTouchDevice(), p.touch);
  const ScreenRect safe = Screen::safeArea();
  EXPECT_EQ(safe.x, 0);
  EXPECT_EQ(safe.y, 0);
  EXPECT_EQ(safe.width, p.width);
  EXPECT_EQ(safe.height, p.safeHeight);

  GameObject canvas("Canvas");
  auto* scaler = canvas.AddComponent<CanvasScaler>();
  EXPECT_FLOAT_EQ(canvas.rect().localScale.x, p.scaleByWidth) << "width matched by default";
  EXPECT_FLOAT_EQ(canvas.rect().Size().x, p.canvasByWidth.x);
  EXPECT_FLOAT_EQ(canvas.rect().Size().y, p.canvasByWidth.y);

  // The wide-screen rule switches to the height match; the canvas is then 1280 high.
  const bool wide = static_cast<float>(Screen::height()) / Screen::width() <= 1.6f;
  EXPECT_EQ(wide, p.heightMatch);
  scaler->matchWidthOrHeight = 1;
  scaler->Apply();
  EXPECT_FLOAT_EQ(canvas.rect().localScale.y, p.scaleByHeight);
  EXPECT_FLOAT_EQ(canvas.rect().Size().y, 1280);
}

TEST_P(ScreenTest, CameraConversionsCentreTheWorldOnTheScreen) {
  const ProfileCase& p = GetParam();
  ASSERT_TRUE(Screen::SetDevice(p.device));
  const Vec2 centre{p.width / 2.0f, p.height / 2.0f};
  EXPECT_EQ(Screen::ScreenToWorld(centre), Vec2(0, 0));
  EXPECT_EQ(Screen::ScreenToWorld({0, 0}), Vec2(-p.width / 2.0f, -p.height / 2.0f));
  for (Vec2 world : {Vec2{0, 0}, Vec2{-270, 300}, Vec2{123.5f, -640}}) {
    EXPECT_EQ(Screen::ScreenToWorld(Screen::WorldToScreen(world)), world);
  }
  // A lane at canvas x = -270 lands where the canvas scale puts it.
  GameObject canvas("Canvas");
  canvas.AddComponent<CanvasScaler>();
  GameObject* node = canvas.AddChild("Node");
  node->rect().anchoredPosition = {-270, 0};
  const Vec3 world = node->rect().WorldPosition();
  EXPECT_FLOAT_EQ(Screen::WorldToScreen(world.xy()).x, p.width / 2.0f - 270 * p.scaleByWidth);
}

INSTANTIATE_TEST_SUITE_P(Profiles, ScreenTest, ::testing::ValuesIn(kProfiles),
                         [](const auto& info) { return testing::DeviceTestName(info.param.device); });

TEST(ScreenCustom, RatioRuleAtTheBoundaryAndBadInput) {
  Log::SetEcho(false);
  // Exactly 1.6 gets the height match; 1920 x 1080 does not.
  Screen::SetCustom(1000, 1600);
  EXPECT_LE(static_cast<float>(Screen::height()) / Screen::width(), 1.6f);
  GameObject canvas("Canvas");
  auto* scaler = canvas.AddComponent<CanvasScaler>();
  scaler->matchWidthOrHeight = 1;
  scaler->Apply();
  EXPECT_FLOAT_EQ(canvas.rect().localScale.x, 1.25f);
  EXPECT_FLOAT_EQ(canvas.rect().Size().x, 800);

  EXPECT_FALSE(Screen::SetDevice("watch"));
  EXPECT_EQ(Screen::width(), 1000) << "an unknown profile keeps the current screen";
  Screen::SetCustom(0, 100);
  EXPECT_EQ(Screen::width(), 1000) << "a screen without area is refused";
  Screen::SetSafeArea({-50, 100, 5000, 5000});
  EXPECT_EQ(Screen::safeArea(), (ScreenRect{0, 100, 1000, 1500})) << "clipped to the screen";
  Screen::SetDevice("desktop");
}

TEST(WindowLetterbox, ScreenSitsCentredAndWindowPointsMapBack) {
  // A 1080 x 2340 screen in a square 1000 x 1000 window: bars left and right.
  const ScreenRect box = Window::Letterbox(1000, 1000, 1080, 2340);
  EXPECT_FLOAT_EQ(box.height, 1000);
  EXPECT_NEAR(box.width, 1000 * 1080.0f / 2340, 1e-3);
  EXPECT_NEAR(box.x, (1000 - box.width) / 2, 1e-3);
  EXPECT_FLOAT_EQ(box.y, 0);
  EXPECT_EQ(Window::Letterbox(0, 10, 10, 10), ScreenRect{});
}


// The display's insets (fractions of the window's sides) narrow the phone's 1080 x 1920 screen
// only where they reach past the letterbox's bars: a 9:16 page under a status bar loses its top, a taller phone's cut-out
// and home bar fall in the bars.
struct InsetCase {
  const char* name;
  int windowWidth, windowHeight;
  Insets insets;
  ScreenRect safe;
};

void PrintTo(const InsetCase& c, std::ostream* out) { *out << c.name; }

class WindowSafeArea : public ::testing::TestWithParam<InsetCase> {
 protected:
  void SetUp() override { Screen::SetDevice("phone"); }
  void TearDown() override { Screen::SetDevice("desktop"); }
};

TEST_P(WindowSafeArea, KeepsClearOfWhatReachesTheScreen) {
  const InsetCase& c = GetParam();
  const ScreenRect got = Window::SafeAreaWithin(c.insets, c.windowWidth, c.windowHeight);
  EXPECT_NEAR(got.x, c.safe.x, 0.5f);
  EXPECT_NEAR(got.y, c.safe.y, 0.5f);
  EXPECT_NEAR(got.width, c.safe.width, 0.5f);
  EXPECT_NEAR(got.height, c.safe.height, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Window, WindowSafeArea, ::testing::Values(
    InsetCase{"NoInsets", 360, 640, {}, {0, 0, 1080, 1920}},
    InsetCase{"StatusBarOverAScreenThatFits", 360, 640, {20 / 640.0f, 0, 0, 0}, {0, 0, 1080, 1860}},
    InsetCase{"HomeBarOverAScreenThatFits", 360, 640, {0, 0, 10 / 640.0f, 0}, {0, 30, 1080, 1890}},
    InsetCase{"TallPhoneBarsHoldTheCutOutAndHomeBar", 390, 844, {47 / 844.0f, 0, 34 / 844.0f, 0}, {0, 0, 1080, 1920}},
    InsetCase{"AnInsetPastTheBar", 390, 844, {100 / 844.0f, 0, 0, 0},
              {0, 0, 1080, 1920 - (100 - (844 - 390 * 16.0f / 9) / 2) * 1080 / 390}},
    InsetCase{"SidesOfAWideWindow", 1000, 1000, {0, 0.3f, 0, 0.3f}, {156, 0, 1080 - 312, 1920}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tiles
