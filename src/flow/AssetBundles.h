// AssetBundles: the chart and song of the level to play, and the menu song at start-up.
//
// Level 1 is built in (the layout's Level_1 chart and Song_1 clip). A level of the player's
// own is their saved bundle "minelevel_N" (PlayerLevels), never downloaded. Every other level is a
// bundle "datalevel_N" (a zip holding "level_N", the chart, and "song_N", the song): opened
// from the private data dir when saved there, else downloaded from GameManager::urlABN behind
// the download panel, checked, saved atomically and opened. The download streams into a
// partial file ("datalevel_N.part", never opened as a bundle), continued on the next try when
// it was cut; the panel's close button cancels it. A saved bundle is fetched again only when
// it is no longer good or no longer the published one (it then still plays when the fetch
// fails).
//
// The check: the bundle has the size and SHA-256 the published catalogue gives it (when it
// gives them), opens, both assets are there, the song decodes and the level passes the level
// check (LevelCheck: a chart the play can deal, a sane song time and speed). A downloaded body
// that fails it is never saved; a saved file that fails it is deleted with a log line and
// downloaded again once. A level that still cannot be had (a
// server fault, a bad copy, an unplayable built-in level) shows the failure notice, whose
// button takes the player home; one log line names the level and the cause.
//
// Contents: fields | start-up | level load | reading a bundle
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/anim/Scheduler.h"
#include "platform/io/HttpClient.h"
#include "platform/scene/Component.h"

namespace tiles {

class AudioClip;
class ContentPackage;
class GameObject;
class Text;
struct TextAsset;
class TypeRegistry;

class AssetBundles : public ComponentOf<AssetBundles> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  // --- fields
  static inline AssetBundles* instance = nullptr;
  GameObject* SpawnNodeObj = nullptr;  // the play field's object, switched on before a hand-over
  Text* txtPercent = nullptr;          // the download panel's percentage
  const TextAsset* Level_1 = nullptr;  // level 1's built-in chart
  AudioClip* Song_1 = nullptr;         // level 1's built-in song, also the fallback menu song
  std::string nameFileAB = "datalevel_";
  std::string nameSong = "song_";
  std::string nameLevel = "level_";
  int idLevel = 0;  // the level of the current load
  int idMode = 0;   // its mode
  static inline bool isLoadDone = false;  // the menu song has been given to the music player
  std::string failure;  // why the last level load failed; "" while it has not
  // The run says a failed load itself (a --play run ends with it as its start-up error): the
  // cause then goes to the log as a debug line, so the terminal has it once.
  bool isFailureReported = false;

  AssetBundles() = default;
  AssetBundles(const AssetBundles&) = default;
  ~AssetBundles() override;
  void Created() override;

  // --- start-up
  // Gives the menu song to the music player: the saved bundle's song of the selected level,
  // else Song_1. Done within the call.
  void LoadAB();

  // --- level load
  // Loads a level for play (the loading overlay covers the screen); the play field reports
  // back to the loading overlay when the level is laid out.
  void DownLoadLevel(int idLevel, int idMode);

  // --- reading a bundle
  struct Level {
    std::string chart;
    AudioClip* song = nullptr;
  };
  // Reads level `id` from an open bundle and checks it (a playable chart, a song that
  // decodes). False with a one-line `error` naming the level and the fault.
  static bool ReadLevel(ContentPackage& package, int id, Level& out, std::string& error,
                        const std::string& chartPrefix = "level_", const std::string& songPrefix = "song_");
  // The saved bundle's file name of a level ("datalevel_12").
  std::string FileName(int id) const { return nameFileAB + std::to_string(id); }
  // An interrupted download's bytes, and the version (validator) of the bundle they are of.
  std::string PartName(int id) const { return FileName(id) + ".part"; }
  std::string VersionName(int id) const { return FileName(id) + ".part-version"; }

  // The download panel's way home: ends the running download (or the wait for its notice)
  // and saves nothing; false when no download is running.
  bool CancelLoad();
  // The transfer's limits (the tests shorten them).
  HttpClient::Limits limits;

 private:
  Task ieLoadAB();
  // The selected level's saved song, else Song_1.
  AudioClip* SavedSong();
  Task DownloadLevelBundle();
  void LoadMine();
  // The player's own level's bundle, read and checked; false with `why`.
  bool ReadMine(Level& out, bool forPlay, std::string& why);
  // The saved bundle of the current level, checked (for a play, with the level check too,
  // which needs the play field built); a bad one is deleted (logged).
  bool OpenSaved(Level& out, bool forPlay);
  // Logs the fault, then shows the failure notice half a second later.
  Task Fail(std::string why);
  void HandOver(Level level);
  // The whole downloaded body, checked as a saved one is; `why` names the fault.
  bool CheckDownloaded(const std::vector<std::uint8_t>& body, Level& level, std::string& why);
  // Keeps the version the partial file's bytes are of (none: forgotten); returns it.
  std::string NoteVersion(const std::string& validator);
  void ForgetPartial();
  static std::string SavedText(const std::string& name);
  bool isDownloading_ = false;  // from the panel's rise to the hand-over or the notice
  void SetPercent(const std::string& text);
};

}  // namespace tiles
