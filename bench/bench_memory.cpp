// Peak resident memory of a whole level as a player meets it: the boot, the menu, a play of
// level 17 (the neon style: the most pictures) by the built-in player, the gold lap and the end
// screen, on the phone profile. The game runs as a process of its own and the kernel reports its
// peak (wait4's ru_maxrss), so nothing of the benchmark counts.
//
//   BM_PeakMemoryHeadlessDrawn  headless, every frame drawn (target: under 120 MB)
//   BM_PeakMemoryWindowPhone    a window under a virtual X server (Xvfb), which has no GPU, so the
//                               software path draws it (target: under 150 MB)
//
// Beside the peak, the breakdown the game's --stats gives: the most the renderer held at the end
// of any frame of each kind of pixels (sprite pictures, of those the ones prepared for the loaded
// screens, texts, glow masks, stretched copies, the frames); the rest of the peak is the code and
// libraries mapped in, and the game's own objects.
//
// Both run the fixed step: the frames are the player's, only faster. Today (load 28-32 on the
// shared 15-core machine, which barely moves a peak): 159 MB headless, 163 MB in the window,
// both over their targets (281 and 367 MB before a picture was held once, large blocks went back
// to the system and a window without a GPU stopped loading OpenGL's software rasteriser; 140 and
// 148 MB before the recording analysis library brought some 80 more libraries, 15 MB resident
// from the start). 79 MB of the peak are the pictures prepared for every screen of the game's
// one screen set (both styles' backgrounds at the play's and the end screen's sizes, the miss
// flash's glow, the end screen's stars at their shrink-in sizes).
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/TempDir.h"

namespace tiles {
namespace {

// Runs the game with `args` (and `display` as DISPLAY, or none, its output into `log`); its peak
// resident memory in MB, or a negative number when it did not end well.
double PeakMegabytes(const std::vector<std::string>& args, const std::string& display, const std::string& log) {
  const pid_t child = fork();
  if (child == 0) {
    // The game's own lines go to its log, out of the figures' way.
    if (std::FILE* out = std::fopen(log.c_str(), "w")) {
      dup2(fileno(out), STDOUT_FILENO);
      dup2(fileno(out), STDERR_FILENO);
    }
    if (display.empty()) unsetenv("DISPLAY");
    else setenv("DISPLAY", display.c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_RENDER_DRIVER");
    std::vector<char*> argv;
    const std::string program = TILES_BINARY_DIR "/tiles";
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss / 1024.0;
}

std::vector<std::string> LevelRun(const testing::TempDir& dir) {
  return {"--device", "phone", "--fixed-step", "--audio", "virtual", "--ads", "bypass", "--seed", "1",
          "--play", "17:1", "--autoplay", "--quit-after", "85", "--storage", dir / "store",
          "--stats", "--events", dir / "events.jsonl"};
}

// The peak, and the renderer's share of it from the run's `stats` event.
void Report(benchmark::State& state, double megabytes, const testing::TempDir& dir) {
  if (megabytes < 0) {
    state.SkipWithError("the game's run failed");
    return;
  }
  state.counters["peak_MB"] = megabytes;
  std::ifstream events(dir / "events.jsonl");
  for (std::string line; std::getline(events, line);) {
    const nlohmann::json e = nlohmann::json::parse(line, nullptr, false);
    if (!e.is_object() || e.value("ev", "") != "stats") continue;
    for (const char* kind : {"pictures", "prepared", "texts", "masks", "stretches", "frames"}) {
      state.counters[std::string(kind) + "_MB"] = e.value(std::string(kind) + "_mb", 0.0);
    }
  }
}

void BM_PeakMemoryHeadlessDrawn(benchmark::State& state) {
  for (auto _ : state) {
    testing::TempDir dir;
    std::vector<std::string> args = LevelRun(dir);
    args.insert(args.begin(), {"--headless", "--draw-all-frames"});
    Report(state, PeakMegabytes(args, "", dir / "game.log"), dir);
  }
}
BENCHMARK(BM_PeakMemoryHeadlessDrawn)->Unit(benchmark::kSecond)->Iterations(1);

// A virtual X server of its own on a free display, stopped when it goes.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    for (int n = 70 + getpid() % 100; n < 400 && name_.empty(); ++n) {
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
      struct stat st{};
      if (stat(socket.c_str(), &st) == 0) continue;
      server_ = fork();
      if (server_ == 0) {
        const std::string display = ":" + std::to_string(n);
        execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
      }
      for (int wait = 0; wait < 100 && stat(socket.c_str(), &st) != 0; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (stat(socket.c_str(), &st) == 0) name_ = ":" + std::to_string(n);
    }
  }
  ~VirtualDisplay() {
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
  }
  const std::string& name() const { return name_; }

 private:
  pid_t server_ = -1;
  std::string name_;
};

void BM_PeakMemoryWindowPhone(benchmark::State& state) {
  if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) {
    state.SkipWithError("no Xvfb for a virtual display");
    return;
  }
  for (auto _ : state) {
    VirtualDisplay display;
    if (display.name().empty()) {
      state.SkipWithError("the virtual display did not start");
      return;
    }
    testing::TempDir dir;
    Report(state, PeakMegabytes(LevelRun(dir), display.name(), dir / "game.log"), dir);
  }
}
BENCHMARK(BM_PeakMemoryWindowPhone)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace tiles

BENCHMARK_MAIN();
