// RecordingTruth: a shipped level's song as a recording to import, and its tiles' times as the
// ground truth the import is measured against (the tests and bench_recording share it).
//
// Every tile of a shipped song is heard on its time (the composer places it so), so an import of
// the song should put its tiles there: the share of the notes it finds, the share of its tiles
// on no note, and how far its matched tiles are from their notes.
#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "content/RecordingImport.h"
#include "platform/io/ContentPackage.h"

namespace tiles::testing {

struct LevelTruth {
  std::vector<double> notes;  // seconds into the song at which every tile reaches the tap line
  std::vector<bool> isLong;   // which of them are long tiles
  std::string songPath;       // the song, as an OGG file of its own
};

// Level `id` of the build's data and content dirs; its song is written to `songPath`. False when
// the build has not made them.
inline bool LoadLevelTruth(int id, const std::string& songPath, LevelTruth& truth) {
  const std::string data = std::string(TILES_BINARY_DIR) + "/data/";
  std::ifstream catalogueFile(data + "levels.json");
  if (!catalogueFile) return false;
  const auto catalogue = nlohmann::json::parse(catalogueFile, nullptr, false);
  if (catalogue.is_discarded() || !catalogue.contains("Level")) return false;
  float speed = 0;
  for (const auto& level : catalogue["Level"]) {
    if (level.value("id", 0) == id) speed = level.value("speed", 0.0f);
  }
  std::string chart;
  std::vector<uint8_t> song;
  if (id == 1) {
    std::ifstream chartFile(data + "level_1"), songFile(data + "sounds/song_1.ogg", std::ios::binary);
    chart.assign(std::istreambuf_iterator<char>(chartFile), {});
    song.assign(std::istreambuf_iterator<char>(songFile), {});
  } else {
    ContentPackage bundle;
    const std::string name = std::to_string(id);
    if (!bundle.Open(std::string(TILES_BINARY_DIR) + "/content/datalevel_" + name) ||
        !bundle.LoadText("level_" + name, chart) || !bundle.LoadAudio("song_" + name, song)) {
      return false;
    }
  }
  const auto entries = nlohmann::json::parse(chart, nullptr, false);
  if (speed <= 0 || song.empty() || entries.is_discarded() || !entries.contains("ListNote")) return false;
  const float last = entries["ListNote"].back().value("startpos", 0.0f);
  truth.notes.clear();
  truth.isLong.clear();
  for (const auto& entry : entries["ListNote"]) {
    truth.notes.push_back(0.1 + static_cast<double>(speed) * entry.value("startpos", 0.0f) / last);
    truth.isLong.push_back(entry.value("longnode", 0.0f) > 0);
  }
  std::ofstream out(songPath, std::ios::binary);
  out.write(reinterpret_cast<const char*>(song.data()), static_cast<std::streamsize>(song.size()));
  truth.songPath = songPath;
  return out.good();
}

struct ImportScore {
  double found = 0;     // share of the notes with a tile on them
  double falseTiles = 0;  // share of the tiles on no note
  double median = 0;    // seconds between a matched tile and its note
  double p90 = 0;
  double worst = 0;
  size_t notes = 0, tiles = 0;
  std::vector<std::pair<size_t, size_t>> matches;  // (note, tile) of every matched tile
};

// Matches every tile to the nearest note within `window` seconds (each note once, nearest pairs
// first); `tiles` are seconds of the same song as `notes`.
inline ImportScore ScoreImport(const std::vector<double>& notes, const std::vector<double>& tiles, double window = 0.03) {
  struct Pair { double distance; size_t note, tile; };
  std::vector<Pair> pairs;
  for (size_t t = 0; t < tiles.size(); ++t) {
    const auto near = std::lower_bound(notes.begin(), notes.end(), tiles[t] - window);
    for (auto n = near; n != notes.end() && *n <= tiles[t] + window; ++n) {
      pairs.push_back({std::fabs(*n - tiles[t]), static_cast<size_t>(n - notes.begin()), t});
    }
  }
  std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.distance < b.distance; });
  std::vector<bool> noteTaken(notes.size()), tileTaken(tiles.size());
  std::vector<double> errors;
  ImportScore score;
  for (const Pair& p : pairs) {
    if (noteTaken[p.note] || tileTaken[p.tile]) continue;
    noteTaken[p.note] = tileTaken[p.tile] = true;
    errors.push_back(p.distance);
    score.matches.push_back({p.note, p.tile});
  }
  score.notes = notes.size();
  score.tiles = tiles.size();
  score.found = notes.empty() ? 0 : static_cast<double>(errors.size()) / static_cast<double>(notes.size());
  score.falseTiles = tiles.empty() ? 0 : 1 - static_cast<double>(errors.size()) / static_cast<double>(tiles.size());
  std::sort(errors.begin(), errors.end());
  if (!errors.empty()) {
    score.median = errors[errors.size() / 2];
    score.p90 = errors[errors.size() * 9 / 10];
    score.worst = errors.back();
  }
  return score;
}

// The import's tiles in seconds of the recording it was made from.
inline std::vector<double> TilesInRecording(const RecordingImport::Result& result) {
  std::vector<double> times;
  for (const auto& tile : result.tiles) times.push_back(result.start + tile.time);
  return times;
}

}  // namespace tiles::testing
