/*
 * Turns queued recordings into playable levels one at a time, driven by a per-frame update on the
 * main thread. Paths collect in a list that outlives the component; when no job runs, the menu is
 * free and the panel is closed, the oldest path becomes a job. Polling then either watches the
 * worker or steps the analysis itself, and the end of the job leads to a saved level, a notice or,
 * after a cancel, nothing. A non-null job is the sign that an analysis is under way, so it is
 * given up before the result is handled.
 */
#include "flow/LevelImport.h"

#include <atomic>
#include <filesystem>
#include <thread>

#include "audio/SfxManager.h"
#include "content/PlayerLevels.h"
#include "content/RecordingImport.h"
#include "flow/LoaderManager.h"
#include "menus/LevelManager.h"
#include "platform/EngineReset.h"
#include "platform/core/EventLog.h"
#include "platform/core/Log.h"
#include "platform/core/Threads.h"
#include "platform/input/Input.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Image.h"
#include "platform/scene/Text.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {

// One analysis. The worker runs the import to its end, then sets `done`; the main thread
// touches the import only before the worker starts and after it has seen `done`. Without a
// worker the main thread steps the import a slice a frame.
struct LevelImport::Job {
  explicit Job(const std::string& file) : path(file), import(file, RecordingImport::Options{}) {}
  std::string path;
  RecordingImport import;
  std::atomic<float> progress{0};
  std::atomic<bool> cancel{false};
  std::atomic<bool> done{false};
  bool cancelled = false;  // the player cancelled (main thread only)
  std::thread worker;

  void Run() {
    import.Run([this](double p) { progress = static_cast<float>(p); }, &cancel);
    // The release store pairs with the acquire load in Poll: once the main thread sees true,
    // everything the import wrote is visible to it.
    done.store(true, std::memory_order_release);
  }
  void Slice() {
    // Step returns false when nothing is left to do, which ends the job just as the worker's last
    // store does.
    if (!import.Step()) done = true;
    progress = static_cast<float>(import.progress());
  }
  PlayerLevels::Made Made() const {
    const RecordingImport::Result& r = import.result();
    return {r.title, r.singer, r.timesong, r.chart, r.song};
  }
};

namespace {

std::vector<std::string> gRequests;

// The comma expression registers the reset during static initialisation and yields true; the
// constant exists only for that side effect.
const bool gResetRegistered = (AddWorldReset(&LevelImport::ForgetRequests), true);

std::string FileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Takes the fields by value, so the operation's name can be added without touching the caller's
// object.
void Report(const char* op, nlohmann::json fields) {
  if (!EventLog::IsOpen()) return;
  fields["op"] = op;
  EventLog::Write("import", fields);
}

}  // namespace

LevelImport::~LevelImport() {
  // The flag goes up before the join, or closing would wait for the whole analysis. The join
  // itself is required: destroying a joinable std::thread terminates the program.
  if (job_) job_->cancel = true;
  if (job_ && job_->worker.joinable()) job_->worker.join();
  if (instance == this) instance = nullptr;
}

void LevelImport::Created() {
  if (!instance) instance = this;
}

// --- requests

void LevelImport::Request(const std::string& path) {
  if (path.empty()) return;
  Log::Line("import: %s is queued; it is listened to when the menu shows", path.c_str());
  gRequests.push_back(path);
}

void LevelImport::ForgetRequests() { gRequests.clear(); }

void LevelImport::Update(float) {
  // Drops are taken before the running job is looked at, so a file dropped during an analysis is
  // queued too.
  for (const std::string& path : Input::droppedFiles()) Request(path);
  if (job_) {
    Poll();
    return;
  }
  // An open panel without a job is a notice still waiting for its OK; the next request is held
  // until it closes.
  if (gRequests.empty() || !IsMenuFree() || (Panel && Panel->activeSelf())) return;
  // A copy, because the erase below destroys the queued string.
  const std::string path = gRequests.front();
  gRequests.erase(gRequests.begin());
  Begin(path);
}

// The menu shows, with no loading overlay over it (an import never starts over a play).
bool LevelImport::IsMenuFree() const {
  const LoaderManager* loader = LoaderManager::instance;
  return loader && loader->IsStartupDone() && loader->GAMEMENU && loader->GAMEMENU->activeInHierarchy() &&
         !loader->gameObject()->activeSelf();
}

// --- the panel's button

void LevelImport::Button_Close_Click() {
  if (SfxManager::instance) SfxManager::instance->SFX_Click();
  // On a notice the job is already gone, so the button only closes the panel. A second press
  // during a cancel reports nothing again.
  if (job_ && !job_->cancelled) {
    // The worker stops at its next look at the flag; what it made is dropped when it ends.
    job_->cancelled = true;
    job_->cancel = true;
    Log::Line("import: %s is cancelled; nothing is saved", job_->path.c_str());
    Report("cancel", {{"file", job_->path}});
  }
  Close();
}

// --- the work

void LevelImport::Begin(const std::string& path) {
  job_ = std::make_shared<Job>(path);
  // No real percentage equals -1, so the first Poll writes the title and an event even at 0%.
  shownPercent_ = -1;
  Log::Line("import: listening to %s", path.c_str());
  Report("start", {{"file", path}});
  if (txtLine) txtLine->text = FileNameOf(path);
  if (txtButton) txtButton->text = "Cancel";
  if (Bar) Bar->SetActive(true);
  if (Panel) Panel->SetActive(true);
  LoaderManager::NoteScreen("import");
  // The worker holds a bare pointer; the job stays alive because Finish and the destructor both
  // join before letting it go.
  if constexpr (Threads::Available()) job_->worker = std::thread([job = job_.get()] { job->Run(); });
  Poll();
}

void LevelImport::Poll() {
  if (!Threads::Available() && !job_->cancelled) job_->Slice();  // a page without threads: a slice a frame
  // Without threads a cancelled job is no longer stepped and would never set its done flag, so the
  // cancel alone ends it.
  if (job_->done.load(std::memory_order_acquire) || (!Threads::Available() && job_->cancelled)) {
    Finish();
    return;
  }
  // The panel is already closed while the worker winds down; progress must not be shown or
  // reported any more.
  if (job_->cancelled) return;
  // Truncated, not rounded: 0.427 gives 42. Frames that stay within the same percent write neither
  // text nor event.
  const int percent = static_cast<int>(job_->progress.load() * 100.0f);
  if (percent == shownPercent_) return;
  shownPercent_ = percent;
  if (txtTitle) txtTitle->text = "Listening: " + std::to_string(percent) + "%";
  if (imgProgress) imgProgress->fillAmount = static_cast<float>(percent) / 100.0f;
  Report("progress", {{"file", job_->path}, {"percent", percent}});
}

void LevelImport::Finish() {
  if (job_->worker.joinable()) job_->worker.join();
  // The move empties the member, so the next Update may begin another request, while the local
  // keeps the result alive until this method returns.
  const std::shared_ptr<Job> job = std::move(job_);
  // A cancel wins even if the analysis completed before the worker saw the flag.
  if (job->cancelled) return;
  if (job->import.IsRefused()) {
    const std::string& refusal = job->import.refusal();
    Log::Line("import: %s", refusal.c_str());
    Report("refused", {{"file", job->path}, {"reason", refusal}});
    ShowNotice("This recording cannot become a level", refusal);
    return;
  }
  Save(*job);
}

void LevelImport::Save(Job& job) {
  std::string error;
  const InfoDataLevel* level = PlayerLevels::Add(job.Made(), error);
  if (!level) {
    Log::Line("import: %s: the level could not be saved: %s", job.path.c_str(), error.c_str());
    Report("refused", {{"file", job.path}, {"reason", error}});
    ShowNotice("The level could not be saved", FileNameOf(job.path) + ": " + error);
    return;
  }
  Log::Line("import: %s is level %d, \"%s\"", job.path.c_str(), level->idLevel, level->nameLevel.c_str());
  Report("done", {{"file", job.path}, {"level", level->idLevel}});
  // The level is already stored here; without a list on screen only its row and the tab change are
  // skipped.
  if (LevelManager* list = LevelManager::instance) {
    list->AddMine(*level);
    list->ShowTab(4);
  }
  Close();
}

void LevelImport::ShowNotice(const std::string& title, const std::string& line) {
  if (txtTitle) txtTitle->text = title;
  if (txtLine) txtLine->text = line;
  if (txtButton) txtButton->text = "OK";
  if (Bar) Bar->SetActive(false);
  if (Panel) Panel->SetActive(true);
  LoaderManager::NoteScreen("import_refused");
}

void LevelImport::Close() {
  if (Panel) Panel->SetActive(false);
  // The title and bar go back to zero so that no old percentage or notice remains for the next
  // opening.
  if (txtTitle) txtTitle->text = "Listening: 0%";
  if (imgProgress) imgProgress->fillAmount = 0;
}

void LevelImport::Bind(TypeRegistry& types) {
  types.Register<LevelImport>("LevelImport")
      .Field("Panel", &LevelImport::Panel)
      .Field("txtTitle", &LevelImport::txtTitle)
      .Field("txtLine", &LevelImport::txtLine)
      .Field("imgProgress", &LevelImport::imgProgress)
      .Field("Bar", &LevelImport::Bar)
      .Field("txtButton", &LevelImport::txtButton)
      .Op("Button_Close_Click", &LevelImport::Button_Close_Click);
}

}  // namespace tiles
