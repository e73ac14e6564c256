// tiles: the game's program. Parses the command line and runs the game.
#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Game.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const auto options = tiles::ParseCommandLine(args, error);
  if (!options) {
    std::fprintf(stderr, "tiles: %s; tiles --help lists the options\n", error.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(tiles::UsageText(), stdout);
    return 0;
  }
  return tiles::RunGame(*options);
}
