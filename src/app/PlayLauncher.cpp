#include "app/PlayLauncher.h"

#include "audio/MusicManager.h"
#include "content/DataManager.h"
#include "gameplay/SpawnNode.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/io/ContentPackage.h"
#include "platform/io/Files.h"
#include "platform/core/Log.h"
#include "platform/anim/Scheduler.h"

namespace tiles {
namespace {

PlayLauncher::Outcome gOutcome = PlayLauncher::Outcome::Running;
std::string gFailure;
const int gOwner = 0;  // the launcher's scheduled steps belong to this token

// The chart text of a level: built in for level 1, else from its bundle (kept open for the song).
bool LoadChart(int level, const std::string& dataDir, ContentPackage& package, const std::string& bundle,
               std::string& chart, std::string& error) {
  const std::string id = std::to_string(level);
  if (level == 1) {
    if (Files::ReadTextFile(dataDir + "/level_1", chart)) return true;
    error = "level 1: its built-in chart " + dataDir + "/level_1 cannot be read";
    return false;
  }
  if (package.Open(bundle) && package.LoadText("level_" + id, chart)) return true;
  error = "level " + id + ": its bundle " + bundle + " cannot be read: " + package.error();
  return false;
}

AudioClip* LoadSong(int level, const std::string& dataDir, ContentPackage& package, std::string& error) {
  const std::string id = std::to_string(level);
  if (level == 1) {
    AudioClip* song = AudioLibrary::LoadFile("song_1", dataDir + "/sounds/song_1.ogg");
    if (!song) error = "level 1: its built-in song " + dataDir + "/sounds/song_1.ogg cannot be read";
    return song;
  }
  std::vector<uint8_t> bytes;
  if (!package.LoadAudio("song_" + id, bytes)) {
    error = "level " + id + ": its bundle has no readable song: " + package.error();
    return nullptr;
  }
  AudioClip* song = AudioLibrary::LoadFromMemory("song_" + id, std::move(bytes));
  if (!song) error = "level " + id + ": the song of its bundle does not decode";
  return song;
}

// The play is set up once the pools exist and the catalogue has been read.
Task SetUp(int level, int mode, PlayLauncher::LevelData data) {
  co_await Until([] { return SpawnNode::isLoadDone && DataManager::isLoadDone; });
  if (level > static_cast<int>(DataManager::listLevels.size())) {
    PlayLauncher::Fail("level " + std::to_string(level) + " is not in the level catalogue");
    co_return;
  }
  if (MusicManager::instance) {
    // Straight into a play: the menu's music loop, which the first song would start, is not
    // wanted (its rewinds would move the song under the play).
    MusicManager::instance->isFirts = false;
    MusicManager::instance->LoadMusic(data.song);
  }
  SpawnNode::instance->SpawnLevel(level, mode, std::move(data.chart));
}

}  // namespace

bool PlayLauncher::LoadLevel(int level, const std::string& dataDir, const std::string& contentDir,
                             LevelData& out, std::string& error) {
  out = LevelData{};
  if (level < 1) {
    error = "level " + std::to_string(level) + " does not exist (levels start at 1)";
    return false;
  }
  ContentPackage package;
  const std::string bundle = contentDir + "/datalevel_" + std::to_string(level);
  if (!LoadChart(level, dataDir, package, bundle, out.chart, error)) return false;
  std::vector<InfoDataNode> entries;
  std::string why;
  if (!SpawnNode::ReadChart(out.chart, 1, entries, why)) {
    error = "level " + std::to_string(level) + ": the chart cannot be played: " + why;
    return false;
  }
  out.song = LoadSong(level, dataDir, package, error);
  return out.song != nullptr;
}

bool PlayLauncher::Begin(int level, int mode, const std::string& dataDir, const std::string& contentDir,
                         std::string& error) {
  gOutcome = Outcome::Running;
  if (!SpawnNode::instance) {
    error = "the play screen has no play field";
    return false;
  }
  if (!DataManager::isLoadDone && DataManager::instance) DataManager::instance->GetJsonData();
  if (DataManager::isLoadDone && level > static_cast<int>(DataManager::listLevels.size())) {
    error = "level " + std::to_string(level) + " is not in the level catalogue";
    return false;
  }
  LevelData data;
  if (!LoadLevel(level, dataDir, contentDir, data, error)) return false;
  SpawnNode::instance->SpawnPool();
  Scheduler::Start(&gOwner, SetUp(level, mode, std::move(data)));
  return true;
}

void PlayLauncher::EndRun(Outcome how) {
  if (gOutcome == Outcome::Running) gOutcome = how;
}

void PlayLauncher::Fail(const std::string& why) {
  Log::Line("the play cannot start: %s", why.c_str());
  if (gOutcome == Outcome::Running) gFailure = why;
  EndRun(Outcome::Failed);
}

PlayLauncher::Outcome PlayLauncher::outcome() { return gOutcome; }

const std::string& PlayLauncher::failure() { return gFailure; }

void PlayLauncher::Reset() {
  gOutcome = Outcome::Running;
  gFailure.clear();
  Scheduler::Stop(&gOwner);
}

}  // namespace tiles
