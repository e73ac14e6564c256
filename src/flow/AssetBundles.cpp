#include "flow/AssetBundles.h"

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "audio/MusicManager.h"
#include "content/DataManager.h"
#include "content/PlayerLevels.h"
#include "content/PublishedCatalogue.h"
#include "flow/LoaderManager.h"
#include "gameplay/BGManager.h"
#include "gameplay/LevelCheck.h"
#include "gameplay/SpawnNode.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/core/EventLog.h"
#include "platform/core/Log.h"
#include "platform/io/ContentPackage.h"
#include "platform/io/Files.h"
#include "platform/io/HttpClient.h"
#include "platform/io/Signing.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Text.h"
#include "platform/scene/TypeRegistry.h"
#include "services/GameManager.h"

namespace tiles {
namespace {

void Report(int level, const char* op, int percent = -1, const std::string& reason = "") {
  if (!EventLog::IsOpen()) return;
  nlohmann::json fields = {{"level", level}, {"op", op}};
  if (percent >= 0) fields["percent"] = percent;
  if (!reason.empty()) fields["reason"] = reason;
  EventLog::Write("download", fields);
}

// Why a request ended without a body: the status, else the client's own words.
std::string FaultOf(const HttpClient& request) {
  if (request.result() == HttpClient::Result::HttpError) return "HTTP status " + std::to_string(request.StatusCode());
  return request.error().empty() ? std::string("the request failed") : request.error();
}

}  // namespace

AssetBundles::~AssetBundles() {
  if (instance != this) return;
  instance = nullptr;
  isLoadDone = false;  // a new world loads again
}

void AssetBundles::Created() {
  if (!instance) instance = this;
}

// --- start-up

void AssetBundles::LoadAB() {
  isLoadDone = false;
  Scheduler::Start(this, ieLoadAB());
}

// Finishes within its first step: the start-up loading finds the song given at once.
Task AssetBundles::ieLoadAB() {
  SetPercent("");
  idLevel = DataManager::instance ? DataManager::instance->GetLevel_Selected() : 1;
  if (MusicManager::instance) MusicManager::instance->LoadMusic(SavedSong());
  isLoadDone = true;
  co_return;
}

// A player's level since deleted has no song; one whose file fails is said.
AudioClip* AssetBundles::SavedSong() {
  Level saved;
  if (!PlayerLevels::IsMine(idLevel)) {
    return idLevel != 1 && Files::Exists(FileName(idLevel)) && OpenSaved(saved, false) ? saved.song : Song_1;
  }
  std::string why;
  if (!PlayerLevels::Find(idLevel)) return Song_1;
  if (ReadMine(saved, false, why)) return saved.song;
  Log::Line("%s; the menu plays the built-in song", why.c_str());
  return Song_1;
}

// --- level load

void AssetBundles::DownLoadLevel(int level, int mode) {
  idLevel = level;
  idMode = mode;
  failure.clear();
  SetPercent("");
  if (BGManager::instance && BGManager::instance->EffectBGMain) BGManager::instance->EffectBGMain->SetActive(false);
  if (PlayerLevels::IsMine(idLevel)) {
    LoadMine();
    return;
  }
  if (idLevel != 1) {
    Scheduler::Start(this, DownloadLevelBundle());
    return;
  }
  Level builtIn{Level_1 ? Level_1->text : std::string(), Song_1};
  std::string why;
  if (!LevelCheck::CheckForPlay(1, builtIn.chart, builtIn.song, why)) {
    Scheduler::Start(this, Fail(why + " (the built-in level)"));
    return;
  }
  if (LoaderManager::instance) LoaderManager::instance->ShowLoadOnGame(false);
  HandOver(std::move(builtIn));
}

// A level of the player's own plays from its saved bundle alone: there is no other copy, so a
// bad one is said and kept, never deleted.
void AssetBundles::LoadMine() {
  Level level;
  std::string why;
  if (!ReadMine(level, true, why)) {
    Scheduler::Start(this, Fail(why));
    return;
  }
  if (LoaderManager::instance) LoaderManager::instance->ShowLoadOnGame(false);
  HandOver(std::move(level));
}

bool AssetBundles::ReadMine(Level& out, bool forPlay, std::string& why) {
  const std::string name = PlayerLevels::FileName(idLevel);
  ContentPackage package;
  if (!package.Open(Files::PathOf(name))) {
    why = "level " + std::to_string(idLevel) + ": its saved file " + name + " cannot be read: " + package.error();
    return false;
  }
  return ReadLevel(package, idLevel, out, why, nameLevel, nameSong) &&
         (!forPlay || LevelCheck::CheckForPlay(idLevel, out.chart, out.song, why));
}

Task AssetBundles::DownloadLevelBundle() {
  const std::string name = FileName(idLevel);
  Log::Debug("level %d: bundle %s", idLevel, Files::PathOf(name).c_str());
  // A saved bundle that is no plain file is never followed: it goes, and is fetched again.
  if (const std::string what = Files::RemoveUnlessFile(name); !what.empty()) {
    Log::Line("level %d: the saved bundle %s was %s, not a file; removed, it is downloaded again", idLevel,
              name.c_str(), what.c_str());
  }
  const PublishedCatalogue::Entry* published = PublishedCatalogue::EntryOf(idLevel);
  const bool verified = published && published->size > 0 && !published->sha256.empty();
  Level level;
  // A saved bundle plays while it is the published one; one that has changed on the server
  // is fetched again, and still plays when it cannot be.
  const bool saved = Files::Exists(name);
  const bool current = saved && (!verified || Signing::Sha256OfFile(Files::PathOf(name)) == published->sha256);
  if (saved && !current) Log::Line("level %d: the saved bundle is not the published one; it is fetched again", idLevel);
  if (current && OpenSaved(level, true)) {
    if (LoaderManager::instance) LoaderManager::instance->ShowLoadOnGame(false);
    HandOver(std::move(level));
    co_return;
  }
  isDownloading_ = true;
  if (LoaderManager::instance) LoaderManager::instance->ShowLoadOnGame(true);
  Report(idLevel, "start", 0);
  // With storage the body streams to the partial file (continued from an earlier attempt
  // when the server still has that version); without, it is held in memory.
  const bool toFile = !Files::PrivateDir().empty();
  const std::string part = PartName(idLevel), partPath = toFile ? Files::PathOf(part) : "";
  std::string version = toFile ? SavedText(VersionName(idLevel)) : "";
  HttpClient request;
  HttpClient::Limits bounds = limits;
  HttpClient::Options options;
  options.toFile = partPath;
  options.ifRange = version;
  if (verified) {
    // Not a byte more than the published size is taken.
    bounds.maxBytes = std::min(bounds.maxBytes, published->size);
    options.expectedBytes = published->size;
  }
  request.SetLimits(bounds);
  request.Get(GameManager::urlABN + name, options);
  int shown = -1;
  while (true) {
    request.Poll();
    if (toFile && request.IsAnswered() && request.validator() != version) version = NoteVersion(request.validator());
    if (request.IsDone()) break;
    const int percent = static_cast<int>(request.Progress() * 100.0f);
    if (percent != shown) {
      shown = percent;
      SetPercent("Downloading: " + std::to_string(percent) + "%");
      Report(idLevel, "progress", percent);
    }
    co_await NextFrame();
  }
  std::string why;
  std::vector<std::uint8_t> body;
  const bool downloaded = request.Succeeded();
  if (!downloaded) {
    why = "level " + std::to_string(idLevel) + ": the download of " + name + " failed: " + FaultOf(request);
    // A cut or stalled transfer keeps its bytes for the next try; refused ones do not.
    if (request.Refused() || version.empty()) ForgetPartial();
  } else {
    // Checked whole first: a body that is not the published bundle, or not a playable one,
    // is never saved.
    body = toFile ? std::vector<std::uint8_t>{} : request.TakeBody();
    if (toFile) Files::ReadAllBytes(part, body);
    if (verified && (body.size() != published->size || Signing::Sha256(body) != published->sha256)) {
      why = "level " + std::to_string(idLevel) + ": the downloaded bundle is not the published one (" +
            std::to_string(body.size()) + " bytes, the catalogue says " + std::to_string(published->size) + ")";
    } else {
      CheckDownloaded(body, level, why);
    }
    if (!why.empty()) ForgetPartial();
  }
  request.Release();
  if (!why.empty()) {
    if (saved && OpenSaved(level, true)) {
      Log::Line("%s; the saved copy plays", why.c_str());
      isDownloading_ = false;
      HandOver(std::move(level));
      co_return;
    }
    Scheduler::Start(this, Fail(why + (downloaded ? " (downloaded, not saved)" : "")));
    co_return;
  }
  // A bundle that cannot be saved still plays; the next play downloads it again. A run with
  // no storage has said so once already: it plays from memory with nothing more said.
  if (toFile) {
    if (!Files::Rename(part, name)) Log::Line("level %d: the bundle could not be saved", idLevel);
    Files::Delete(VersionName(idLevel));
  }
  isDownloading_ = false;
  HandOver(std::move(level));
  SetPercent("Complete!");
  Report(idLevel, "done", 100);
}

bool AssetBundles::CheckDownloaded(const std::vector<std::uint8_t>& body, Level& level, std::string& why) {
  ContentPackage package;
  const std::string name = FileName(idLevel);
  if (!package.OpenBytes(body, name) || !ReadLevel(package, idLevel, level, why, nameLevel, nameSong) ||
      !LevelCheck::CheckForPlay(idLevel, level.chart, level.song, why)) {
    if (why.empty()) why = "level " + std::to_string(idLevel) + ": " + package.error();
    return false;
  }
  package.Close();
  return true;
}

bool AssetBundles::CancelLoad() {
  if (!isDownloading_) return false;
  isDownloading_ = false;
  // The transfer ends with its task; what it wrote stays a partial file, never a bundle, and
  // only while its version is known, so the next try can continue it.
  Scheduler::Stop(this);
  if (!Files::Exists(VersionName(idLevel))) ForgetPartial();
  Report(idLevel, "cancel");
  Log::Line("level %d: the download was cancelled", idLevel);
  return true;
}

std::string AssetBundles::NoteVersion(const std::string& validator) {
  if (validator.empty()) {
    Files::Delete(VersionName(idLevel));
  } else {
    Files::WriteAllBytes(VersionName(idLevel), std::span(reinterpret_cast<const std::uint8_t*>(validator.data()), validator.size()));
  }
  return validator;
}

void AssetBundles::ForgetPartial() {
  Files::Delete(PartName(idLevel));
  Files::Delete(VersionName(idLevel));
}

std::string AssetBundles::SavedText(const std::string& name) {
  std::vector<std::uint8_t> bytes;
  if (!Files::Exists(name) || !Files::ReadAllBytes(name, bytes) || bytes.size() > 1024) return "";
  return std::string(bytes.begin(), bytes.end());
}

bool AssetBundles::OpenSaved(Level& out, bool forPlay) {
  const std::string name = FileName(idLevel);
  ContentPackage package;
  std::string why;
  if (package.Open(Files::PathOf(name)) && ReadLevel(package, idLevel, out, why, nameLevel, nameSong) &&
      (!forPlay || LevelCheck::CheckForPlay(idLevel, out.chart, out.song, why))) {
    return true;
  }
  if (why.empty()) why = "level " + std::to_string(idLevel) + ": " + package.error();
  Log::Line("%s; the saved bundle is deleted and will be downloaded again", why.c_str());
  package.Close();
  Files::Delete(name);
  return false;
}

// The notice comes half a second after the fault, over whatever the panel showed last.
Task AssetBundles::Fail(std::string why) {
  if (isFailureReported) {
    Log::Debug("%s", why.c_str());
  } else {
    Log::Line("%s", why.c_str());
  }
  failure = why;
  Report(idLevel, "fail", -1, why);
  co_await Seconds(0.5f);
  isDownloading_ = false;
  if (LoaderManager::instance) LoaderManager::instance->LoadABFail();
}

void AssetBundles::HandOver(Level level) {
  if (MusicManager::instance) MusicManager::instance->LoadMusic(level.song);
  if (SpawnNodeObj && !SpawnNodeObj->activeSelf()) SpawnNodeObj->SetActive(true);
  if (SpawnNode::instance) SpawnNode::instance->SpawnLevel(idLevel, idMode, std::move(level.chart));
}

void AssetBundles::SetPercent(const std::string& text) {
  if (txtPercent) txtPercent->text = text;
}

// --- reading a bundle

bool AssetBundles::ReadLevel(ContentPackage& package, int id, Level& out, std::string& error,
                             const std::string& chartPrefix, const std::string& songPrefix) {
  const std::string level = "level " + std::to_string(id);
  out = Level{};
  if (!package.LoadText(chartPrefix + std::to_string(id), out.chart)) {
    error = level + ": its bundle has no readable chart: " + package.error();
    return false;
  }
  std::vector<InfoDataNode> entries;
  std::string why;
  if (!SpawnNode::ReadChart(out.chart, 1, entries, why)) {
    error = level + ": the chart cannot be played: " + why;
    return false;
  }
  std::vector<std::uint8_t> bytes;
  if (!package.LoadAudio(songPrefix + std::to_string(id), bytes)) {
    error = level + ": its bundle has no readable song: " + package.error();
    return false;
  }
  out.song = AudioLibrary::LoadFromMemory(songPrefix + std::to_string(id), std::move(bytes));
  if (!out.song) {
    error = level + ": the song of its bundle does not decode";
    return false;
  }
  return true;
}

void AssetBundles::Bind(TypeRegistry& types) {
  types.Register<AssetBundles>("AssetBundles")
      .Field("SpawnNodeObj", &AssetBundles::SpawnNodeObj)
      .Field("txtPercent", &AssetBundles::txtPercent)
      .Field("Level_1", &AssetBundles::Level_1)
      .Field("Song_1", &AssetBundles::Song_1)
      .Field("nameFileAB", &AssetBundles::nameFileAB)
      .Field("nameSong", &AssetBundles::nameSong)
      .Field("nameLevel", &AssetBundles::nameLevel);
}

}  // namespace tiles
