// SimulatedAdNetwork (engine internals): an ad network on a worker thread of its own.
//
// A load answers after a seeded random latency and fails at a seeded rate (drawn on the main
// thread when it is asked, so a seed gives the same outcomes in the same order). Every answer
// and event is raised on the worker thread (where the build has no threads, as on a web page,
// the answers wait in the same list and Update raises those that are due). A full-screen ad is drawn by the game (AdOverlay)
// until the player closes it; a rewarded format earns only when watched to the end. The banner
// is drawn while shown and loaded. When the worker cannot run, or an ad cannot be drawn, the
// ask fails (load failed, show failed) instead of waiting.
//
// On frame time (a fixed-step run) the latencies count the frames' own time (Time::frameStep,
// which runs under a full-screen ad and stands still in the background), and each Update
// hands the worker what has fallen due and waits until it has raised it: the answers still
// come on the worker thread, at the same frame in every run of a seed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "platform/ads/AdNetwork.h"
#include "platform/ads/AdOverlay.h"
#include "platform/core/Threads.h"

namespace tiles {

class SimulatedAdNetwork : public AdNetwork {
 public:
  struct Settings {
    int minLatencyMs = 40;  // a load answers between these two
    int maxLatencyMs = 400;
    double failRate = 0.1;  // the share of loads that fail
    uint64_t seed = 1;
    AdOverlay::Timing interstitial{3, 0};
    AdOverlay::Timing rewarded{3, 8};
    AdOverlay::Timing appOpen{2, 0};
    bool startWorker = true;  // false: behave as a network whose thread failed to start
    bool onMainThread = !Threads::Available();  // answers raised by Update, no worker thread
    bool onFrameTime = false;  // latencies in frame time, answered within the frame (above)
  };

  explicit SimulatedAdNetwork(const Settings& settings);
  ~SimulatedAdNetwork() override;

  const char* name() const override { return "simulated"; }
  void Initialize(std::function<void()> done) override;
  void Load(const std::shared_ptr<AdSlot>& slot) override;
  void Show(const std::shared_ptr<AdSlot>& slot) override;
  void SetBannerVisible(const std::shared_ptr<AdSlot>& slot, bool visible) override;
  void Update() override;
  bool IsShowingFullScreen() const override { return overlay_.IsOpen(); }
  bool CloseTarget(Vec2& pixel) const override { return overlay_.CloseTarget(pixel); }
  void OpenInspector(std::function<void(const AdError*)> closed) override;

  // The player's close of the full-screen ad (its close button), for tests.
  void CloseFullScreen() { overlay_.RequestClose(); }
  AdOverlay& overlay() { return overlay_; }

 private:
  using Clock = std::chrono::steady_clock;
  struct Job {
    Clock::time_point due;
    double dueMs;  // on frame time
    uint64_t order;
    std::shared_ptr<AdSlot> slot;  // the ad it answers; detached at shutdown
    std::function<void()> run;
  };

  // Runs `run` on the worker `delayMs` from now; at once on the caller's thread when the
  // worker is not running (so nothing waits for a thread that is not there).
  void Post(int delayMs, std::shared_ptr<AdSlot> slot, std::function<void()> run);
  void WorkerLoop();
  // The job due first (earliest, then first posted); jobs_ must not be empty. Under mutex_.
  std::vector<Job>::iterator Earliest();
  // Due by now (on the wall clock, or on frame time). Under mutex_.
  bool IsDue(const Job& job, Clock::time_point now) const;
  // Update's share where there is no worker: raises the answers that are due.
  void RunDue();
  // Update's share on frame time with a worker: it raises what is due, and this waits for it.
  void WaitForDueJobs();
  // The banner's and the full-screen ad's share of Update.
  void UpdateShown();
  bool IsRunning() const { return workerRunning_ || onMainThread_; }
  const AdOverlay::Timing& TimingOf(AdFormat format) const;

  Settings settings_;
  std::mt19937_64 random_;
  AdOverlay overlay_;
  std::shared_ptr<AdSlot> showing_;  // the full-screen ad on screen
  std::shared_ptr<AdSlot> banner_;   // the banner view shown, when it is
  bool bannerWanted_ = false;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;  // on frame time: the worker has raised what was due
  std::vector<Job> jobs_;  // guarded by mutex_
  double frameMs_ = 0;     // on frame time: the frames' time so far; guarded by mutex_
  bool raising_ = false;   // the worker is running a job; guarded by mutex_
  uint64_t nextOrder_ = 0;
  bool stopping_ = false;
  bool workerRunning_ = false;
  bool onMainThread_ = false;
  std::thread worker_;
};

}  // namespace tiles
