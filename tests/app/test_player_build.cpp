// The player's build (tiles-player, what `make package` ships) takes no developer switch: a
// command line cannot mint gold or unlock modes in a player's progress. The switches that
// would are refused in one line; `--play` of a locked mode stops at the level's mode popup.
// The development build takes them all (the other tests run it so).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "platform/io/KeyValueStore.h"
#include "support/TempDir.h"

namespace tiles {
namespace {

// Runs the player's build with `args`; its exit status, and its terminal lines in `lines`.
int RunPlayer(const std::vector<std::string>& args, const std::string& dir, std::vector<std::string>& lines) {
  // The terminal lines are read from a file because std::system gives back only a status. New
  // lines are added to `lines` without clearing it, so a caller passes an empty vector when it
  // counts them.
  std::string command = TILES_BINARY_DIR "/tiles-player";
  // Single quotes keep each argument one shell word, spaces included; an argument must not hold a
  // single quote itself.
  for (const std::string& arg : args) command += " '" + arg + "'";
  const std::string err = dir + "/stderr.txt";
  command += " 2>'" + err + "'";
  const int status = std::system(command.c_str());
  std::ifstream in(err);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // WEXITSTATUS has a meaning only after a normal exit. Anything else gives -1, which no exit
  // status (0 to 255) can equal, so a crash never passes for an expected code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// `args` is what the command line gets and `said` how the refusal names it. The two can differ:
// script:/dev/null is reported as script:FILE.
struct SwitchCase {
  const char* name;
  std::vector<std::string> args;
  const char* said;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of its raw bytes.
void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.name; }

class PlayerBuildRefuses : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(PlayerBuildRefuses, TheSwitchInOneLine) {
  testing::TempDir dir;
  // These words are accepted by the player's build, so the refusal can come only from the case's
  // own. --quit-after ends the run should the switch be taken after all.
  std::vector<std::string> args = {"--headless", "--fixed-step", "--audio", "none", "--storage", dir / "store",
                                   "--quit-after", "1"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  std::vector<std::string> lines;
  EXPECT_EQ(RunPlayer(args, dir.path(), lines), 2);
  // An ASSERT, since the next check indexes lines[0], which must exist.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], std::string("tiles: ") + GetParam().said + " is a developer switch; the player's build does not take it");
}

// The last argument builds the test names from `name`, so each name must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Switches, PlayerBuildRefuses,
    ::testing::Values(SwitchCase{"AdsBypass", {"--ads", "bypass"}, "--ads bypass"},
                      SwitchCase{"AdScript", {"--ads", "script:/dev/null"}, "--ads script:FILE"},
                      SwitchCase{"Autoplay", {"--play", "1:1", "--autoplay"}, "--autoplay"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlayerBuild, PlayOfALockedModeStopsAtItsPopupAndStoresNothing) {
  testing::TempDir dir;
  const std::string events = dir / "events.jsonl", store = dir / "store";
  std::vector<std::string> lines;
  ASSERT_EQ(RunPlayer({"--headless", "--fixed-step", "--audio", "virtual", "--ads", "none", "--storage", store,
                       "--play", "1:3", "--events", events, "--quit-after", "8"},
                      dir.path(), lines),
            0);
  std::vector<std::string> screens;
  std::ifstream in(events);
  for (std::string line; std::getline(in, line);) {
    const auto e = nlohmann::json::parse(line);
    // The defaults let events without a "name" pass through instead of throwing.
    if (e.value("ev", "") == "screen") screens.push_back(e.value("name", ""));
  }
  // The whole sequence is compared, so a "play" screen anywhere in the run fails the test too.
  EXPECT_EQ(screens, (std::vector<std::string>{"menu", "mode_popup"}));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "tiles: --play 1:3: mode 3 of level 1 is locked; its popup shows, to unlock it there");

  KeyValueStore saved;
  // The store is opened only after RunPlayer has returned, when the game's process has ended and
  // its writes are done.
  ASSERT_TRUE(saved.Open(store + "/progress.sqlite"));
  EXPECT_EQ(saved.GetInt("KEY_LEVEL_MODE1_3"), 0);
  EXPECT_EQ(saved.GetInt("KEY_LEVEL_STAR_MODE1_3"), 0);
  EXPECT_EQ(saved.GetInt("KEY_MONEY_GOLD"), 0);
}

TEST(PlayerBuild, PlayOfAFreeModePlaysAsInTheDevelopmentBuild) {
  testing::TempDir dir;
  const std::string events = dir / "events.jsonl";
  std::vector<std::string> lines;
  ASSERT_EQ(RunPlayer({"--headless", "--fixed-step", "--audio", "virtual", "--ads", "none", "--storage", dir / "store",
                       "--play", "1:1", "--events", events, "--quit-after", "8"},
                      dir.path(), lines),
            0);
  bool played = false;
  std::ifstream in(events);
  for (std::string line; std::getline(in, line);) {
    const auto e = nlohmann::json::parse(line);
    // && binds tighter than |=, so both conditions must hold for one event, and once true `played`
    // stays true.
    played |= e.value("ev", "") == "screen" && e.value("name", "") == "play";
  }
  EXPECT_TRUE(played);
}

}  // namespace
}  // namespace tiles
