// InfoDataLevel: one entry of the level catalogue, created once at start-up and never changed.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tiles {

class InfoDataLevel {
 public:
  int idLevel = 0;         // from 1; the entry of level N stands at position N - 1
  std::string nameLevel;   // song title
  std::string singer;      // performer
  float timesong = 0;      // seconds the field takes to scroll the whole chart at pitch 1.0
  int status = 0;          // list badge and tab: 0 none, 1 new, 2 hot
  int istartedm = 0;       // 1 = the level starts in the EDM skin
  std::vector<int> lstPrice;  // gold price of modes 1 to 4; 0 = free

  InfoDataLevel() = default;
  InfoDataLevel(int idLevel, std::string nameMap, std::string singer, float timesong, int status,
                int istartedm, std::vector<int> lstPrice)
      : idLevel(idLevel),
        nameLevel(std::move(nameMap)),
        singer(std::move(singer)),
        timesong(timesong),
        status(status),
        istartedm(istartedm),
        lstPrice(std::move(lstPrice)) {}
};

}  // namespace tiles
