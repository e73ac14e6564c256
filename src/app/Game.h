// Game: one run of the game with the given options (the body of main()).
#pragma once

#include "app/CommandLine.h"

namespace tiles {

// Returns the process exit code.
int RunGame(const Options& options);

}  // namespace tiles
