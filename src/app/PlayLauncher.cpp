#include "app/PlayLauncher.h"

#include "flow/AssetBundles.h"
#include "content/DataManager.h"
#include "flow/GameMenuManager.h"
#include "flow/LoaderManager.h"
#include "gameplay/SpawnNode.h"
#include "platform/anim/Scheduler.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/core/Log.h"
#include "platform/io/ContentPackage.h"
#include "platform/io/Files.h"

namespace tiles {
namespace {

PlayLauncher::Outcome gOutcome = PlayLauncher::Outcome::Running;
std::string gFailure;
const int gOwner = 0;  // the launcher's scheduled steps belong to this token

std::string NotInCatalogue(int level) { return "level " + std::to_string(level) + " is not in the level catalogue"; }

bool LoadBuiltIn(const std::string& dataDir, PlayLauncher::LevelData& out, std::string& error) {
  if (!Files::ReadTextFile(dataDir + "/level_1", out.chart)) {
    error = "level 1: its built-in chart " + dataDir + "/level_1 cannot be read";
    return false;
  }
  std::vector<InfoDataNode> entries;
  std::string why;
  if (!SpawnNode::ReadChart(out.chart, 1, entries, why)) {
    error = "level 1: the chart cannot be played: " + why;
    return false;
  }
  out.song = AudioLibrary::LoadFile("song_1", dataDir + "/sounds/song_1.ogg");
  if (!out.song) error = "level 1: its built-in song " + dataDir + "/sounds/song_1.ogg cannot be read";
  return out.song != nullptr;
}

// The mode has a price and is not unlocked in the store.
bool ModeLocked(int level, int mode) {
  const auto& prices = DataManager::LevelOf(level)->lstPrice;
  const bool free = mode > static_cast<int>(prices.size()) || prices[mode - 1] == 0;
  return !free && !(DataManager::instance && DataManager::instance->GetLevel_Mode(level, mode) == 1);
}

// Once the menu is usable, the row and the mode are started as taps would start them.
Task Shortcut(int level, int mode) {
  co_await Until([] { return LoaderManager::instance && LoaderManager::instance->IsStartupDone(); });
  if (!DataManager::LevelOf(level)) {
    PlayLauncher::Fail(NotInCatalogue(level));
    co_return;
  }
  if (!PlayLauncher::playsLockedModes && ModeLocked(level, mode)) {
    Log::Line("--play %d:%d: mode %d of level %d is locked; its popup shows, to unlock it there", level, mode,
              mode, level);
    if (GameMenuManager::instance) GameMenuManager::instance->ShowModeShortcut(level);
    co_return;
  }
  // The run ends with a failed load's cause as its start-up error; the load need not say it too.
  if (AssetBundles::instance) AssetBundles::instance->isFailureReported = true;
  if (!GameMenuManager::instance || !GameMenuManager::instance->PlayShortcut(level, mode)) {
    PlayLauncher::Fail("the menu has no row for level " + std::to_string(level));
    co_return;
  }
  // A level the road cannot load, or refuses, shows the failure notice: the shortcut's run
  // ends there, with its reason.
  co_await Until([] { return AssetBundles::instance && !AssetBundles::instance->failure.empty(); });
  PlayLauncher::Fail(AssetBundles::instance->failure);
}

}  // namespace

bool PlayLauncher::LoadLevel(int level, const std::string& dataDir, const std::string& contentDir,
                             LevelData& out, std::string& error) {
  out = LevelData{};
  if (level < 1) {
    error = "level " + std::to_string(level) + " does not exist (levels start at 1)";
    return false;
  }
  if (level == 1) return LoadBuiltIn(dataDir, out, error);
  ContentPackage package;
  const std::string bundle = contentDir + "/datalevel_" + std::to_string(level);
  if (!package.Open(bundle)) {
    error = "level " + std::to_string(level) + ": its bundle " + bundle + " cannot be read: " + package.error();
    return false;
  }
  AssetBundles::Level read;
  if (!AssetBundles::ReadLevel(package, level, read, error)) return false;
  out.chart = std::move(read.chart);
  out.song = read.song;
  return true;
}

bool PlayLauncher::Begin(int level, int mode, std::string& error) {
  gOutcome = Outcome::Running;
  if (level < 1) {
    error = "level " + std::to_string(level) + " does not exist (levels start at 1)";
    return false;
  }
  if (DataManager::isLoadDone && !DataManager::LevelOf(level)) {
    error = NotInCatalogue(level);
    return false;
  }
  // The end screen's gold divides by 7 x mode; no other mode can be played.
  if (mode < 1 || mode > 4) {
    error = "mode " + std::to_string(mode) + " does not exist (modes are 1 to 4)";
    return false;
  }
  Scheduler::Start(&gOwner, Shortcut(level, mode));
  return true;
}

void PlayLauncher::Fail(const std::string& why) {
  Log::Debug("the play cannot start: %s", why.c_str());
  if (gOutcome != Outcome::Running) return;
  gFailure = why;
  gOutcome = Outcome::Failed;
}

PlayLauncher::Outcome PlayLauncher::outcome() { return gOutcome; }

const std::string& PlayLauncher::failure() { return gFailure; }

void PlayLauncher::Reset() {
  gOutcome = Outcome::Running;
  gFailure.clear();
  Scheduler::Stop(&gOwner);
}

}  // namespace tiles
