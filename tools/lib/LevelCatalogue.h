// LevelCatalogue: writes the catalogue of levels ({"version":N,"Level":[...]}) from the levels'
// sources.
//
// Each entry carries the id, title ("name"), singer, the song time in seconds ("speed": the time
// the scroll takes from its start to the last tile at pitch 1), the list badge ("status"), the
// starting style ("istartedm") and the four mode prices. One entry a line.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace tiles {

class LevelChart;
class LevelSource;

class LevelCatalogue {
 public:
  struct Level {
    int id = 0;
    std::string name;
    std::string singer;
    float speed = 0;
    int status = 0;
    int istartedm = 0;
    std::array<int, 4> prices{};
  };

  static Level FromSource(const LevelSource& source, const LevelChart& chart);

  // Ids must run 1, 2, 3 ... in order and every song time be above 0; otherwise false with a
  // message naming the entry.
  static bool Check(const std::vector<Level>& levels, std::string& error);

  // `version` orders catalogues: the game takes a published one over its own only when it is
  // higher.
  static std::string ToJson(const std::vector<Level>& levels, int version);
};

}  // namespace tiles
