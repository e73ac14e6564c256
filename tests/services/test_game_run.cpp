// The game's own run: the content server given on the command line replaces the built-in one,
// and a script opens the menu's panels.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "app/CommandLine.h"
#include "app/Game.h"
#include "content/TempDir.h"
#include "platform/core/Log.h"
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
  const auto options = ParseCommandLine({"--headless", "--fixed-step", "--audio", "none", "--device", "phone",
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

}  // namespace
}  // namespace tiles
