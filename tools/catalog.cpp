// catalog: writes the level catalogue from the levels' sources.
//
//   catalog OUT.json [--version N] SOURCE...
//
// The version (default 1) orders catalogues: raise it with every published change.
// The sources are numbered by their file names (01-name.level is level 1) and must run
// 1, 2, 3 ... without gaps; the song time of each level comes from its chart.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "lib/LevelCatalogue.h"
#include "lib/LevelChart.h"
#include "lib/LevelSource.h"
#include "lib/ToolFiles.h"

namespace {

int Fail(const std::string& error) {
  std::fprintf(stderr, "catalog: %s\n", error.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: catalog OUT.json [--version N] SOURCE...\n");
    return 2;
  }
  std::vector<tiles::LevelCatalogue::Level> levels;
  std::string error;
  int first = 2, version = 1;
  if (std::string(argv[2]) == "--version") {
    if (argc < 5 || std::sscanf(argv[3], "%d", &version) != 1 || version < 1) return Fail("--version needs a whole number from 1");
    first = 4;
  }
  for (int i = first; i < argc; ++i) {
    tiles::LevelSource source;
    if (!tiles::LevelSource::Load(argv[i], source, error)) return Fail(error);
    if (source.id == 0) return Fail(std::string(argv[i]) + ":0: file name must start with the level id, as in 07-name.level");
    levels.push_back(tiles::LevelCatalogue::FromSource(source, tiles::LevelChart::FromSource(source)));
  }
  std::sort(levels.begin(), levels.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  if (!tiles::LevelCatalogue::Check(levels, error)) return Fail(error);
  if (!tiles::ToolFiles::Write(argv[1], tiles::LevelCatalogue::ToJson(levels, version), error)) return Fail(error);
  return 0;
}
