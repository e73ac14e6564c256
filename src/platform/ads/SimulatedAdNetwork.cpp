#include "platform/ads/SimulatedAdNetwork.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace tiles {

SimulatedAdNetwork::SimulatedAdNetwork(const Settings& settings) : settings_(settings), random_(settings.seed) {
  if (!settings_.startWorker) {
    Log::Line("ads: the simulated network's thread is not running; every ask fails");
    return;
  }
  if (settings_.onMainThread) {
    onMainThread_ = true;
    return;
  }
  try {
    worker_ = std::thread([this] { WorkerLoop(); });
    workerRunning_ = true;
  } catch (const std::system_error& e) {
    Log::Line("ads: the simulated network's thread could not start (%s); every ask fails", e.what());
  }
}

SimulatedAdNetwork::~SimulatedAdNetwork() {
  std::vector<Job> left;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    left.swap(jobs_);
  }
  wake_.notify_all();
  idle_.notify_all();
  if (worker_.joinable()) worker_.join();
  // An unanswered static load's slot holds its ad: let both go.
  for (Job& job : left) {
    if (job.slot) job.slot->Detach();
  }
}

void SimulatedAdNetwork::Post(int delayMs, std::shared_ptr<AdSlot> slot, std::function<void()> run) {
  if (!IsRunning()) {
    run();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    if (jobs_.capacity() == 0) jobs_.reserve(32);
    jobs_.push_back({Clock::now() + std::chrono::milliseconds(delayMs), frameMs_ + delayMs, nextOrder_++, std::move(slot),
                     std::move(run)});
  }
  wake_.notify_one();
}

// Runs each job when it is due, earliest first, outside the lock (a job may post another).
void SimulatedAdNetwork::WorkerLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    if (jobs_.empty()) {
      wake_.wait(lock);
      continue;
    }
    auto next = Earliest();
    if (!IsDue(*next, Clock::now())) {
      if (settings_.onFrameTime) {
        wake_.wait(lock);  // until Update moves the frames' time on
        continue;
      }
      // A copy: a job posted during the wait may move the list, and the element with it.
      const Clock::time_point due = next->due;
      wake_.wait_until(lock, due);
      continue;
    }
    Job job = std::move(*next);
    jobs_.erase(next);
    raising_ = true;
    lock.unlock();
    job.run();
    job = {};  // the slot and the captures go before the lock is taken again
    lock.lock();
    raising_ = false;
    idle_.notify_all();
  }
}

std::vector<SimulatedAdNetwork::Job>::iterator SimulatedAdNetwork::Earliest() {
  const bool onFrameTime = settings_.onFrameTime;
  return std::min_element(jobs_.begin(), jobs_.end(), [onFrameTime](const Job& a, const Job& b) {
    if (onFrameTime) return a.dueMs != b.dueMs ? a.dueMs < b.dueMs : a.order < b.order;
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
}

bool SimulatedAdNetwork::IsDue(const Job& job, Clock::time_point now) const {
  return settings_.onFrameTime ? job.dueMs <= frameMs_ : job.due <= now;
}

void SimulatedAdNetwork::WaitForDueJobs() {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.notify_one();
  // A job may post another that is due at once: it is raised in this frame too.
  idle_.wait(lock, [this] { return stopping_ || (!raising_ && (jobs_.empty() || !IsDue(*Earliest(), Clock::now()))); });
}

// The worker's loop without its waits: every job due by now, in the same order, on this thread.
void SimulatedAdNetwork::RunDue() {
  const Clock::time_point now = Clock::now();
  for (;;) {
    Job job;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (jobs_.empty()) return;
      auto next = Earliest();
      if (!IsDue(*next, now)) return;
      job = std::move(*next);
      jobs_.erase(next);
    }
    job.run();
  }
}

void SimulatedAdNetwork::Initialize(std::function<void()> done) {
  // The upper bound is raised to the lower when the settings cross: 40 and 10 give 40 to 40, a
  // valid range.
  std::uniform_int_distribution<int> latency(settings_.minLatencyMs, std::max(settings_.minLatencyMs, settings_.maxLatencyMs));
  Post(latency(random_), nullptr, std::move(done));
}

void SimulatedAdNetwork::Load(const std::shared_ptr<AdSlot>& slot) {
  std::uniform_int_distribution<int> latency(settings_.minLatencyMs, std::max(settings_.minLatencyMs, settings_.maxLatencyMs));
  std::bernoulli_distribution fails(std::clamp(settings_.failRate, 0.0, 1.0));
  const int delay = latency(random_);
  const bool failed = !IsRunning() || fails(random_);
  AdSlot* raw = slot.get();
  Post(delay, slot, [raw, failed, running = IsRunning()] {
    if (failed) {
      const AdError error{running ? "no fill" : "the ad network's thread is not running"};
      raw->FinishLoad(&error);
    } else {
      raw->FinishLoad(nullptr);
    }
  });
}

const AdOverlay::Timing& SimulatedAdNetwork::TimingOf(AdFormat format) const {
  if (format == AdFormat::Rewarded || format == AdFormat::RewardedInterstitial) return settings_.rewarded;
  if (format == AdFormat::AppOpen) return settings_.appOpen;
  return settings_.interstitial;
}

void SimulatedAdNetwork::Show(const std::shared_ptr<AdSlot>& slot) {
  AdSlot* raw = slot.get();
  if (!IsRunning() || showing_ || !overlay_.Open(slot->format(), TimingOf(slot->format()))) {
    const std::string why = showing_ ? "another ad is on screen" : "the ad could not be drawn";
    Post(0, slot, [raw, why] { raw->RaiseShowFailed(AdError{why}); });
    return;
  }
  showing_ = slot;
  Post(0, slot, [raw] {
    raw->RaisePresented();
    raw->RaiseImpression();
    raw->RaisePaid(AdValue{1500, "USD"});
  });
}

void SimulatedAdNetwork::SetBannerVisible(const std::shared_ptr<AdSlot>& slot, bool visible) {
  banner_ = slot;
  bannerWanted_ = visible;
}

void SimulatedAdNetwork::Update() {
  UpdateShown();
  if (settings_.onFrameTime) {
    std::lock_guard<std::mutex> lock(mutex_);
    frameMs_ += Time::frameStep() * 1000.0;
  }
  if (onMainThread_) {
    RunDue();
  } else if (settings_.onFrameTime && workerRunning_) {
    WaitForDueJobs();
  }
}

void SimulatedAdNetwork::UpdateShown() {
  // The banner is drawn while it is shown, loaded and still held by its view.
  if (banner_ && banner_->IsDetached()) banner_ = nullptr;
  const bool bannerOn = banner_ && bannerWanted_ && banner_->loaded;
  if (bannerOn != overlay_.IsBannerVisible()) overlay_.SetBannerVisible(bannerOn);

  if (!showing_) return;
  // The ad runs on while the game stands still under it.
  const AdOverlay::Frame frame = overlay_.Update(Time::frameStep());
  AdSlot* raw = showing_.get();
  if (frame.earned) Post(0, showing_, [raw] { raw->RaiseEarned(AdReward{"reward", 10}); });
  if (frame.closed) {
    Post(0, showing_, [raw] { raw->RaiseClosed(); });
    showing_ = nullptr;
  }
}

void SimulatedAdNetwork::OpenInspector(std::function<void(const AdError*)> closed) {
  Post(settings_.minLatencyMs, nullptr, [closed = std::move(closed), running = IsRunning()] {
    if (running) {
      closed(nullptr);
    } else {
      const AdError error{"the ad network's thread is not running"};
      closed(&error);
    }
  });
}

}  // namespace tiles
