// Runs of the built game under a full-screen ad, with the ad SDK's pause option on as the game
// sets it: the play stands still under the ad as in the background and goes on after it, and
// a run whose ad no one closes still ends at --quit-after (the time the ad held it counts).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "platform/render/Screenshot.h"

namespace tiles {
namespace {

struct GameRun {
  int status = -1;
  std::vector<nlohmann::json> events;
  std::vector<nlohmann::json> Of(const std::string& ev) const {
    std::vector<nlohmann::json> out;
    for (const auto& e : events) {
      if (e.value("ev", "") == ev) out.push_back(e);
    }
    return out;
  }
};

GameRun RunGame(const testing::TempDir& dir, const std::string& ads, std::vector<std::string> args) {
  const std::string adFile = dir / "ads.txt", events = dir / "events.jsonl", store = dir / "store";
  std::ofstream(adFile) << ads;
  // A run that hangs under its ad fails here instead of holding the test suite.
  std::string command = "timeout 120 " TILES_BINARY_DIR "/tiles";
  for (const char* arg : {"--headless", "--fixed-step", "--audio", "virtual", "--seed", "4", "--storage",
                          store.c_str(), "--events", events.c_str()}) {
    command += std::string(" '") + arg + "'";
  }
  command += " '--ads' 'script:" + adFile + "'";
  for (const auto& a : args) command += " '" + a + "'";
  command += " 2>" + std::string(dir / "stderr.txt");
  GameRun run;
  run.status = std::system(command.c_str());
  std::ifstream in(events);
  for (std::string line; std::getline(in, line);) run.events.push_back(nlohmann::json::parse(line));
  return run;
}

TEST(AppAdPause, APlayStandsStillUnderTheAdThatTheReturnFromTheBackgroundShows) {
  testing::TempDir dir;
  const std::string script = dir / "script.txt", a = dir / "a.png", b = dir / "b.png";
  std::ofstream(script) << "wait 6\nfocus off\nframes 2\nfocus on\nframes 10\nscreenshot " << a
                        << "\nframes 60\nscreenshot " << b << "\n";
  const GameRun run = RunGame(dir,
                          "load app_open * +1 loaded\n"
                          "show app_open 1 +1 presented +2 closed\n"
                          "show app_open 2 +1 presented +120 closed\n",
                          {"--play", "1:1", "--autoplay", "--script", script, "--quit-after", "18"});
  ASSERT_EQ(run.status, 0);

  int presented = 0;
  for (const auto& e : run.Of("ad")) presented += e.value("format", "") == "app_open" && e.value("op", "") == "presented";
  EXPECT_EQ(presented, 2) << "the start-up's ad and the return's";
  const auto shots = run.Of("screenshot");
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0].value("t", -1.0), shots[1].value("t", -2.0)) << "60 frames under the ad, no game time";
  PixelImage before, after;
  ASSERT_TRUE(Screenshot::Load(a, before));
  ASSERT_TRUE(Screenshot::Load(b, after));
  ASSERT_EQ(before.pixels.size(), after.pixels.size());
  int differing = 0;
  for (size_t i = 0; i < before.pixels.size(); ++i) differing += before.pixels[i] != after.pixels[i];
  EXPECT_EQ(differing, 0) << "the field moved under the ad";
  // After the ad a count-in of three seconds, then the play goes on: tiles are judged, none
  // is lost to the ad.
  const auto counts = run.Of("countin");
  ASSERT_GE(counts.size(), 4u);
  EXPECT_EQ(counts.back().value("left", -1), 0);
  const auto judged = run.Of("judge");
  ASSERT_FALSE(judged.empty());
  EXPECT_GT(judged.back().value("t", 0.0), shots[1].value("t", 0.0) + 1.0);
  EXPECT_TRUE(run.Of("lost").empty());
}

TEST(AppAdPause, ARunWhoseAdNoOneClosesStillEndsAtQuitAfter) {
  testing::TempDir dir;
  const GameRun run = RunGame(dir, "load app_open * +1 loaded\nshow app_open 1 +1 presented\n", {"--quit-after", "3"});
  EXPECT_EQ(run.status, 0) << "ended, and not by the timeout";
  ASSERT_FALSE(run.Of("ad").empty());
  double presentedAt = -1;
  for (const auto& e : run.Of("ad")) {
    if (e.value("op", "") == "presented") presentedAt = e.value("t", -1.0);
  }
  ASSERT_GE(presentedAt, 0);
  EXPECT_LT(presentedAt, 1.0);
  // The game's clock stood from the ad on: nothing after it is stamped later than a frame on.
  EXPECT_LE(run.events.back().value("t", 99.0), presentedAt + 0.05);
}

}  // namespace
}  // namespace tiles
