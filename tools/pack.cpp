// pack: writes a level bundle, the zip archive datalevel_N with level_N and song_N.
//
//   pack ID CHART SONG OUT
//
// The chart is validated strictly before it is packed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lib/LevelBundle.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: pack ID CHART SONG OUT\n");
    return 2;
  }
  char* end = nullptr;
  const long id = std::strtol(argv[1], &end, 10);
  std::string error;
  if (*argv[1] == '\0' || *end != '\0' || id < 1 || id > 1000000) {
    std::fprintf(stderr, "pack: level id '%s' is not a whole number from 1\n", argv[1]);
    return 1;
  }
  if (!tiles::LevelBundle::Pack(static_cast<int>(id), argv[2], argv[3], argv[4], error)) {
    std::fprintf(stderr, "pack: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
