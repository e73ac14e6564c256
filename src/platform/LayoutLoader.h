// LayoutLoader: builds a screen set from data/layout/<Name>/*.json (format: docs/layout.md).
//
// The files of a set load in name order; a file may place its objects under a path made by
// an earlier file. Objects are built first, then every component's fields and the buttons'
// bindings are resolved (so references may point forward), then Created() runs on every
// component of the set in tree order, so components see their fields when created.
//
// The new set is built off to the side and only replaces the current children of the root
// when it loaded without a fault; any malformed file, unknown type or field, or broken
// reference fails the whole load with an error naming the file and the object path/field.
// Loaded during a frame, the old set is hidden at once and freed at the frame's end.
#pragma once

#include <string>

namespace tiles {

class GameObject;
struct TextAsset;

class LayoutLoader {
 public:
  // Where layout/ and the text assets live (default: the build's data dir).
  static void SetDataDirectory(const std::string& dir);

  // Replaces the children of `root` with the screen set `name`. On failure the current set
  // stays and `error` says what and where ("layout/Demo/10_menu.json: Menu/Play: ...").
  static bool LoadScreenSet(const std::string& name, GameObject& root, std::string& error);
  // The game's way (the boot set hands over to "GamePlay"): the set replaces the one on the
  // root of the last load at the start of the next frame, when nothing of the old set is
  // running, so the old set is freed before the new one's components are created. A failure
  // is logged and kept in lastError().
  static void RequestScreenSet(const std::string& name);
  // Starts building the screen set `name` off to the side, a few milliseconds of each frame
  // (the boot screen's wait builds the game's set): its RequestScreenSet then hands over
  // what is built, finishing any of it left, so the hand-over frame is short.
  static void PreloadScreenSet(const std::string& name);
  // Forgets a preload (a new world starts).
  static void DropPreload();
  // The input stage runs a requested load first, or else a stage of the preload. False when
  // a requested load failed.
  static bool RunPendingLoad();
  static const std::string& currentSet();
  static const std::string& lastError();

  // Sprites and clips come from SpriteCache and AudioLibrary; a missing one fails the load
  // naming the field.
  // A text resource: the file <data dir>/<name>, read once and kept for the run.
  static const TextAsset* TextNamed(const std::string& name);
};

}  // namespace tiles
