// Game: one run of the game: Startup, Loop, Shutdown.
//
//   start-up   event log, seed, device profile, data dirs, font, window or offscreen frame,
//              audio, haptics, the ad network, component types, frame stages, the first
//              screen set
//   loop       one FrameLoop::RunFrame per frame of the platform's main loop (MainLoop):
//              real time (never clamped) paced to the target frame rate, or exactly 1/60 s
//              with --fixed-step as fast as possible; screenshots at their game times; stop
//              at --quit-after, on closing the window, or on an interrupt
#include "app/Game.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/Autoplayer.h"
#include "audio/AudioOffset.h"
#include "app/InputScript.h"
#include "app/PlayLauncher.h"
#include "app/Registration.h"
#include "content/DataManager.h"
#include "flow/LevelImport.h"
#include "platform/io/KeyValueStore.h"
#include "services/GameManager.h"
#include "platform/ads/AdSdk.h"
#include "platform/anim/Scheduler.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/SongClock.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/scene/CanvasScaler.h"
#include "platform/core/EventLog.h"
#include "platform/io/Files.h"
#include "platform/render/Fonts.h"
#include "platform/EngineReset.h"
#include "platform/AppPause.h"
#include "platform/FrameLoop.h"
#include "platform/FrameStats.h"
#include "platform/MainLoop.h"
#include "platform/scene/GameObject.h"
#include "platform/io/Haptics.h"
#include "platform/input/Input.h"
#include "platform/input/KeyFocus.h"
#include "platform/InputStages.h"
#include "platform/LayoutLoader.h"
#include "platform/io/Links.h"
#include "platform/core/Log.h"
#include "platform/core/Memory.h"
#include "platform/core/Random.h"
#include "platform/render/Renderer.h"
#include "platform/core/Screen.h"
#include "platform/render/Screenshot.h"
#include "platform/render/SdlLog.h"
#include "platform/render/SpriteCache.h"
#include "platform/core/Time.h"
#include "platform/render/Window.h"
#include "services/GameManager.h"

namespace tiles {
namespace {

std::atomic<bool> interrupted{false};

void OnInterrupt(int) { interrupted = true; }

// Game times are sums of frame steps; a hair of rounding must not push a moment a frame late.
constexpr double kTimeSlack = 1e-9;

// The log line reaches standard error and the event log alike: the run's last word.
int StartupError(const std::string& what) {
  Log::Error("start-up error: %s", what.c_str());
  return 1;
}

bool StartupFailed(const std::string& what) {
  StartupError(what);
  return false;
}

// The first screen set that exists: the game's boot set, else the demo.
std::string FirstScreenSet(const std::string& dataDir) {
  for (const char* name : {"Boot", "Demo"}) {
    std::error_code ec;
    if (std::filesystem::is_directory(dataDir + "/layout/" + name, ec)) return name;
  }
  return "";
}

// Where the input script's canvas units live: the object carrying the canvas scaler.
GameObject& CanvasRoot(GameObject& root) {
  if (auto* scaler = root.GetComponentInChildren<CanvasScaler>()) return *scaler->gameObject();
  return root;
}

// The run's clock: game time and the time full-screen ads held the game. --screenshot and
// --quit-after count by it, so a run under an ad that no one closes still takes its shots (of
// the ad over the game) and ends.
double RunTime() { return Time::time() + AppPause::heldSeconds(); }

struct Screenshots {
  std::vector<ScreenshotRequest> due;  // by the run's clock
  void TakeDue() {
    for (auto it = due.begin(); it != due.end();) {
      if (RunTime() + kTimeSlack >= it->time) {
        Screenshot::Save(it->file);
        it = due.erase(it);
      } else {
        ++it;
      }
    }
  }
  // The next shot's moment in game time, as the frame loop's drawing on demand counts.
  std::optional<double> Next() const {
    std::optional<double> next;
    for (const auto& s : due) next = std::min(next.value_or(s.time), s.time);
    if (next) *next -= AppPause::heldSeconds();
    return next;
  }
};

// One run: Startup, Loop (a Frame at a time, then End), Shutdown. Shutdown runs on every path,
// a refused start-up included, and every facility's shut-down is safe when it never started.
// The run keeps its own copy of the options: on a web page its frames outlive main().
class GameRun {
 public:
  explicit GameRun(const Options& options) : options_(options) {}

  bool Startup();
  // One frame of `step` seconds; false when the run is over.
  bool Frame(double step);
  void End();
  void Shutdown();
  int exitCode() const { return exitCode_; }

 private:
  bool OpenFacilities();
  bool LoadFirstScreen();
  bool OpenWindow();
  bool StartScript();
  void DrawOnlyCapturedFrames();
  bool FrameEndsRun(int& exitCode);

  const Options options_;
  std::string dataDir_;
  std::unique_ptr<GameObject> root_;
  InputScript script_;
  Screenshots shots_;
  std::optional<double> quitAfter_;
  int exitCode_ = 0;
};

bool GameRun::Startup() {
  FrameStats::Enable(options_.stats);  // the start-up is measured too
  // A run starts from nothing, a second one in the same process too: the clock (the event
  // log's with it) at 0, no steps, tweens or input left from the run before.
  ResetEngineState();
  if (!options_.eventsFile.empty() && !EventLog::Open(options_.eventsFile)) return false;
  LevelImport::Request(options_.importFile);  // listened to once the menu shows
  for (const std::string& warning : options_.warnings) Log::Line("%s", warning.c_str());
  if (options_.seed) Random::Seed(*options_.seed);
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);

  Screen::SetDevice(options_.device);
  dataDir_ = options_.dataDir.empty() ? std::string(TILES_DATA_DIR) : options_.dataDir;
  SpriteCache::SetDirectory(dataDir_ + "/sprites");
  LayoutLoader::SetDataDirectory(dataDir_);
  AudioLibrary::SetDirectory(dataDir_);
  Files::SetPrivateDir(options_.storageDir);  // the progress store and saved bundles; "" = per user
  // --content-url (ending in "/": the bundle's name is appended) replaces the built-in server.
  if (!options_.contentUrl.empty()) GameManager::urlABN = options_.contentUrl;
  Files::PrivateDir();  // a --storage that cannot be a dir is said first, and once

  if (!OpenFacilities()) return false;
  RegisterAllTypes();

  // The world root: screen pixels, origin at the screen centre; screen sets load under it.
  root_ = std::make_unique<GameObject>("Root");
  root_->rect().sizeDelta = {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
  InstallInputStages(*root_);
  if (MainLoop::CanQuit()) KeyFocus::SetQuit(&Window::RequestQuit);  // Escape in the menu
  FrameLoop::SetStage(FrameLoop::Stage::Render, [this] {
    Renderer::DrawFrame(*root_, AdSdk::Overlay());  // a simulated ad's page and banner on top
    Renderer::Present();
  });
  if (!LoadFirstScreen() || !OpenWindow() || !StartScript()) return false;
  if (options_.headless && !options_.drawAllFrames) DrawOnlyCapturedFrames();
  return true;
}

// A headless run draws only the frames leading up to its screenshots (the options' and the
// script's); the game itself runs every frame the same.
void GameRun::DrawOnlyCapturedFrames() {
  const bool scripted = !options_.scriptFile.empty();
  FrameLoop::SetDrawOnDemand(
      [this, scripted]() -> std::optional<double> {
        std::optional<double> next = shots_.Next();
        if (const auto fromScript = scripted ? script_.NextScreenshotTime() : std::nullopt) {
          next = std::min(next.value_or(*fromScript), *fromScript);
        }
        return next;
      },
      &Renderer::SkipFrame);
}

bool GameRun::OpenFacilities() {
  std::string error;
  SdlLog::Capture();
  if (!Fonts::Init(dataDir_ + "/fonts", error)) return StartupFailed(error);
  if (options_.headless) {
    if (!Renderer::InitHeadless(error)) return StartupFailed(error);
  } else {
    // Before the sound device: a run that cannot show its window says that and nothing else.
    if (!Window::CheckDisplay(error)) return StartupFailed(error);
    // The window opens once the first screen set has loaded (OpenWindow): its pictures are
    // rasterised meanwhile.
    Renderer::ExpectWindow(Screen::width(), Screen::height());
    Input::AddSource(&Window::PumpEvents);
    Haptics::Init();
    Links::SetSystemOpen(true);
  }
  // Sprites rasterised as screen sets load, for runs that draw what they play.
  Renderer::SetPrepareSprites(!options_.headless || options_.drawAllFrames);
  AudioDevice::Init(options_.audio);
  // A fixed step runs as fast as it can: the device's clock says nothing about it, and the ad
  // network and downloads answer within the frames instead of against the wall clock.
  SongClock::SetRealTime(!options_.fixedStep);
  Time::SetFixedStep(options_.fixedStep);
  AudioOffset::SetForRun(options_.audioOffset);
  if (!AdSdk::Select(options_.ads, options_.seed.value_or(1), error)) return StartupFailed(error);
  return true;
}

// A windowed run's window and renderer, opened while the first screen set's pictures are
// rasterised in the background.
bool GameRun::OpenWindow() {
  if (options_.headless) return true;
  std::string error;
  const WindowRendering rendering = options_.renderer == "gl"         ? WindowRendering::Gl
                                    : options_.renderer == "software" ? WindowRendering::Software
                                                                      : WindowRendering::Auto;
  if (!Window::Open("tiles", error) || !Renderer::InitWindow(Window::sdl(), error, rendering)) {
    return StartupFailed(error);
  }
  return true;
}

bool GameRun::LoadFirstScreen() {
  std::string error;
  const std::string firstSet = FirstScreenSet(dataDir_);
  // --play goes the player's road: boot, the start-up loading, then the level's row and mode.
  PlayLauncher::playsLockedModes = options_.developerSwitches;
  if (options_.playLevel && !PlayLauncher::Begin(*options_.playLevel, options_.playMode, error)) {
    return StartupFailed(error);
  }
  if (firstSet.empty()) return StartupFailed("no screen sets (Boot or Demo) in " + dataDir_ + "/layout");
  if (!LayoutLoader::LoadScreenSet(firstSet, *root_, error)) return StartupFailed(error);
  Autoplayer::Style style;
  if (!options_.autoplay.empty() && Autoplayer::ParseStyle(options_.autoplay, style)) Autoplayer::Install(style);
  return true;
}

bool GameRun::StartScript() {
  shots_.due = options_.screenshots;
  if (!options_.scriptFile.empty()) {
    std::string error;
    if (!script_.Load(options_.scriptFile, error)) return StartupFailed(error);
    script_.onScreenshot = [](const std::string& file) { Screenshot::Save(file); };
    // The boot set's canvas goes when the game's set loads: the script finds the current one.
    script_.Start([this] { return &CanvasRoot(*root_); }, Screen::IsTouchDevice());
  }
  // A headless run without an end stops after its last screenshot.
  quitAfter_ = options_.quitAfter;
  if (!quitAfter_ && options_.headless && !shots_.due.empty() && options_.scriptFile.empty()) {
    double last = 0;
    for (const auto& s : shots_.due) last = std::max(last, s.time);
    quitAfter_ = last;
  }
  return true;
}

bool GameRun::Frame(double step) {
  if (interrupted || Window::IsQuitRequested()) return false;
  // In the background (the window minimised or hidden), and under a full-screen ad while the
  // ad SDK's pause option is on, the game stands still, as a phone suspends the app: frames
  // go on for the system's events (and the ad), with no game time passing and every sound
  // paused, and the game plays on where it was when it comes back.
  AppPause::RunFrame(root_.get(), step);
  if (FrameEndsRun(exitCode_)) return false;
  shots_.TakeDue();
  return !(quitAfter_ && RunTime() + kTimeSlack >= *quitAfter_);
}

void GameRun::End() {
  Log::Debug("done after %lld frames, %.3f s of game time", static_cast<long long>(Time::frameCount()), Time::time());
  if (options_.stats) FrameStats::Report(1.0 / Time::targetFrameRate());
}

bool GameRun::FrameEndsRun(int& exitCode) {
  // A broken level catalogue stops the run with its reason, not with a crash later.
  if (!DataManager::startupError.empty()) {
    exitCode = StartupError(DataManager::startupError);
    return true;
  }
  // A scheduled step that threw left part of the game half done: the run ends with what it threw.
  if (!Scheduler::failure().empty()) {
    exitCode = StartupError(Scheduler::failure());
    return true;
  }
  // Until the end-of-play screens exist, the run ends with the play.
  if (PlayLauncher::isRunOver()) {
    if (PlayLauncher::outcome() == PlayLauncher::Outcome::Failed) exitCode = StartupError(PlayLauncher::failure());
    return true;
  }
  return false;
}

void GameRun::Shutdown() {
  AdSdk::Shutdown();  // its thread stops before the ads' owners go
  root_.reset();
  KeyValueStore::Default().Close();  // the last try for values a full disk refused
  Scheduler::Clear();  // steps still waiting (a run stopped early) are freed with their frames
  FrameLoop::ClearStages();
  AudioDevice::Shutdown();
  Renderer::Shutdown();
  Fonts::Shutdown();
  Haptics::Shutdown();
  Window::Close();
  Log::Flush();  // the libraries' lines from other threads
  EventLog::Close();
}

}  // namespace

int RunGame(const Options& options) {
  Memory::ReturnLargeBlocks();
  Log::SetVerbose(options.verbose);
  auto run = std::make_shared<GameRun>(options);
  if (!run->Startup()) {
    run->Shutdown();
    return 1;
  }
  MainLoop::Run(
      options.fixedStep, [run](double step) { return run->Frame(step); },
      [run] {
        run->End();
        run->Shutdown();
      });
  return run->exitCode();  // on a web page the run goes on after this: 0 for now
}

}  // namespace tiles
