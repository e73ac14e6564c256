// Screenshots of the settings panel, the rate popup and the connection-failure notice on the
// phone, the cut-out phone and the tablet, drawn by the headless renderer over the menu, and
// a look at a few of their pixels.
#include <gtest/gtest.h>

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
  const Color rate = AtCanvas(frame, {200, -190});
  EXPECT_GT(rate.r, 0.9f);
  EXPECT_LT(rate.b, 0.3f);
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
