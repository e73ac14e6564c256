#include "fuzz/FuzzTargets.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Autoplayer.h"
#include "app/PlayLauncher.h"
#include "app/Registration.h"
#include "flow/AssetBundles.h"
#include "content/DataManager.h"
#include "content/InfoDataLevel.h"
#include "gameplay/SpawnNode.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/EngineReset.h"
#include "platform/FrameLoop.h"
#include "platform/InputStages.h"
#include "platform/LayoutLoader.h"
#include "platform/anim/Scheduler.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/io/Files.h"
#include "platform/io/KeyValueStore.h"
#include "platform/render/Fonts.h"
#include "platform/render/Renderer.h"
#include "platform/render/SpriteCache.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles::fuzz {
namespace {

namespace fs = std::filesystem;

std::string TextOf(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

Outcome From(bool accepted, std::string error) {
  Outcome outcome;
  outcome.accepted = accepted;
  if (!accepted) outcome.error = std::move(error);
  return outcome;
}

// One scratch directory per process, removed at exit; every input overwrites its file.
const fs::path& Scratch() {
  static const fs::path dir = [] {
    fs::path made = fs::temp_directory_path() / ("tiles-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(made);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(Scratch(), ec);
    });
    return made;
  }();
  return dir;
}

void WriteBytes(const fs::path& path, const std::uint8_t* data, std::size_t size) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
}

// Once per process: quiet logs, every layout type known, the shipped sprites.
void Prepare() {
  static const bool done = [] {
    Log::SetEcho(false);
    RegisterAllTypes();
    SpriteCache::SetDirectory(std::string(TILES_SOURCE_DIR) + "/data/sprites");
    Screen::SetCustom(720, 1280);
    return true;
  }();
  (void)done;
}

// Reads a few blocks from the start, the middle and the end, as a voice and a rewind would.
void ReadAround(const AudioClip& clip) {
  auto decoder = clip.OpenDecoder();
  if (!decoder) return;
  std::vector<int16_t> block(4096 * 2);
  const int64_t frames = block.size() / 2;
  for (int64_t at : {int64_t{0}, clip.frames() / 2, clip.frames() - frames}) {
    if (at > 0) decoder->Seek(at);
    for (int i = 0; i < 2 && decoder->Read(block.data(), frames) > 0; ++i) {
    }
  }
}

}  // namespace

Outcome FuzzChart(const std::uint8_t* data, std::size_t size) {
  std::vector<InfoDataNode> entries;
  std::string error;
  const bool ok = SpawnNode::ReadChart(TextOf(data, size), 320, entries, error);
  return From(ok, error);
}

Outcome FuzzCatalogue(const std::uint8_t* data, std::size_t size) {
  std::vector<InfoDataLevel> levels;
  std::string error;
  const bool ok = DataManager::ReadCatalogue(TextOf(data, size), levels, error);
  return From(ok, error);
}

// The game's own path: the bundle of level 2 in a content dir, through the play launcher.
Outcome FuzzBundle(const std::uint8_t* data, std::size_t size) {
  Prepare();
  const fs::path content = Scratch() / "content";
  WriteBytes(content / "datalevel_2", data, size);
  PlayLauncher::LevelData level;
  std::string error;
  const bool ok = PlayLauncher::LoadLevel(2, TILES_DATA_DIR, content.string(), level, error);
  if (level.song) ReadAround(*level.song);
  AudioLibrary::Clear();  // the library keeps a song by its name; the next input is new bytes
  return From(ok, error);
}

Outcome FuzzSong(const std::uint8_t* data, std::size_t size) {
  Prepare();
  std::string error;
  auto clip = AudioClip::LoadMemory("song_fuzz", std::vector<std::uint8_t>(data, data + size), error);
  if (clip) ReadAround(*clip);
  return From(clip != nullptr, error);
}

// The file is the only one of the set "Fuzz"; its references to sprites reach the shipped ones.
Outcome FuzzLayout(const std::uint8_t* data, std::size_t size) {
  Prepare();
  const fs::path dir = Scratch() / "layout-data";
  WriteBytes(dir / "layout" / "Fuzz" / "10_file.json", data, size);
  LayoutLoader::SetDataDirectory(dir.string());
  std::string error;
  bool ok = false;
  {
    GameObject root("Canvas");
    root.rect().SetSize({720, 1280});
    ok = LayoutLoader::LoadScreenSet("Fuzz", root, error);
  }
  ResetEngineState();
  return From(ok, error);
}

std::string PlayInput(const std::string& entry, int mode, const std::string& chart) {
  nlohmann::json e = nlohmann::json::parse(entry, nullptr, false);
  if (e.is_object()) e["fuzzmode"] = mode;
  std::string flat = chart;
  std::replace(flat.begin(), flat.end(), '\n', ' ');  // the chart may span lines; the entry is one
  return (e.is_object() ? e.dump() : entry) + "\n" + flat;
}

namespace {

// Once per process for the plays: the build's data, a small headless frame (every frame is
// drawn, so a small one keeps the plays quick), fonts, the virtual audio backend.
bool PreparePlays(std::string& error) {
  static std::string failed;
  static const bool done = [] {
    Prepare();
    SpriteCache::SetDirectory(std::string(TILES_DATA_DIR) + "/sprites");
    LayoutLoader::SetDataDirectory(TILES_DATA_DIR);
    AudioLibrary::SetDirectory(TILES_DATA_DIR);
    Screen::SetCustom(144, 256);
    if (!Fonts::Init(std::string(TILES_DATA_DIR) + "/fonts", failed) || !Renderer::InitHeadless(failed)) return false;
    AudioDevice::Init("virtual");
    return true;
  }();
  error = failed;
  return done;
}

// How long a play runs: the road reaches the play screen in under 2 s of game time.
constexpr double kPlaySeconds = 6;

}  // namespace

Outcome FuzzPlay(const std::uint8_t* data, std::size_t size) {
  std::string error;
  if (!PreparePlays(error)) return From(false, "the plays cannot start: " + error);
  const std::string input = TextOf(data, size);
  const size_t newline = input.find('\n');
  const std::string entry = input.substr(0, newline);
  TextAsset chart{"level_1", newline == std::string::npos ? "" : input.substr(newline + 1)};
  int mode = 1;
  if (const auto e = nlohmann::json::parse(entry, nullptr, false); e.is_object() && e.contains("fuzzmode")) {
    const auto& m = e["fuzzmode"];
    if (m.is_number_integer() && m.get<long long>() >= 1 && m.get<long long>() <= 4) mode = m.get<int>();
  }

  // A fresh world and a fresh store for every input.
  ResetEngineState();
  Random::Seed(1);
  // The store syncs every write to disk; in memory (when the machine has /dev/shm) a play
  // waits for no disk.
  static const fs::path storage = fs::is_directory("/dev/shm")
                                      ? fs::path("/dev/shm") / ("tiles-fuzz-" + std::to_string(::getpid()))
                                      : Scratch() / "storage";
  std::error_code ec;
  fs::remove_all(storage, ec);
  fs::create_directories(storage);
  Files::SetPrivateDir(storage.string());
  auto root = std::make_unique<GameObject>("Root");
  InstallInputStages(*root);
  FrameLoop::SetStage(FrameLoop::Stage::Render, [&root] {
    Renderer::DrawFrame(*root);
    Renderer::Present();
  });
  bool ran = false;
  if (!LayoutLoader::LoadScreenSet("GamePlay", *root, error)) {
    error = "the play screens do not load: " + error;
  } else if (!AssetBundles::instance) {
    error = "the play screens have no level loader";
  } else {
    // The level: the fuzzed catalogue entry as the whole catalogue, the fuzzed chart built in.
    DataManager::strData = "{\"Level\":[" + entry + "]}";
    AssetBundles::instance->Level_1 = &chart;
    if (PlayLauncher::Begin(1, mode, error)) {
      Autoplayer::Install(Autoplayer::Style::Perfect);
      while (!PlayLauncher::isRunOver() && Time::time() < kPlaySeconds && DataManager::startupError.empty() &&
             Scheduler::failure().empty()) {
        FrameLoop::RunFrame(root.get(), Time::kFixedStep);
      }
      if (!DataManager::startupError.empty()) error = DataManager::startupError;
      else if (!Scheduler::failure().empty()) error = Scheduler::failure();
      else if (PlayLauncher::outcome() == PlayLauncher::Outcome::Failed) error = PlayLauncher::failure();
      ran = error.empty();
    }
  }
  root.reset();
  FrameLoop::ClearStages();
  ResetEngineState();
  DataManager::startupError.clear();
  KeyValueStore::Default().Close();
  Files::SetPrivateDir("");
  fs::remove_all(storage, ec);
  return From(ran, error);
}

}  // namespace tiles::fuzz

// libsndfile 1.2.0 leaks the Vorbis header state it allocated when a damaged Ogg stream fails
// to open (sf_open_virtual returns null, so there is nothing of it left to free). The refusal
// itself is sound and the loss is a few KB per refused song; the leak checker of the fuzzers
// and of the bad-content test is told to let that one through.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }

namespace tiles::fuzz {

void RequireErrorOnRefusal(const Outcome& outcome) {
  if (!outcome.accepted && outcome.error.empty()) {
    Log::Line("a reader refused its input without saying why");
    std::abort();
  }
}

}  // namespace tiles::fuzz
