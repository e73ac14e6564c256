// A recording made into a level: the twenty shipped songs imported as recordings and measured
// against the tiles they were composed to (their notes sound when their tiles reach the line).
//
// Figures per level (counters): `found` the share of the notes with a tile on them (target 0.9),
// `false` the share of tiles on no note (target: few), and the matched tiles' distance from their
// notes, `median_ms`, `p90_ms`, `worst_ms` (target: every one within 5 ms); `seconds` the import's
// time for the whole song (reading, analysis, chart and encoding); `long_found` the share of the
// long tiles found as long tiles, `doubles` how many double tiles the import made, `tempo` and
// `row_ms` the tempo it heard and the row it chose.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "content/RecordingImport.h"
#include "support/RecordingArrangements.h"
#include "support/RecordingTruth.h"

namespace tiles {
namespace {

void Import(benchmark::State& state, RecordingImport::Difficulty difficulty) {
  const int level = static_cast<int>(state.range(0));
  const std::string path = (std::filesystem::temp_directory_path() / ("bench-recording-" + std::to_string(level) + ".ogg")).string();
  testing::LevelTruth truth;
  if (!testing::LoadLevelTruth(level, path, truth)) {
    state.SkipWithError("the build has not made the level's song");
    return;
  }
  testing::ImportScore score;
  double seconds = 0;
  for (auto _ : state) {
    RecordingImport::Options options;
    options.difficulty = difficulty;
    const auto start = std::chrono::steady_clock::now();
    RecordingImport import(path, options);
    import.Run();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (import.IsRefused()) {
      state.SkipWithError(import.refusal().c_str());
      break;
    }
    score = testing::ScoreImport(truth.notes, testing::TilesInRecording(import.result()));
    const auto& tiles = import.result().tiles;
    double longs = 0, longsFound = 0, doubles = 0;
    for (const auto& [note, tile] : score.matches) {
      longs += truth.isLong[note];
      longsFound += truth.isLong[note] && tiles[tile].length > 0;
    }
    double longTiles = 0;
    for (const auto& tile : tiles) doubles += tile.isDouble, longTiles += tile.length > 0;
    state.counters["long_tiles"] = longTiles;
    state.counters["long_notes"] = static_cast<double>(std::count(truth.isLong.begin(), truth.isLong.end(), true));
    state.counters["long_found"] = longs > 0 ? longsFound / longs : 1;
    state.counters["doubles"] = doubles;
    state.counters["tempo"] = import.result().tempo;
    state.counters["row_ms"] = import.result().row * 1000;
  }
  std::filesystem::remove(path);
  state.counters["found"] = score.found;
  state.counters["false"] = score.falseTiles;
  state.counters["median_ms"] = score.median * 1000;
  state.counters["p90_ms"] = score.p90 * 1000;
  state.counters["worst_ms"] = score.worst * 1000;
  state.counters["notes"] = static_cast<double>(score.notes);
  state.counters["tiles"] = static_cast<double>(score.tiles);
  state.counters["seconds"] = seconds;
}

void BM_ImportShippedSongHard(benchmark::State& state) { Import(state, RecordingImport::Difficulty::Hard); }
void BM_ImportShippedSongNormal(benchmark::State& state) { Import(state, RecordingImport::Difficulty::Normal); }

// Recordings of other kinds (RecordingArrangements): the same figures on hard.
void BM_ImportArrangement(benchmark::State& state, const testing::Arrangement& arrangement) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("bench-arrangement-" + std::string(arrangement.name));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "song.ogg").string();
  std::vector<double> notes;
  std::string error;
  if (!testing::RenderArrangement(arrangement, dir.string(), path, notes, error)) {
    state.SkipWithError(error.c_str());
    std::filesystem::remove_all(dir);
    return;
  }
  testing::ImportScore score;
  for (auto _ : state) {
    RecordingImport::Options options;
    options.difficulty = RecordingImport::Difficulty::Hard;
    RecordingImport import(path, options);
    import.Run();
    if (import.IsRefused()) {
      state.SkipWithError(import.refusal().c_str());
      break;
    }
    score = testing::ScoreImport(notes, testing::TilesInRecording(import.result()));
    state.counters["tempo"] = import.result().tempo;
    state.counters["row_ms"] = import.result().row * 1000;
    state.counters["tiles"] = static_cast<double>(score.tiles);
  }
  std::filesystem::remove_all(dir);
  state.counters["found"] = score.found;
  state.counters["false"] = score.falseTiles;
  state.counters["median_ms"] = score.median * 1000;
  state.counters["worst_ms"] = score.worst * 1000;
  state.counters["notes"] = static_cast<double>(score.notes);
}

const bool kArrangements = [] {
  for (const testing::Arrangement& a : testing::Arrangements()) {
    benchmark::RegisterBenchmark((std::string("BM_ImportArrangement/") + a.name).c_str(), BM_ImportArrangement, a)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

BENCHMARK(BM_ImportShippedSongHard)->DenseRange(1, 20)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportShippedSongNormal)->DenseRange(1, 20)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tiles

BENCHMARK_MAIN();
