// LevelBundle: packs a level's chart and song into its bundle, the zip archive `datalevel_N`
// holding `level_N` (the chart text) and `song_N` (the song, OGG Vorbis).
#pragma once

#include <string>

namespace tiles {

class LevelBundle {
 public:
  static std::string FileName(int id) { return "datalevel_" + std::to_string(id); }
  static std::string ChartName(int id) { return "level_" + std::to_string(id); }
  static std::string SongName(int id) { return "song_" + std::to_string(id); }

  // Reads the chart (validated strictly) and the song (must be an Ogg stream) and writes the
  // bundle at `bundlePath`. On failure returns false with a message naming the file at fault.
  static bool Pack(int id, const std::string& chartPath, const std::string& songPath,
                   const std::string& bundlePath, std::string& error);
};

}  // namespace tiles
