// The play, measured on the play screen set with the autoplayer playing through the input layer.
//
//   BM_DenseFrame        a chart of 8 tiles a second (with double and long nodes) played
//                        headless on the virtual audio backend: the game's update per frame
//                        without drawing (median and 99th percentile; target p99 < 0.2 ms) and
//                        the heap allocations per frame in steady play (target 0); today, at
//                        load 41: median 5.2-5.6 us, p99 30-32 us, no allocation
//   BM_DenseFrameAdsLoading  the same play while the simulated ad network's worker thread
//                        holds loads in flight and answers retries: heap allocations per frame
//                        (target 0; an ad's answer itself allocates, in the frames it lands)
//   BM_SpawnLevel2000    setting a level up from a 2,000-entry chart (target < 5 ms)
//   BM_SongSyncRealTime  level 1 played in real time on OpenAL Soft's null driver at pitch 1.0
//                        and 1.3, through a suspend and a continue, on a quiet machine and
//                        beside a load generator busy on half the cores (load:1): the field's
//                        song position at each tile's arrival at the tap line against the song
//                        as heard (target: mean within 1 ms, every tile within 3 ms, loaded too);
//                        today, at a load average of 21-42 from others' builds beside it: mean
//                        -0.3 to -0.9 ms in all four; worst tile 2.5 ms (mode 1) and 12.1 ms
//                        (mode 3, one tile) quiet, 4.1 and 3.1 ms beside the load generator
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "app/Autoplayer.h"
#include "app/PlayLauncher.h"
#include "app/Registration.h"
#include "audio/MusicManager.h"
#include "content/DataManager.h"
#include "flow/LoaderManager.h"
#include "endofplay/DiamondRewardManager.h"
#include "endofplay/GamePlayManager.h"
#include "endofplay/GiftEG.h"
#include "scoring/NodeGoldController.h"
#include "gameplay/InfoNode.h"
#include "gameplay/SpawnNode.h"
#include "platform/audio/AudioClip.h"
#include "ads/AdsManager.h"
#include "platform/ads/AdSdk.h"
#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/audio/AudioSource.h"
#include "platform/EngineReset.h"
#include "platform/core/EventLog.h"
#include "platform/io/Files.h"
#include "platform/FrameLoop.h"
#include "platform/scene/GameObject.h"
#include "platform/input/Input.h"
#include "platform/InputStages.h"
#include "platform/io/KeyValueStore.h"
#include "platform/LayoutLoader.h"
#include "platform/core/Log.h"
#include "platform/input/Physics2D.h"
#include "platform/core/Random.h"
#include "platform/anim/Scheduler.h"
#include "scoring/OnGameEffect.h"
#include "platform/core/Screen.h"
#include "platform/render/Fonts.h"
#include "platform/render/Renderer.h"
#include "platform/render/SpriteCache.h"
#include "platform/render/SpriteTextures.h"
#include "platform/render/TextRenderer.h"
#include "platform/core/Time.h"
#include "platform/anim/Tween.h"
#include "platform/input/UiInput.h"
#include "support/AllocationCounter.h"
#include "LoadGenerator.h"

namespace tiles {
namespace {

// The play is over for a player once its end screen shows.
bool EndGameShown() { return GamePlayManager::instance && GamePlayManager::instance->IsEndGameShown(); }

using Clock = std::chrono::steady_clock;
constexpr double kFrame = 1.0 / 60.0;
const std::string kData = std::string(TILES_BINARY_DIR) + "/data";

// A chart of `seconds` x 8 entries one node height apart; every 7th a double node, every
// 11th a long node two node heights long.
std::string DenseChart(int entries) {
  std::string text = "{\"ListNote\":[";
  for (int i = 0; i < entries; ++i) {
    if (i) text += ",";
    const int type = i % 7 == 3 ? 1 : 0;
    const double length = i % 11 == 5 ? 2.0 : 0.0;
    text += "{\"typenode\":" + std::to_string(type) + ",\"startpos\":" + std::to_string(1 + i) +
            ",\"longnode\":" + std::to_string(length) + "}";
  }
  return text + "]}";
}

// The play screen set loaded, its pools built and the catalogue read.
class PlayWorld {
 public:
  explicit PlayWorld(const std::string& audio) {
    Log::SetEcho(false);
    ResetEngineState();
    Random::Seed(9);
    Screen::SetDevice("phone");
    storage_ = (std::filesystem::temp_directory_path() / "tiles-bench-play").string();
    std::filesystem::create_directories(storage_);
    Files::SetPrivateDir(storage_);
    AudioDevice::Init(audio);
    AudioLibrary::SetDirectory(kData);
    SpriteCache::SetDirectory(kData + "/sprites");
    LayoutLoader::SetDataDirectory(kData);
    RegisterAllTypes();
    DataManager::listLevels.clear();
    DataManager::isLoadDone = false;
    PlayLauncher::Reset();
    Autoplayer::Reset();
    root_ = std::make_unique<GameObject>("Root");
    InstallInputStages(*root_);
    std::string error;
    ok_ = LayoutLoader::LoadScreenSet("GamePlay", *root_, error) && SpawnNode::instance;
    if (!ok_) {
      error_ = error.empty() ? "the play screen set has no play field" : error;
      return;
    }
    // The start-up loading reads the catalogue and builds the pools and the menu; then the
    // play screen shows, as the road into a play shows it.
    LoaderManager* loader = LoaderManager::instance;
    for (int i = 0; i < 300 && loader && !loader->IsStartupDone(); ++i) Frame(kFrame);
    ok_ = loader && loader->IsStartupDone() && SpawnNode::isLoadDone && DataManager::isLoadDone;
    if (!ok_) {
      error_ = "the start-up loading did not end";
      return;
    }
    loader->PLAY->SetActive(true);
    loader->GAMEMENU->SetActive(false);
  }
  ~PlayWorld() {
    root_.reset();
    Autoplayer::Reset();
    ResetEngineState();
    AudioLibrary::Clear();
    AudioDevice::Shutdown();
    KeyValueStore::Default().Close();
    Files::SetPrivateDir("");
    DataManager::listLevels.clear();
    DataManager::isLoadDone = false;
    std::error_code ec;
    std::filesystem::remove_all(storage_, ec);
  }

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  void Frame(double delta) { FrameLoop::RunFrame(root_.get(), delta); }
  GameObject& root() { return *root_; }

  // A level of its own in the catalogue, `timesong` seconds long; returns its id.
  static int AddLevel(float timesong) {
    const int id = static_cast<int>(DataManager::listLevels.size()) + 1;
    DataManager::listLevels.emplace_back(id, "Bench", "Bench", timesong, 0, 0, std::vector<int>{0, 0, 0, 0});
    return id;
  }

 private:
  std::unique_ptr<GameObject> root_;
  std::string storage_;
  std::string error_;
  bool ok_ = false;
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

// The dense play measured from 5 s in to 5 s before its end; `ads`, when given, changes the
// ads once the world is up.
void DenseFrame(benchmark::State& state, const std::function<void()>& ads) {
  for (auto _ : state) {
    PlayWorld world("virtual");
    if (!world.ok()) {
      state.SkipWithError(world.error().c_str());
      return;
    }
    constexpr int kSeconds = 60;
    const int id = PlayWorld::AddLevel(kSeconds);
    MusicManager::instance->isFirts = false;
    MusicManager::instance->LoadMusic(AudioLibrary::Get("song_1"));
    SpawnNode::instance->SpawnLevel(id, 1, DenseChart(8 * kSeconds));
    if (ads) ads();
    Autoplayer::Install(Autoplayer::Style::Perfect);
    // Steady play: from 5 s in to 5 s before the end of the song.
    while (Time::time() < 5) world.Frame(kFrame);
    std::vector<double> micros;
    micros.reserve(60 * kSeconds);  // the measuring allocates nothing while it measures
    long long allocations = 0, framesWithAllocations = 0;
    while (Time::time() < kSeconds - 5) {
      const long long before = HeapAllocations();
      const auto start = Clock::now();
      world.Frame(kFrame);
      micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
      const long long made = HeapAllocations() - before;
      allocations += made;
      framesWithAllocations += made > 0;
    }
    const SpawnNode& field = *SpawnNode::instance;
    if (!field.isGameRuning || Autoplayer::stats().presses < 6 * (kSeconds - 10)) {
      state.SkipWithError("the autoplayer did not keep the dense play going");
      return;
    }
    state.counters["median_us"] = Percentile(micros, 0.5);
    state.counters["p99_us"] = Percentile(micros, 0.99);
    state.counters["max_us"] = Percentile(micros, 1.0);
    state.counters["frames"] = static_cast<double>(micros.size());
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(micros.size());
    state.counters["frames_allocating"] = static_cast<double>(framesWithAllocations);
    state.counters["presses"] = Autoplayer::stats().presses;
  }
}
void BM_DenseFrame(benchmark::State& state) { DenseFrame(state, nullptr); }
BENCHMARK(BM_DenseFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

// The start-up ran on no network; then the simulated one takes over and four formats load on
// it, 1 to 40 ms of wall time a load (the headless play runs many frames a millisecond) and half
// of them failing: the play runs with loads in flight on the worker and answers and retries
// landing in some frames.
void BM_DenseFrameAdsLoading(benchmark::State& state) {
  DenseFrame(state, [] {
    SimulatedAdNetwork::Settings settings;
    settings.minLatencyMs = 1;
    settings.maxLatencyMs = 40;
    settings.failRate = 0.5;
    settings.seed = 3;
    AdSdk::Use(std::make_unique<SimulatedAdNetwork>(settings));
    AdsManager& ads = *AdsManager::instance;
    ads.Request_Banner();
    ads.Request_Inter();
    ads.Request_Reward();
    ads.Request_RewardInter();
  });
}
BENCHMARK(BM_DenseFrameAdsLoading)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SpawnLevel2000(benchmark::State& state) {
  PlayWorld world("virtual");
  if (!world.ok()) {
    state.SkipWithError(world.error().c_str());
    return;
  }
  const int id = PlayWorld::AddLevel(250);
  const std::string chart = DenseChart(2000);
  for (auto _ : state) {
    SpawnNode::instance->SpawnLevel(id, 1, chart);
    benchmark::DoNotOptimize(SpawnNode::instance->lstInfoDataNode.data());
  }
  state.counters["entries"] = static_cast<double>(SpawnNode::instance->lstInfoDataNode.size());
}
BENCHMARK(BM_SpawnLevel2000)->Unit(benchmark::kMillisecond);

// Level 1 in real time on OpenAL Soft's null driver, in mode 1 (pitch 1.0) and mode 3 (1.3),
// through a suspend of the app (1 s in the background, a third of the way in) and a loss
// with its continue (two thirds in). At every frame where a tile reaches the tap line (its
// lower edge half a node below it) the song position the field shows (0.1 s lead, then the
// chart's share of the song) is set against the song as heard at that frame.
//
// The song as heard: the source's mixed position carried on from its mix to the frame's
// moment and less the device's latency. The frame's moment is its start on the steady clock
// (the game clock counts from it); the device clock is put on the steady clock by the least
// lead of a read's moment over the mix it shows in the whole run (reads just after a mix show
// it; both clocks run on through the background), which the game, reading as it goes, can
// only approach. (Leads taken from the frames' game time would take in the time a frame
// spends before its read: one frame held up by the machine's load would put the whole run
// that far off.) `heard_*` figures are the field against it; `read_*` the field against the
// plain playback time of the arrival frame, which trails the sound mixed by up to a mix
// period and leads the sound heard by the latency.
struct SyncFrame {
  double start = 0;  // the frame's moment on the steady clock
  AudioVoice::Heard heard;
  bool playing = false;
  double read = 0;   // the plain playback time
  double field = 0;  // the song position the field shows
  int arrivals = 0;  // tiles reaching the tap line this frame
};

// Plays level 1 to its win in real time; false with `error` when it was not won.
bool PlaySyncRun(PlayWorld& world, int mode, std::vector<SyncFrame>& frames, std::string& error) {
  PlayLauncher::LevelData level;
  if (!PlayLauncher::LoadLevel(1, kData, "", level, error)) return false;
  MusicManager::instance->isFirts = false;  // no menu music loop: straight into the play
  MusicManager::instance->LoadMusic(level.song);
  SpawnNode& field = *SpawnNode::instance;
  field.SpawnLevel(1, mode, level.chart);
  Autoplayer::Install(Autoplayer::Style::Perfect);
  const float timesong = DataManager::listLevels[0].timesong;
  const double playTime = timesong / field._pitch;
  AudioSource& song = *MusicManager::instance->aSource;

  std::vector<float> arrivedAt(field.lstInfoNodePool.size(), 1e9f);  // the entry each node arrived with
  bool suspended = false, missing = false, lost = false;
  double continueAt = -1;
  auto last = Clock::now();
  while (!EndGameShown() && Time::time() < 300) {
    auto frameStart = Clock::now();
    const double songAt = song.time() / field._pitch;
    if (!suspended && songAt > playTime / 3) {
      // The app in the background for a second: no frames, the song paused.
      suspended = true;
      AudioDevice::Suspend(true);
      std::this_thread::sleep_for(std::chrono::seconds(1));
      AudioDevice::Suspend(false);
      frameStart = Clock::now();
      last = frameStart;
    }
    if (!missing && !lost && songAt > 2 * playTime / 3) {
      missing = true;
      Autoplayer::Reset();  // the player looks away: the next tile leaves untouched
    }
    if (missing && field.isContinues) {
      missing = false;
      lost = true;
      Scheduler::Cancel(OnGameEffect::_instance, "WaitLose");  // the continue comes straight away
      continueAt = Time::time() + 1.0;
      Autoplayer::Install(Autoplayer::Style::Perfect);
    }
    if (continueAt > 0 && Time::time() >= continueAt) {
      continueAt = -1;
      field.SetupContinues();  // the autoplayer taps the start button to resume
    }
    world.Frame(std::chrono::duration<double>(frameStart - last).count());
    last = frameStart;
    SyncFrame f;
    f.start = std::chrono::duration<double>(frameStart.time_since_epoch()).count();
    f.read = song.time();
    const float scrolled = field._yDownSpawn - field.transform()->LocalPosition().y;
    f.field = 0.1 + timesong * scrolled / field._QuangDuong;
    // Tiles carried past the song's end by the run-out have no sound to keep to.
    f.playing = song.ReadHeard(f.heard) && f.field < song.clip->length();
    const float arrival = field._posLineTap - 0.5f * field._sizeNode;
    for (size_t i = 0; i < field.lstInfoNodePool.size(); ++i) {
      const InfoNode* node = field.lstInfoNodePool[i];
      const float dealtAt = node->transform()->LocalPosition().y;
      if (!node->gameObject()->activeSelf() || arrivedAt[i] == dealtAt || node->LowerEdge() > arrival) continue;
      arrivedAt[i] = dealtAt;
      if (field.isGameRuning) ++f.arrivals;
    }
    frames.push_back(f);
    std::this_thread::sleep_until(frameStart + std::chrono::microseconds(16667));
  }
  if (!lost || !EndGameShown()) {
    error = "level 1 was not won in real time through the suspend and the continue";
    return false;
  }
  return true;
}

void BM_SongSyncRealTime(benchmark::State& state) {
  setenv("ALSOFT_DRIVERS", "null", 1);
  const int mode = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::unique_ptr<LoadGenerator> load;
    if (state.range(1)) load = std::make_unique<LoadGenerator>();
    PlayWorld world("device");
    if (!world.ok()) {
      state.SkipWithError(world.error().c_str());
      return;
    }
    if (AudioDevice::backend() != AudioDevice::Backend::Device) {
      state.SkipWithError("OpenAL Soft's null driver did not open");
      return;
    }
    std::vector<SyncFrame> frames;
    frames.reserve(20000);
    std::string error;
    if (!PlaySyncRun(world, mode, frames, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    double lead = 1e18;
    for (const SyncFrame& f : frames) {
      if (f.playing && f.heard.mixed) lead = std::min(lead, f.heard.readAt - f.heard.clock);
    }
    std::vector<double> heard, reads;
    double latency = 0;
    for (const SyncFrame& f : frames) {
      if (!f.arrivals || !f.playing) continue;
      const AudioVoice::Heard& h = f.heard;
      const double sinceMix = h.mixed ? std::max(0.0, f.start - lead - h.clock) : 0.0;
      const double truth = h.position + h.pace * (sinceMix - h.latency);
      for (int i = 0; i < f.arrivals; ++i) {
        heard.push_back((f.field - truth) / h.pace);
        reads.push_back((f.field - f.read) / h.pace);
      }
      latency = h.latency;
    }
    if (heard.empty()) {
      state.SkipWithError("no tile reached the tap line while the song played");
      return;
    }
    auto report = [&](const char* name, const std::vector<double>& v) {
      double worst = 0, sum = 0;
      for (double e : v) {
        worst = std::max(worst, std::fabs(e));
        sum += e;
      }
      const std::string n(name);
      state.counters[n + "_mean_ms"] = 1000 * sum / static_cast<double>(v.size());
      state.counters[n + "_min_ms"] = 1000 * *std::min_element(v.begin(), v.end());
      state.counters[n + "_max_ms"] = 1000 * *std::max_element(v.begin(), v.end());
      state.counters[n + "_worst_ms"] = 1000 * worst;
    };
    report("heard", heard);
    report("read", reads);
    state.counters["tiles"] = static_cast<double>(heard.size());
    state.counters["latency_ms"] = 1000 * latency;
    state.counters["mix_period_ms"] = 1000 * AudioDevice::updatePeriod();
    state.counters["load_processes"] = load ? static_cast<double>(load->processes()) : 0.0;
    double loadAverage = 0;
    getloadavg(&loadAverage, 1);
    state.counters["load_average"] = loadAverage;  // the whole machine's, others' work included
  }
}
BENCHMARK(BM_SongSyncRealTime)
    ->ArgNames({"mode", "load"})
    ->ArgsProduct({{1, 3}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// --- the end of a play

// A perfect play of level 1 in mode 1 at the fixed step, up to the frame `until` holds.
template <class Until>
bool PlayLevelOne(PlayWorld& world, Until until, std::string& error) {
  PlayLauncher::LevelData level;
  if (!PlayLauncher::LoadLevel(1, kData, "", level, error)) return false;
  MusicManager::instance->isFirts = false;
  MusicManager::instance->LoadMusic(level.song);
  SpawnNode::instance->SpawnLevel(1, 1, level.chart);
  Autoplayer::Install(Autoplayer::Style::Perfect);
  while (!until() && Time::time() < 200) world.Frame(kFrame);
  if (!until()) error = "level 1 did not reach the moment asked for";
  return until();
}

bool MenuShown() {
  const GamePlayManager* end = GamePlayManager::instance;
  return end && end->MenuEndGame && end->MenuEndGame->gameObject()->activeInHierarchy();
}

// One frame of the end screen (game update and headless draw, phone) while the gold flight
// and the gift box's pulse run: each flight that ends is followed by the next.
void BM_EndScreenFrame(benchmark::State& state) {
  PlayWorld world("virtual");
  std::string error;
  if (!world.ok() || !Fonts::Init(kData + "/fonts", error) || !Renderer::InitHeadless(error)) {
    state.SkipWithError(world.ok() ? error.c_str() : world.error().c_str());
    return;
  }
  if (!PlayLevelOne(world, [] { return GiftEG::instance && GiftEG::instance->sqBoxScale.IsActive(); }, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  DiamondRewardManager& flight = *DiamondRewardManager::_instance;
  auto frame = [&] {
    if (!flight.gameObject()->activeSelf()) {
      flight.gameObject()->SetActive(true);
      flight.Reward_Box(0);
    }
    world.Frame(kFrame);
    Renderer::DrawFrame(world.root());
    Renderer::Present();
  };
  for (int i = 0; i < 150; ++i) frame();  // warm-up: every picture and text of the screen drawn once
  const int64_t rastersBefore = SpriteTextures::rasterCount() + TextRenderer::renderCount();
  for (auto _ : state) frame();
  state.counters["rendered"] = static_cast<double>(SpriteTextures::rasterCount() + TextRenderer::renderCount() - rastersBefore);
  state.counters["quads"] = Renderer::stats().quads;
  Renderer::Shutdown();
  Fonts::Shutdown();
}
BENCHMARK(BM_EndScreenFrame)->Unit(benchmark::kMillisecond);

// Heap allocations per game frame from the start of the gold lap to the end-screen menu:
// the lap, the frame that builds the end screen, and the frames of its stars, flight and box.
void BM_AllocationsLapToMenu(benchmark::State& state) {
  for (auto _ : state) {
    PlayWorld world("virtual");
    std::string error;
    if (!world.ok() || !PlayLevelOne(world, [] { return NodeGoldController::instance->IsLapRunning(); }, error)) {
      state.SkipWithError(world.ok() ? error.c_str() : world.error().c_str());
      return;
    }
    long long lap = 0, build = 0, after = 0;
    int lapFrames = 0, afterFrames = 0, framesWithAny = 0;
    while (!MenuShown() && Time::time() < 220) {
      const bool wasShown = EndGameShown();
      const long long before = HeapAllocations();
      world.Frame(kFrame);
      const long long made = HeapAllocations() - before;
      framesWithAny += made > 0;
      if (!wasShown && EndGameShown()) {
        build += made;
      } else if (wasShown) {
        after += made;
        ++afterFrames;
      } else {
        lap += made;
        ++lapFrames;
      }
    }
    state.counters["lap_frames"] = lapFrames;
    state.counters["lap_allocs_per_frame"] = lapFrames ? static_cast<double>(lap) / lapFrames : 0;
    state.counters["build_frame_allocs"] = static_cast<double>(build);
    state.counters["end_frames"] = afterFrames;
    state.counters["end_allocs_per_frame"] = afterFrames ? static_cast<double>(after) / afterFrames : 0;
    state.counters["frames_with_allocs"] = framesWithAny;
  }
}
BENCHMARK(BM_AllocationsLapToMenu)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tiles

BENCHMARK_MAIN();
