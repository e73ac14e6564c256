// Peak resident memory of a whole level as a player meets it: the boot, the menu, a play of
// level 17 (the neon style: the most pictures) by the built-in player, the gold lap and the end
// screen, on the phone profile. The game runs as a process of its own and the kernel reports its
// peak (wait4's ru_maxrss), so nothing of the benchmark counts.
//
//   BM_PeakMemoryHeadlessDrawn  headless, every frame drawn (target: under 120 MB)
//   BM_PeakMemoryWindowPhone    a window under a virtual X server (Xvfb), whose OpenGL is
//                               software, so the software path draws it (target: under 150 MB)
//
// Both run the fixed step: the frames are the player's, only faster. Today (load 35-40 on the
// shared 15-core machine, which barely moves a peak): 281 MB headless, 367 MB in the window,
// both well over their targets (the kept pictures and masks beside SDL's own copies, the
// prepared pictures of every screen).
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

namespace tiles {
namespace {

// Runs the game with `args` (and `display` as DISPLAY, or none); its peak resident memory in MB,
// or a negative number when it did not end well.
double PeakMegabytes(const std::vector<std::string>& args, const std::string& display) {
  const pid_t child = fork();
  if (child == 0) {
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

std::vector<std::string> LevelRun(const std::string& storage) {
  return {"--device", "phone", "--fixed-step", "--audio", "virtual", "--ads", "bypass", "--seed", "1",
          "--play", "17:1", "--autoplay", "--quit-after", "85", "--storage", storage};
}

void Report(benchmark::State& state, double megabytes) {
  if (megabytes < 0) {
    state.SkipWithError("the game's run failed");
    return;
  }
  state.counters["peak_MB"] = megabytes;
}

void BM_PeakMemoryHeadlessDrawn(benchmark::State& state) {
  for (auto _ : state) {
    testing::TempDir dir;
    std::vector<std::string> args = LevelRun(dir / "store");
    args.insert(args.begin(), {"--headless", "--draw-all-frames"});
    Report(state, PeakMegabytes(args, ""));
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
    Report(state, PeakMegabytes(LevelRun(dir / "store"), display.name()));
  }
}
BENCHMARK(BM_PeakMemoryWindowPhone)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace tiles

BENCHMARK_MAIN();
