// The game's own run: the content server given on the command line replaces the built-in one,
// and a script opens the menu's panels.
// Labels: threads (the game's headless runs rasterise large sprites in bands on several threads).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/CommandLine.h"
#include "app/Game.h"
#include "support/TempDir.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "services/AppLinks.h"
#include "services/GameManager.h"

namespace tiles {
namespace {

int RunWithContent(const std::string& contentUrl, const std::string& storage) {
  std::string error;
  std::vector<std::string> args = {"--headless", "--fixed-step", "--audio", "none", "--storage", storage,
                                   "--quit-after", "0.1"};
  if (!contentUrl.empty()) args.insert(args.end(), {"--content-url", contentUrl});
  const auto options = ParseCommandLine(args, error);
  EXPECT_TRUE(options) << error;
  return options ? RunGame(*options) : -1;
}

TEST(GameRun, ContentUrlReplacesTheBuiltInServerAndGetsItsClosingSlash) {
  Log::SetEcho(false);
  testing::TempDir storage;
  EXPECT_EQ(std::string(GameManager::urlABN), applinks::kContentServer);
  struct Case {
    const char* given;
    const char* used;
  } cases[] = {{"http://127.0.0.1:8000/", "http://127.0.0.1:8000/"},
               {"https://cdn.example.org/levels", "https://cdn.example.org/levels/"}};
  for (const Case& c : cases) {
    ASSERT_EQ(RunWithContent(c.given, storage.path()), 0);
    EXPECT_EQ(GameManager::urlABN, c.used);
  }
  EXPECT_TRUE(Log::Contains("does not end in"));
}

// A scripted run goes from the boot set to the menu and opens the settings panel and the rate
// popup with the menu's buttons: the script outlives the set it started on.
TEST(GameRun, AScriptOpensTheSettingsPanelAndTheRatePopupFromTheMenu) {
  Log::SetEcho(false);
  testing::TempDir dir;
  const std::string script = dir.path() + "/open.txt";
  const std::string events = dir.path() + "/events.jsonl";
  std::ofstream(script) << "wait 4\nclick GAMEMENU/Header/Top/ButtonSetting\nwait 0.5\n"
                           "click SETTING/Popup/Close\nwait 0.5\nclick GAMEMENU/Header/Top/ButtonRate\n"
                           "wait 0.5\nclick RATE/RatePopup/RateNow\nwait 0.5\n";
  std::string error;
  // No ad network: the start-up's app-open ad would cover the menu until closed.
  const auto options = ParseCommandLine({"--headless", "--fixed-step", "--audio", "none", "--ads", "none", "--device", "phone",
                                         "--storage", dir.path(), "--script", script, "--events", events,
                                         "--quit-after", "6.5"},
                                        error);
  ASSERT_TRUE(options) << error;
  ASSERT_EQ(RunGame(*options), 0);
  std::vector<std::string> screens;
  int links = 0;
  std::ifstream in(events);
  for (std::string line; std::getline(in, line);) {
    const auto e = nlohmann::json::parse(line);
    if (e["ev"] == "screen") screens.push_back(e["name"]);
    links += e["ev"] == "link";
  }
  EXPECT_EQ(screens, (std::vector<std::string>{"menu", "SETTING", "RATE"}));
  EXPECT_EQ(links, 2);  // the store link, then its web page: a headless run opens nothing
}

int RunWith(std::vector<std::string> args) {
  std::string error;
  const auto options = ParseCommandLine(args, error);
  EXPECT_TRUE(options) << error;
  return options ? RunGame(*options) : -1;
}

// Two runs in one process: the second starts its clock at 0, its first event too, however
// long the first one ran.
TEST(GameRun, ASecondRunInTheSameProcessStartsItsClockAtZero) {
  Log::SetEcho(false);
  testing::TempDir dir;
  const auto firstEvent = [&dir](const std::string& name, const char* quitAfter) {
    const std::string events = dir.path() + "/" + name;
    EXPECT_EQ(RunWith({"--headless", "--fixed-step", "--audio", "none", "--ads", "none", "--storage", dir.path(),
                       "--events", events, "--quit-after", quitAfter}),
              0);
    std::ifstream in(events);
    std::string line;
    std::getline(in, line);
    return line.empty() ? nlohmann::json() : nlohmann::json::parse(line);
  };
  const nlohmann::json first = firstEvent("first.jsonl", "3");
  EXPECT_GT(Time::time(), 2.9);
  const nlohmann::json second = firstEvent("second.jsonl", "0.5");
  ASSERT_TRUE(first.contains("t") && second.contains("t"));
  EXPECT_EQ(second["ev"], first["ev"]);
  EXPECT_EQ(second["t"].get<double>(), 0.0) << second.dump();
  EXPECT_LT(Time::time(), 0.6) << "the second run's own time";
}

// The game's data with one change to the play screen's layout.
void CopyDataWithPlayField(const std::filesystem::path& to, const std::string& from, const std::string& with) {
  std::filesystem::copy(TILES_BINARY_DIR "/data", to, std::filesystem::copy_options::recursive);
  ASSERT_TRUE(std::filesystem::exists(to / "layout/GamePlay"));
  const std::filesystem::path layout = to / "layout/GamePlay/10_play.json";
  std::string text = testing::ReadFile(layout.string());
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), with);
  testing::WriteFile(layout.string(), text);
}

// A step that throws (here the pool of -5 nodes a layout asks for) ends the run at once with
// exit 1 and the exception's text, instead of a play that never starts.
TEST(GameRun, AThrowingStepEndsTheRunWithItsReason) {
  Log::SetEcho(false);
  testing::TempDir storage, data;
  CopyDataWithPlayField(data / "data", "\"numberUpPitchOneSong\": 6,", "\"numberUpPitchOneSong\": 6, \"numPool\": -5,");
  Log::Clear();
  EXPECT_EQ(RunWith({"--headless", "--fixed-step", "--audio", "none", "--ads", "none", "--data", data / "data",
                 "--storage", storage.path(), "--play", "1:1", "--quit-after", "20"}),
            1);
  EXPECT_TRUE(Log::Contains("a scheduled step threw (vector"));
  EXPECT_LT(Time::time(), 19) << "the run ended when the step threw";
}

// A run stopped while steps still wait (the --play shortcut waits for the menu) frees them:
// the leak checker of the sanitizer build sees every frame freed.
TEST(GameRun, ARunStoppedEarlyFreesItsWaitingSteps) {
  Log::SetEcho(false);
  testing::TempDir storage;
  EXPECT_EQ(RunWith({"--headless", "--fixed-step", "--audio", "none", "--ads", "none", "--storage", storage.path(),
                 "--play", "2:1", "--quit-after", "0.05"}),
            0);
}

}  // namespace
}  // namespace tiles
