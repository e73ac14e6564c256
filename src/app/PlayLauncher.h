// PlayLauncher: `--play LEVEL:MODE`, a shortcut along the road a player takes.
//
// The run boots and loads as always; once the start-up loading has brought the menu, the
// level's row and then the mode are started as a tap on each would start them (the mode
// popup opens, the overlay covers, the level is loaded or downloaded), whether the mode is
// unlocked or not: the shortcut stores no unlock. A level below 1, or past the catalogue,
// is refused with one clear line.
//
// LoadLevel reads a level the way the game's files hold it (level 1 from the data dir, any
// other from its bundle in a content dir), for tests and tools that want its chart and song.
//
// In the player's build (`make package`) a locked mode is not played: the shortcut opens the
// level's mode popup, where the mode is bought or unlocked as a player does, with one line.
//
// A shortcut that cannot be taken (a level past the catalogue, a menu without rows) ends the
// run with its reason and a non-zero exit.
#pragma once

#include <string>

#include "platform/EngineReset.h"

namespace tiles {

class AudioClip;

class PlayLauncher {
 public:
  enum class Outcome { Running, Failed };

  struct LevelData {
    std::string chart;
    AudioClip* song = nullptr;
  };

  // Reads the chart and song of `level`. False with a one-line `error` when they cannot be
  // had or the chart cannot be played.
  static bool LoadLevel(int level, const std::string& dataDir, const std::string& contentDir,
                        LevelData& out, std::string& error);

  // Asks for the shortcut play of `level` in `mode`. False with `error` for a level that
  // cannot exist; a level past the catalogue is refused (Fail) once the catalogue is read.
  static bool Begin(int level, int mode, std::string& error);

  // The play could not be asked for: the run ends with `why` and a non-zero exit.
  static void Fail(const std::string& why);
  static Outcome outcome();
  static const std::string& failure();
  static bool isRunOver() { return outcome() != Outcome::Running; }
  static void Reset();
  // False in the player's build: `--play` of a locked mode stops at its popup.
  static inline bool playsLockedModes = true;
  static inline const bool resetRegistered = (AddWorldReset(&PlayLauncher::Reset), true);
};

}  // namespace tiles
