// Haptic pulses and outside links: what the game asked for is in the event log, the switch
// turns pulses off, and only plain web and store links are handed over.
#include <gtest/gtest.h>

#include "platform/core/EventLog.h"
#include "platform/io/Haptics.h"
#include "platform/io/Links.h"
#include "platform/core/Log.h"

namespace tiles {
namespace {

class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    EventLog::CaptureInMemory(true);
  }
  void TearDown() override {
    EventLog::Close();
    Haptics::SetEnabled(true);
  }
  std::vector<nlohmann::json> Events(const std::string& ev) const {
    std::vector<nlohmann::json> out;
    for (const auto& e : EventLog::Captured()) {
      if (e.value("ev", "") == ev) out.push_back(e);
    }
    return out;
  }
};

TEST_F(ServicesTest, EveryHapticRequestIsLoggedAndTheSwitchTurnsPulsesOff) {
  Haptics::LightImpact();
  Haptics::SetEnabled(false);
  Haptics::RigidImpact();  // the vibration switch's own pulse is still asked for
  EXPECT_FALSE(Haptics::enabled());
  const auto pulses = Events("haptic");
  ASSERT_EQ(pulses.size(), 2u);
  EXPECT_EQ(pulses[0]["kind"], "light");
  EXPECT_EQ(pulses[0]["on"], true);
  EXPECT_EQ(pulses[1]["kind"], "rigid");
  EXPECT_EQ(pulses[1]["on"], false);
}

TEST_F(ServicesTest, LinksAreCheckedAndLoggedAsData) {
  Links::SetSystemOpen(false);  // never start a browser from a test
  const struct {
    std::string url;
    bool allowed;
  } cases[] = {
      {"market://details?id=com.example.tiles", true},
      {"https://example.com/privacy", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://example.com/\n; rm -rf /", false},
      {"https://", false},
      {"", false},
  };
  for (const auto& c : cases) {
    Log::Clear();
    EXPECT_FALSE(Links::Open(c.url)) << "nothing is opened while system links are off";
    EXPECT_EQ(Log::Contains("link refused"), !c.allowed) << c.url;
  }
  const auto links = Events("link");
  ASSERT_EQ(links.size(), std::size(cases));
  EXPECT_EQ(links[0]["url"], "market://details?id=com.example.tiles");
  EXPECT_EQ(links[0]["opened"], false);
}

}  // namespace
}  // namespace tiles
