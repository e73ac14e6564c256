#include "app/PlayLauncher.h"

#include <fstream>
#include <sstream>

#include "audio/MusicManager.h"
#include "content/DataManager.h"
#include "gameplay/SpawnNode.h"
#include "platform/AudioLibrary.h"
#include "platform/ContentPackage.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"

namespace tiles {
namespace {

PlayLauncher::Outcome gOutcome = PlayLauncher::Outcome::Running;
const int gOwner = 0;  // the launcher's scheduled steps belong to this token

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  out = text.str();
  return true;
}

bool LoadBuiltIn(const std::string& dataDir, PlayLauncher::LevelData& out, std::string& error) {
  if (!ReadFile(dataDir + "/level_1", out.chart)) {
    error = "level 1: its built-in chart " + dataDir + "/level_1 cannot be read";
    return false;
  }
  out.song = AudioLibrary::Get("song_1");
  if (!out.song) error = "level 1: its built-in song song_1 cannot be read";
  return out.song != nullptr;
}

bool LoadBundle(int level, const std::string& contentDir, PlayLauncher::LevelData& out, std::string& error) {
  const std::string id = std::to_string(level);
  const std::string path = contentDir + "/datalevel_" + id;
  ContentPackage package;
  std::vector<uint8_t> song;
  if (!package.Open(path) || !package.LoadText("level_" + id, out.chart) || !package.LoadAudio("song_" + id, song)) {
    error = "level " + id + ": its bundle " + path + " cannot be read: " + package.error();
    return false;
  }
  package.Close();
  out.song = AudioLibrary::LoadFromMemory("song_" + id, std::move(song));
  if (!out.song) error = "level " + id + ": the song of its bundle does not decode";
  return out.song != nullptr;
}

// The play is set up once the pools exist and the catalogue has been read.
Task SetUp(int level, int mode, PlayLauncher::LevelData data) {
  co_await Until([] { return SpawnNode::isLoadDone && DataManager::isLoadDone; });
  if (level > static_cast<int>(DataManager::listLevels.size())) {
    Log::Line("level %d is not in the level catalogue", level);
    PlayLauncher::EndRun(PlayLauncher::Outcome::Failed);
    co_return;
  }
  if (MusicManager::instance) MusicManager::instance->LoadMusic(data.song);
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
  const bool loaded = level == 1 ? LoadBuiltIn(dataDir, out, error) : LoadBundle(level, contentDir, out, error);
  if (!loaded) return false;
  std::vector<InfoDataNode> entries;
  std::string why;
  if (!SpawnNode::ReadChart(out.chart, 1, entries, why)) {
    error = "level " + std::to_string(level) + ": the chart cannot be played: " + why;
    return false;
  }
  return true;
}

bool PlayLauncher::Begin(int level, int mode, const std::string& dataDir, const std::string& contentDir,
                         std::string& error) {
  gOutcome = Outcome::Running;
  if (!SpawnNode::instance) {
    error = "the play screen has no play field";
    return false;
  }
  LevelData data;
  if (!LoadLevel(level, dataDir, contentDir, data, error)) return false;
  if (!DataManager::isLoadDone && DataManager::instance) DataManager::instance->GetJsonData();
  SpawnNode::instance->SpawnPool();
  Scheduler::Start(&gOwner, SetUp(level, mode, std::move(data)));
  return true;
}

void PlayLauncher::EndRun(Outcome how) {
  if (gOutcome == Outcome::Running) gOutcome = how;
}

PlayLauncher::Outcome PlayLauncher::outcome() { return gOutcome; }

void PlayLauncher::Reset() {
  gOutcome = Outcome::Running;
  Scheduler::Stop(&gOwner);
}

}  // namespace tiles
