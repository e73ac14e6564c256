// LevelImport: a recording the player names (--import FILE) or drops on the window becomes a
// level of their own, behind the listening panel.
//
// Requests wait until the menu shows with nothing over it; then one at a time: the panel
// rises ("Listening: 42%", the file's name, a bar and a Cancel button; Escape cancels too), the
// recording is analysed on a worker thread (on a web page, where there are none, in slices
// between frames), and its level is saved among the player's levels (PlayerLevels), its row
// added to the list and the Mine tab shown. Nothing is written before the analysis has ended,
// and the level is saved atomically, so a cancel or a window closed mid-analysis leaves
// nothing behind. A refused recording (not audio, silent, too short or long, no rhythm), or a
// level that cannot be saved, turns the panel into the notice: the refusal line and OK.
// Every step writes an `import` event {op: start, progress, done, cancel, refused; file,
// percent, level, reason} and its log line.
//
// Contents: fields | requests | the panel's button | the work
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Component.h"

namespace tiles {

class GameObject;
class Image;
class Text;
class TypeRegistry;

class LevelImport : public ComponentOf<LevelImport> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  // --- fields
  static inline LevelImport* instance = nullptr;
  GameObject* Panel = nullptr;   // the listening panel, which is also the refusal's notice
  Text* txtTitle = nullptr;      // "Listening: 42%", or what went wrong
  Text* txtLine = nullptr;       // the file's name, or the refusal line
  Image* imgProgress = nullptr;  // the bar's fill
  GameObject* Bar = nullptr;     // the bar, hidden on the notice
  Text* txtButton = nullptr;     // "Cancel" while listening, "OK" on the notice

  LevelImport() = default;
  LevelImport(const LevelImport&) = default;
  // A run that ends mid-analysis stops the worker and waits for it; nothing is saved.
  ~LevelImport() override;
  void Created() override;
  void Update(float dt) override;

  // --- requests
  // Queues a recording to import (the command line's, before the screens load, or a drop).
  static void Request(const std::string& path);
  // Forgets queued requests (a fresh world).
  static void ForgetRequests();
  bool IsListening() const { return job_ != nullptr; }

  // --- the panel's button: Cancel while listening (nothing is saved), OK on the notice.
  void Button_Close_Click();

  struct Job;  // one analysis, shared with its worker

 private:
  bool IsMenuFree() const;
  void Begin(const std::string& path);
  void Poll();
  void Finish();
  void Save(Job& job);
  void ShowNotice(const std::string& title, const std::string& line);
  void Close();
  std::shared_ptr<Job> job_;  // with its worker thread
  int shownPercent_ = -1;
};

}  // namespace tiles
