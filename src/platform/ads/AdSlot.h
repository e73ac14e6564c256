// AdSlot (engine internals): the state one ad shares between its handle, which lives on the
// main thread, and the network, which raises the ad's events on its own thread.
//
// The handle's events are read only under the slot's lock, and Detach (the handle's
// Destroy) takes the same lock, so once Detach returns no event of the ad runs or will run.
// An event handler must therefore not destroy its own ad (it would wait for itself); it
// records what happened or hands a step to the main-thread executor.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ads/AdTypes.h"

namespace tiles {

// Every event an ad may raise; each format raises the ones its header lists.
struct AdEvents {
  std::function<void()> OnAdLoaded;
  std::function<void(const AdError&)> OnAdFailedToLoad;
  std::function<void()> OnAdPresented;      // its full-screen content is up
  std::function<void()> OnAdClosed;         // ... and has been closed (dismissed)
  std::function<void(const AdError&)> OnAdFailedToShow;
  std::function<void(const AdReward&)> OnUserEarnedReward;
  std::function<void()> OnAdImpressionRecorded;
  std::function<void(const AdValue&)> OnAdPaid;
};

class AdSlot {
 public:
  AdSlot(AdFormat format, std::string unitId) : format_(format), unitId_(std::move(unitId)) {}

  AdFormat format() const { return format_; }
  const std::string& unitId() const { return unitId_; }
  // Set by the network's load outcome; read by IsLoaded on the main thread.
  std::atomic<bool> loaded{false};

  // The handle: its events, and for a static load the completion that hands it over.
  void Attach(AdEvents* events) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_ = events;
  }
  void SetCompletion(std::function<void(const AdError*)> completion) {
    std::lock_guard<std::mutex> lock(mutex_);
    completion_ = std::move(completion);
  }
  // The earned-reward callback of one show (the rewarded interstitial's).
  void SetEarnedCallback(std::function<void(const AdReward&)> earned) {
    std::lock_guard<std::mutex> lock(mutex_);
    earned_ = std::move(earned);
  }
  // No event of this ad runs after this returns.
  void Detach();
  bool IsDetached();

  // The network's side, on any thread.
  void FinishLoad(const AdError* error);
  void RaisePresented();
  void RaiseClosed();
  void RaiseShowFailed(const AdError& error);
  void RaiseEarned(const AdReward& reward);
  void RaiseImpression();
  void RaisePaid(const AdValue& value);

 private:
  template <class F>
  void Raise(F&& f) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (events_) f(*events_);
  }

  const AdFormat format_;
  const std::string unitId_;
  std::mutex mutex_;
  AdEvents* events_ = nullptr;
  bool detached_ = false;
  std::function<void(const AdError*)> completion_;
  std::function<void(const AdReward&)> earned_;
};

}  // namespace tiles
