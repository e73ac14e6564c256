// tiles: the game's program. Parses the command line and runs the game.
#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Game.h"

// The player's build (`make package`) refuses the developer switches: a command line must not
// mint gold or unlock modes in a player's progress.
#ifdef TILES_PLAYER_BUILD
constexpr bool kPlayerBuild = true;
#else
constexpr bool kPlayerBuild = false;
#endif
// A web page's command line is its address, which any link can carry: the page drops the
// switches and plays, where a refusal would leave the player a page that never starts.
#ifdef __EMSCRIPTEN__
constexpr bool kCommandLineFromAddress = true;
#else
constexpr bool kCommandLineFromAddress = false;
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = tiles::ParseCommandLine(args, error);
  if (!options) {
    std::fprintf(stderr, "tiles: %s; tiles --help lists the options\n", error.c_str());
    return 2;
  }
  if (kPlayerBuild && kCommandLineFromAddress) tiles::DropDeveloperSwitches(*options);
  if (kPlayerBuild && !kCommandLineFromAddress) {
    options->developerSwitches = false;
    if (const std::string given = tiles::DeveloperSwitchIn(*options); !given.empty()) {
      std::fprintf(stderr, "tiles: %s is a developer switch; the player's build does not take it\n", given.c_str());
      return 2;
    }
  }
  if (options->help) {
    std::fputs(tiles::UsageText(), stdout);
    return 0;
  }
  return tiles::RunGame(*options);
}
