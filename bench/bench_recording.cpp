// A recording made into a level: the twenty shipped songs imported as recordings and measured
// against the tiles they were composed to (their notes sound when their tiles reach the line).
//
// Figures per level (counters): `found` the share of the notes with a tile on them (target 0.9),
// `false` the share of tiles on no note (target: few), and the matched tiles' distance from their
// notes, `median_ms`, `p90_ms`, `worst_ms` (target: every one within 5 ms); `seconds` the import's
// time for the whole song (reading, analysis, chart and encoding).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "content/RecordingImport.h"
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

BENCHMARK(BM_ImportShippedSongHard)->DenseRange(1, 20)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportShippedSongNormal)->DenseRange(1, 20)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tiles

BENCHMARK_MAIN();
