// Start-up and frames of the whole game, run as `tiles` runs (RunGame), on the phone profile.
//
//   BM_StartupToFirstFrame   from the start of a run to the end of its first frame drawn: the
//                            boot screen with its background (target < 50 ms); cpu_ms: the
//                            processor time of the whole run (start, a frame, shut-down) on
//                            every thread, which a loaded machine does not inflate
//   BM_NeonFrameSoftware     a phone frame of level 17 (the neon style) drawn by SDL's software
//                            renderer, headless: median, 99th percentile and mean draw work of the
//                            first 10 s of play (target: median under 8 ms); cpu_ms: the
//                            run's processor time a frame (loading the level included)
//   BM_HeadlessNeonPlay30s   30 s of level 17 played headless, no frame drawn (target < 1 s)
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ProcessCpu.h"
#include "app/CommandLine.h"
#include "app/Game.h"
#include "platform/FrameStats.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace tiles {
namespace {

const std::string& Storage() {
  static const std::string dir = [] {
    const auto path = std::filesystem::temp_directory_path() / "tiles-bench-frames";
    std::filesystem::create_directories(path);
    return path.string();
  }();
  return dir;
}

// One run of the game with these options after the common ones; its frame statistics.
FrameStats::Summary Run(std::vector<std::string> extra) {
  std::vector<std::string> args = {"--headless", "--fixed-step", "--device", "phone", "--audio", "none",
                                   "--ads", "none", "--seed", "3", "--storage", Storage(), "--stats"};
  args.insert(args.end(), extra.begin(), extra.end());
  std::string error;
  const auto options = ParseCommandLine(args, error);
  if (!options || RunGame(*options) != 0) return {};
  return FrameStats::Summarise(Time::kFixedStep);
}

void BM_StartupToFirstFrame(benchmark::State& state) {
  Log::SetEcho(false);
  double total = 0, worst = 0, cpu = 0;
  for (auto _ : state) {
    const double before = ProcessCpuMs();
    const auto s = Run({"--draw-all-frames", "--quit-after", "0"});
    cpu += ProcessCpuMs() - before;
    total += s.startupMs;
    worst = std::max(worst, s.startupMs);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["startup_ms"] = total / runs;
  state.counters["worst_ms"] = worst;
  state.counters["cpu_ms"] = cpu / runs;
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_NeonFrameSoftware(benchmark::State& state) {
  Log::SetEcho(false);
  FrameStats::Summary s;
  double cpu = 0;
  for (auto _ : state) {
    const double before = ProcessCpuMs();
    s = Run({"--draw-all-frames", "--play", "17:1", "--autoplay", "--quit-after", "10"});
    cpu = ProcessCpuMs() - before;
  }
  state.counters["p50_ms"] = s.p50Ms;
  state.counters["cpu_ms"] = s.frames > 0 ? cpu / static_cast<double>(s.frames) : 0;
  state.counters["p99_ms"] = s.p99Ms;
  state.counters["draw_ms"] = s.drawMs;
  state.counters["frames"] = static_cast<double>(s.frames);
}
BENCHMARK(BM_NeonFrameSoftware)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HeadlessNeonPlay30s(benchmark::State& state) {
  Log::SetEcho(false);
  FrameStats::Summary s;
  for (auto _ : state) s = Run({"--play", "17:1", "--autoplay", "--quit-after", "30"});
  state.counters["drawn"] = static_cast<double>(s.drawn);
  state.counters["frames"] = static_cast<double>(s.frames);
}
BENCHMARK(BM_HeadlessNeonPlay30s)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tiles

BENCHMARK_MAIN();
