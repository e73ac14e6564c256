// Screenshots of the settings panel, the audio offset's calibration screen, the rate popup and
// the connection-failure notice on the phone, the cut-out phone and the tablet, drawn by the
// headless renderer over the menu, and a look at a few of their pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/ClickTrack.h"
#include "platform/scene/Image.h"
#include "services/CalibrationManager.h"
#include "services/ServicesScreen.h"
#include "support/DeviceScreens.h"

namespace tiles::testing {
namespace {

class ServicesScreens : public DeviceScreens<ServicesScreen> {
 protected:
  void LoadOn(const std::string& device) override { Reload(device); }
  // The colour at a canvas point (canvas units from the centre, y up).
  Color AtCanvas(const PixelImage& frame, Vec2 p) const {
    const float scale = root->Find("Canvas")->rect().localScale.x;
    return frame.ColorAt(static_cast<int>(frame.width * 0.5f + p.x * scale),
                         static_cast<int>(frame.height * 0.5f - p.y * scale));
  }
};

TEST_P(ServicesScreens, SettingsPanel) {
  OpenSettings();
  Run(0.3);
  Click("SETTING/Popup/Vibration");  // one switch off, to see both pictures
  const PixelImage frame = Shot("settings");
  // The light card in the middle; its orange rate button below the switches.
  EXPECT_GT(Luma(AtCanvas(frame, {0, 380})), 0.9f);
  const Color rate = AtCanvas(frame, {200, -250});
  EXPECT_GT(rate.r, 0.9f);
  EXPECT_LT(rate.b, 0.3f);
}

TEST_P(ServicesScreens, CalibrationScreen) {
  OpenSettings();
  Run(0.3);
  Click("SETTING/Popup/Offset");
  Run(0.3);
  // Taps from 100 ms early to 150 ms late of the clicks: dots on both sides of the line.
  auto* screen = CalibrationManager::instance;
  for (const double late : {0.05, -0.1, 0.15, 0.0, 0.1, 0.05}) {
    const double now = screen->aSource->time();
    double wait = (std::floor(now / ClickTrack::kBeat + 1e-6) + 1) * ClickTrack::kBeat + late - now;
    while (wait < kFrame) wait += ClickTrack::kBeat;
    Run(wait);
    screen->Tap();
  }
  const PixelImage frame = Shot("calibration");
  EXPECT_GT(Luma(AtCanvas(frame, {-250, 400})), 0.9f);  // the light card over the settings
  const Color save = AtCanvas(frame, {200, -380});
  EXPECT_GT(save.r, 0.9f);
  EXPECT_LT(save.b, 0.3f);
  // The newest dot is the orange one, on the strip where its tap fell.
  const Vec2 strip = {screen->lstDots[5]->transform()->anchoredPosition.x, 76};
  EXPECT_GT(AtCanvas(frame, strip).r, 0.9f);
  EXPECT_LT(AtCanvas(frame, strip).b, 0.3f);
}

TEST_P(ServicesScreens, RatePopup) {
  OpenRate();
  Run(0.3);
  const PixelImage frame = Shot("rate");
  // Darkened around the card, the card itself light.
  EXPECT_LT(Luma(AtCanvas(frame, {0, -500})), 0.35f);
  EXPECT_GT(Luma(AtCanvas(frame, {-250, 40})), 0.9f);
}

TEST_P(ServicesScreens, ConnectionNotice) {
  GameManager::instance->ShowConnectFail(0);
  Run(0.5);
  const PixelImage frame = Shot("notice");
  EXPECT_LT(Luma(AtCanvas(frame, {-250, 0})), 0.2f);  // the dark plate
}

INSTANTIATE_TEST_SUITE_P(Devices, ServicesScreens, ::testing::ValuesIn(kShotDevices), DeviceName());

}  // namespace
}  // namespace tiles::testing
