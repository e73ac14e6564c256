// PlayLauncher: `--play LEVEL:MODE`, a play started straight from the command line.
//
// Level 1 comes from its built-in chart (data dir, "level_1") and song ("song_1" in the
// data dir's sounds); any other level from its bundle "datalevel_N" in the content dir
// (assets "level_N" and "song_N"). The chart is checked before the play is set up, so a
// chart that cannot be played ends the run at once with its reason.
//
// Until the end-of-play screens exist the run ends with the play: the end-of-play calls
// EndRun with the outcome, and the main loop stops after that frame.
#pragma once

#include <string>

#include "platform/EngineReset.h"

namespace tiles {

class AudioClip;

class PlayLauncher {
 public:
  enum class Outcome { Running, Won, Lost, Failed };

  struct LevelData {
    std::string chart;
    AudioClip* song = nullptr;
  };

  // Reads the chart and song of `level`. False with a one-line `error` when they cannot be
  // had or the chart cannot be played.
  static bool LoadLevel(int level, const std::string& dataDir, const std::string& contentDir,
                        LevelData& out, std::string& error);

  // On the loaded play screen set: builds the pools, then (frames later) hands the song to
  // the music player and sets the play up. False with `error` when the level cannot load
  // or the screen set lacks the play field.
  static bool Begin(int level, int mode, const std::string& dataDir, const std::string& contentDir,
                    std::string& error);

  // The play is over (called by the end of play while its screens are not built).
  static void EndRun(Outcome how);
  // The play could not be set up: the run ends with `why` and a non-zero exit.
  static void Fail(const std::string& why);
  static Outcome outcome();
  static const std::string& failure();
  static bool isRunOver() { return outcome() != Outcome::Running; }
  static void Reset();
  static inline const bool resetRegistered = (AddWorldReset(&PlayLauncher::Reset), true);
};

}  // namespace tiles
