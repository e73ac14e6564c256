// PlayerLevels: the levels a player made from recordings of their own, kept in the private
// data dir beside, and apart from, the downloaded ones.
//
// Each level is a bundle "minelevel_N" (the same zip as a downloaded "datalevel_N": "level_N"
// the chart, "song_N" the song) and an entry in "mine.json", the player's own catalogue
// ({"next": N, "Level": [entries in the level catalogue's form]}). Their ids start at
// kFirstId, far above any catalogue's, and are never given twice (a removed level's stars
// and unlocks stay with its id), so no catalogue refresh can collide with them, nor a
// download overwrite them.
//
// Saving writes the bundle first, then the list, each atomically: a run killed between the
// two leaves a bundle no list names (its id is skipped later), never a listed level without
// its bundle. Removing takes the entry out of the list first, then the bundle.
//
// A list that cannot be read is said in one log line and the run has no levels of its own;
// its file is left as it is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content/InfoDataLevel.h"
#include "platform/EngineReset.h"

namespace tiles {

class PlayerLevels {
 public:
  static constexpr int kFirstId = 1000001;
  static constexpr const char* kList = "mine.json";
  static constexpr const char* kPrefix = "minelevel_";

  // What a new level is made of.
  struct Made {
    std::string title;
    std::string singer;
    float timesong = 0;  // seconds the field takes to scroll the chart at pitch 1.0
    std::string chart;   // the chart JSON
    std::vector<std::uint8_t> song;  // OGG Vorbis bytes
  };

  static bool IsMine(int idLevel) { return idLevel >= kFirstId; }
  // "minelevel_1000001".
  static std::string FileName(int idLevel) { return kPrefix + std::to_string(idLevel); }

  // Reads the list from the private data dir (at start-up, after the catalogue).
  static void Load();
  // The player's levels, in ascending id order.
  static const std::vector<InfoDataLevel>& List() { return levels_; }
  // nullptr when no level of the player's has that id.
  static const InfoDataLevel* Find(int idLevel);
  // Saves a new level; its entry, or nullptr with one line in `error` (nothing is listed then).
  static const InfoDataLevel* Add(const Made& made, std::string& error);
  // Forgets the level and deletes its bundle; false when there is no such level or the list
  // could not be written (the level then stays).
  static bool Remove(int idLevel);

  // The prices of a player's level's modes: those of the first catalogue levels.
  static std::vector<int> Prices() { return {0, 100, 200, 300}; }

  // Forgets the list (a fresh world).
  static void Forget();

 private:
  static bool WriteList(const std::vector<InfoDataLevel>& levels, int next);
  static int FreeId();
  static inline std::vector<InfoDataLevel> levels_;
  static inline int next_ = kFirstId;
  static inline const bool resetRegistered_ = (AddWorldReset(&PlayerLevels::Forget), true);
};

}  // namespace tiles
