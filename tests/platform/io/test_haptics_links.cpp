// Haptic pulses and outside links: what the game asked for is in the event log, the switch
// turns pulses off, and only plain web and store links are handed over.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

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
  EXPECT_FALSE(Haptics::IsEnabled());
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

// The desktop's own opener, xdg-open, stood in by a script on the PATH: its exit status says
// whether the link was taken (a market link with no app for it is not), and a system with
// no xdg-open at all takes none. Each failure is one line.
TEST_F(ServicesTest, TheDesktopOpenerSaysWhetherALinkWasTaken) {
  const std::string dir = ::testing::TempDir() + "/links_opener";
  std::filesystem::create_directories(dir);
  const std::string taken = dir + "/taken";
  std::filesystem::remove(taken);
  {
    std::ofstream script(dir + "/xdg-open");
    script << "#!/bin/sh\necho 'the opener talks' >&2\ncase \"$1\" in market:*) exit 4;; esac\necho \"$1\" >> '"
           << taken << "'\n";
  }
  std::filesystem::permissions(dir + "/xdg-open", std::filesystem::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (dir + ":" + path).c_str(), 1);
  Links::SetSystemOpen(true);
  Log::Clear();
  // What the opener prints stays off the game's terminal (here, a file standing in for it).
  const std::string terminal = dir + "/terminal";
  std::fflush(stderr);
  const int saved = dup(2);
  const int file = open(terminal.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(file, 2);
  EXPECT_FALSE(Links::Open("market://details?id=com.example.tiles"));
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(file);
  EXPECT_EQ(std::filesystem::file_size(terminal), 0u) << "the opener's own line reached the terminal";
  EXPECT_TRUE(Log::Contains("found no way to open it (exit 4)"));
  EXPECT_TRUE(Links::Open("https://example.com/tiles"));
  std::ifstream in(taken);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "https://example.com/tiles");
  setenv("PATH", (dir + "/none").c_str(), 1);
  Log::Clear();
  EXPECT_FALSE(Links::TryOpen("https://example.com/tiles"));
  EXPECT_FALSE(Links::Open("https://example.com/tiles"));
  EXPECT_TRUE(Log::Contains("no xdg-open"));
  setenv("PATH", path.c_str(), 1);
  Links::SetSystemOpen(false);
  const auto links = Events("link");
  ASSERT_EQ(links.size(), 4u);
  EXPECT_EQ(links[0]["opened"], false);
  EXPECT_EQ(links[1]["opened"], true);
}

}  // namespace
}  // namespace tiles
