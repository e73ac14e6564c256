// Screenshots of the settings panel, the audio offset's calibration screen, the rate popup and
// the connection-failure notice on the phone, the cut-out phone and the tablet, drawn by the
// headless renderer over the menu, and a look at a few of their pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/ClickTrack.h"
#include "platform/core/Screen.h"
#include "platform/scene/Image.h"
#include "platform/scene/RectTransform.h"
#include "platform/scene/Text.h"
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

// The "Audio offset" row at the ends of its range and at 0: the label's ink and the value's
// never come within a few units of each other (the value ran into the label before).
TEST_P(ServicesScreens, TheAudioOffsetRowKeepsItsLabelAndValueApart) {
  OpenSettings();
  Run(0.3);
  GameObject* row = root->Find("Canvas/SETTING/Popup/Offset");
  ASSERT_NE(row, nullptr);
  Text* label = row->Find("Label")->GetComponent<Text>();
  Text* value = row->Find("Value")->GetComponent<Text>();
  const std::string labelText = label->text;
  const RectTransform& r = row->rect();
  const Vec2 low = Screen::WorldToScreen(r.WorldMatrix().Apply(r.RectMin()));
  const Vec2 high = Screen::WorldToScreen(r.WorldMatrix().Apply(r.RectMin() + r.Size()));
  const float scale = root->Find("Canvas")->rect().localScale.x;
  // Columns of dark ink across the row's middle, between the icon and the chevron.
  auto inkColumns = [&](const PixelImage& frame) {
    std::vector<int> columns;
    const int top = frame.height - static_cast<int>(high.y) + 4, bottom = frame.height - static_cast<int>(low.y) - 4;
    for (int x = static_cast<int>(low.x + 95 * scale); x < static_cast<int>(high.x - 55 * scale); ++x) {
      for (int y = top; y < bottom; ++y) {
        if (Luma(frame.ColorAt(x, y)) < 0.45f) {
          columns.push_back(x);
          break;
        }
      }
    }
    return columns;
  };
  for (int ms : {-300, 0, 300}) {
    SCOPED_TRACE(ms);
    value->text = CalibrationManager::Shown(ms);
    const PixelImage both = Shot("settings_offset_" + std::to_string(ms));
    const std::string shown = value->text;
    value->text.clear();
    const std::vector<int> labelInk = inkColumns(Shot("settings_offset_label"));
    value->text = shown;
    label->text.clear();
    const std::vector<int> valueInk = inkColumns(Shot("settings_offset_value"));
    label->text = labelText;
    ASSERT_FALSE(labelInk.empty());
    ASSERT_FALSE(valueInk.empty());
    EXPECT_GE((valueInk.front() - labelInk.back()) / scale, 12) << "label ends at " << labelInk.back()
                                                               << ", value starts at " << valueInk.front();
    EXPECT_EQ(inkColumns(both).size(), labelInk.size() + valueInk.size()) << "both drawn whole";
  }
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
  GameManager::instance->ShowConnectFail(RewardKind::Mode);
  Run(0.5);
  const PixelImage frame = Shot("notice");
  EXPECT_LT(Luma(AtCanvas(frame, {-250, 0})), 0.2f);  // the dark plate
}

INSTANTIATE_TEST_SUITE_P(Devices, ServicesScreens, ::testing::ValuesIn(kShotDevices), DeviceName());

}  // namespace
}  // namespace tiles::testing
