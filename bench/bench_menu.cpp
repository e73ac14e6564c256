// The road's start and the menu, headless on the phone profile (1080 x 1920), drawn by the
// software renderer.
//
//   BM_StartupToMenu        from nothing (fonts, renderer, the boot set) to a usable menu (one
//                           that takes a tap: the overlay has begun to fade onto it) with the
//                           shipped levels, frames in real time as the game runs them (target
//                           under 300 ms of wall time; the boot's 0.2 s and the ads' start-up
//                           step are in it); cpu_ms: the processor time of the whole boot to
//                           the fade's end on every thread, which a loaded machine does not
//                           inflate; boot_frames, over_two_periods and longest_ms: the frames to
//                           the fade's end, how many took over two periods (33 ms; target 0)
//                           and the longest
//   BM_BuildRow             one row of the level list made from its template and filled
//   BM_MenuFrameScrolling   a menu frame (update and draw) while a list of 1,000 rows
//                           scrolls (target under 4 ms)
//   BM_MenuUpdateScrolling  the same frame without drawing: the game's share of it
//   BM_IdleMenuAllocations  heap allocations per frame on the idle menu (target 0)
//
// Today, on the shared 15-core machine: a usable menu in 510 ms of wall time at load 28 and
// 612 ms at load 32-35 (626 ms of processor time to the fade's end), 3 of its 24 boot frames
// over two periods, the longest 115-152 ms; a scrolling frame 3.5-4.5 ms at load 17-19 and
// 4.9 ms of processor time (13.9 ms of wall time) at load 34, its update 0.4-0.6 ms; no
// allocation on the idle menu. The same morning, at load 25: a usable menu (then: the fade's
// end) in 1,277 ms (795 ms of processor time), a scrolling frame 8.1 ms of processor time
// (17.6 ms of wall time). Missed still: the 300 ms start (the boot's 0.2 s wait and the
// processor time the start takes, two thirds of it rasterising pictures) and the boot's long
// frames (the first menu frame's pictures and texts, the main set's hand-over).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "ProcessCpu.h"
#include "app/Registration.h"
#include "content/DataManager.h"
#include "flow/LoaderManager.h"
#include "menus/LevelManager.h"
#include "platform/EngineReset.h"
#include "platform/FrameLoop.h"
#include "platform/InputStages.h"
#include "platform/LayoutLoader.h"
#include "platform/ads/AdSdk.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/input/ScrollList.h"
#include "platform/io/Files.h"
#include "platform/io/KeyValueStore.h"
#include "platform/render/Fonts.h"
#include "platform/render/Renderer.h"
#include "platform/render/SpriteCache.h"
#include "platform/scene/GameObject.h"
#include "support/AllocationCounter.h"

namespace tiles {
namespace {

using Clock = std::chrono::steady_clock;
const std::string kData = TILES_BINARY_DIR "/data";

// A catalogue of `count` levels in the shipped format.
std::string Catalogue(int count) {
  std::string text = "{\"Level\":[";
  for (int id = 1; id <= count; ++id) {
    if (id > 1) text += ",";
    text += "{\"id\":" + std::to_string(id) + ",\"name\":\"Level " + std::to_string(id) +
            "\",\"singer\":\"Someone\",\"speed\":60,\"status\":" + std::to_string(id % 3) +
            ",\"istartedm\":0,\"price1\":0,\"price2\":100,\"price3\":200,\"price4\":300}";
  }
  return text + "]}";
}

// The game's world on the phone profile, drawn headless, with no ad network.
class MenuWorld {
 public:
  MenuWorld() {
    Log::SetEcho(false);
    ResetEngineState();
    storage_ = (std::filesystem::temp_directory_path() / "tiles-bench-menu").string();
    std::filesystem::remove_all(storage_);
    std::filesystem::create_directories(storage_);
    Files::SetPrivateDir(storage_);
    Screen::SetDevice("phone");
    AudioDevice::Init("virtual");
    AudioLibrary::SetDirectory(kData);
    SpriteCache::SetDirectory(kData + "/sprites");
    LayoutLoader::SetDataDirectory(kData);
    std::string error;
    ok_ = Fonts::Init(kData + "/fonts", error) && Renderer::InitHeadless(error) && AdSdk::Select("bypass", 1, error);
    RegisterAllTypes();
    root_ = std::make_unique<GameObject>("Root");
    InstallInputStages(*root_);
    FrameLoop::SetStage(FrameLoop::Stage::Render, [this] {
      Renderer::DrawFrame(*root_);
      Renderer::Present();
    });
    error_ = error;
  }
  ~MenuWorld() {
    root_.reset();
    FrameLoop::ClearStages();
    ResetEngineState();
    AdSdk::Shutdown();
    AudioLibrary::Clear();
    AudioDevice::Shutdown();
    KeyValueStore::Default().Close();
    Renderer::Shutdown();
    Fonts::Shutdown();
    SpriteCache::Clear();
    Files::SetPrivateDir("");
    std::filesystem::remove_all(storage_);
  }

  bool Load(const std::string& set) {
    std::string error;
    ok_ = ok_ && LayoutLoader::LoadScreenSet(set, *root_, error);
    if (!error.empty()) error_ = error;
    return ok_;
  }
  bool StartupDone() const { return LoaderManager::instance && LoaderManager::instance->IsStartupDone(); }
  bool MenuUsable() const { return LoaderManager::instance && LoaderManager::instance->IsMenuUsable(); }
  // Fixed-step frames until the menu is usable.
  bool UntilMenu() {
    for (int i = 0; i < 5000 && !StartupDone(); ++i) Frame();
    return StartupDone();
  }
  void Frame(double dt = Time::kFixedStep) { FrameLoop::RunFrame(root_.get(), dt); }
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

 private:
  std::unique_ptr<GameObject> root_;
  std::string storage_;
  std::string error_;
  bool ok_ = true;
};

void BM_StartupToMenu(benchmark::State& state) {
  double cpu = 0, longest = 0;
  int over = 0, frames = 0;
  for (auto _ : state) {
    const double cpuStart = ProcessCpuMs();
    const auto start = Clock::now();
    MenuWorld world;
    if (!world.Load("Boot")) {
      state.SkipWithError(world.error().c_str());
      return;
    }
    // Real frame times, paced to the target frame rate as the game's loop paces them, on to
    // the end of the overlay's fade: the boot's frames are all of those.
    const auto period = std::chrono::microseconds(1000000 / Time::targetFrameRate());
    std::optional<double> usable;
    auto last = Clock::now();
    while (!world.StartupDone() && Clock::now() - start < std::chrono::seconds(10)) {
      const auto frameStart = Clock::now();
      world.Frame(std::chrono::duration<double>(frameStart - last).count());
      last = frameStart;
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count();
      longest = std::max(longest, ms);
      over += ms > 2 * std::chrono::duration<double, std::milli>(period).count();
      ++frames;
      if (!usable && world.MenuUsable()) usable = std::chrono::duration<double>(Clock::now() - start).count();
      std::this_thread::sleep_until(frameStart + period);
    }
    cpu += ProcessCpuMs() - cpuStart;
    if (!world.StartupDone() || !usable) state.SkipWithError("the menu never came");
    state.SetIterationTime(usable.value_or(10));
    state.counters["rows"] = static_cast<double>(LevelManager::instance ? LevelManager::instance->lstLevel.size() : 0);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["cpu_ms"] = cpu / runs;
  state.counters["boot_frames"] = frames / runs;
  state.counters["over_two_periods"] = over / runs;
  state.counters["longest_ms"] = longest;
}
BENCHMARK(BM_StartupToMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A menu with `rows` levels, built by the start-up loading.
bool MenuOf(MenuWorld& world, int rows) {
  if (!world.Load("GamePlay")) return false;
  DataManager::strData = Catalogue(rows);  // read by the start-up loading's first step
  return world.UntilMenu() && static_cast<int>(LevelManager::instance->lstLevel.size()) == rows;
}

void BM_BuildRow(benchmark::State& state) {
  MenuWorld world;
  if (!MenuOf(world, 20)) {
    state.SkipWithError(world.error().empty() ? "no menu" : world.error().c_str());
    return;
  }
  LevelManager& list = *LevelManager::instance;
  int position = 0;
  for (auto _ : state) {
    list.BuildRow(position);
    position = (position + 1) % 20;
  }
  state.counters["rows"] = static_cast<double>(list.lstLevel.size());
}
BENCHMARK(BM_BuildRow)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_MenuFrameScrolling(benchmark::State& state) {
  MenuWorld world;
  if (!MenuOf(world, 1000)) {
    state.SkipWithError(world.error().empty() ? "no menu of 1,000 rows" : world.error().c_str());
    return;
  }
  auto* list = LevelManager::instance->gameObject()->GetComponent<ScrollList>();
  float offset = 0;
  for (int i = 0; i < 30; ++i) world.Frame();  // warm: the rows' textures
  for (auto _ : state) {
    offset += 37;  // about 2,200 units a second, a quick fling
    if (offset > list->maxScroll()) offset = 0;
    list->SetScroll(offset);
    world.Frame();
  }
  state.counters["rows"] = 1000;
}
BENCHMARK(BM_MenuFrameScrolling)->Unit(benchmark::kMillisecond)->Iterations(600);

void BM_MenuUpdateScrolling(benchmark::State& state) {
  MenuWorld world;
  if (!MenuOf(world, 1000)) {
    state.SkipWithError("no menu of 1,000 rows");
    return;
  }
  FrameLoop::SetStage(FrameLoop::Stage::Render, [] {});
  auto* list = LevelManager::instance->gameObject()->GetComponent<ScrollList>();
  float offset = 0;
  for (auto _ : state) {
    offset += 37;
    if (offset > list->maxScroll()) offset = 0;
    list->SetScroll(offset);
    world.Frame();
  }
}
BENCHMARK(BM_MenuUpdateScrolling)->Unit(benchmark::kMillisecond)->Iterations(600);

void BM_IdleMenuAllocations(benchmark::State& state) {
  MenuWorld world;
  if (!MenuOf(world, 20)) {
    state.SkipWithError(world.error().empty() ? "no menu" : world.error().c_str());
    return;
  }
  for (int i = 0; i < 120; ++i) world.Frame();  // the menu music's first fade, the textures
  long long allocations = 0, frames = 0;
  for (auto _ : state) {
    const long long before = HeapAllocations();
    world.Frame();
    allocations += HeapAllocations() - before;
    ++frames;
  }
  state.counters["allocations_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}
BENCHMARK(BM_IdleMenuAllocations)->Unit(benchmark::kMillisecond)->Iterations(1200);

}  // namespace
}  // namespace tiles

BENCHMARK_MAIN();
