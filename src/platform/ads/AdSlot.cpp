/*
 * Passes a network's outcomes to the ad's handle while holding the slot's lock, so Detach waits
 * for a handler that is running. A static load is answered through its one-time completion, other
 * loads through the events. After Detach these calls may still update loaded but run no callback.
 */
#include "platform/ads/AdSlot.h"

namespace tiles {

void AdSlot::Detach() {
  std::function<void(const AdError*)> completion;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    events_ = nullptr;
    detached_ = true;
    completion.swap(completion_);  // may hold the handle itself: freed outside the lock
    earned_ = nullptr;
  }
}

bool AdSlot::IsDetached() {
  std::lock_guard<std::mutex> lock(mutex_);
  return detached_;
}

void AdSlot::FinishLoad(const AdError* error) {
  loaded = error == nullptr;
  // Declared before the lock so that it is destroyed after the lock is released: it may hold the
  // handle, and Detach takes this same lock.
  std::function<void(const AdError*)> completion;
  std::lock_guard<std::mutex> lock(mutex_);
  if (detached_) return;
  if (completion_) {
    // A static load: the completion hands the ad over once, then the slot lets go of it.
    completion.swap(completion_);
    completion(error);
    return;
  }
  if (!events_) return;
  if (error) {
    if (events_->OnAdFailedToLoad) events_->OnAdFailedToLoad(*error);
  } else if (events_->OnAdLoaded) {
    events_->OnAdLoaded();
  }
}

void AdSlot::RaisePresented() {
  Raise([](AdEvents& e) { if (e.OnAdPresented) e.OnAdPresented(); });
}

void AdSlot::RaiseClosed() {
  loaded = false;  // a full-screen ad shows once
  Raise([](AdEvents& e) { if (e.OnAdClosed) e.OnAdClosed(); });
}

void AdSlot::RaiseShowFailed(const AdError& error) {
  loaded = false;
  Raise([&error](AdEvents& e) { if (e.OnAdFailedToShow) e.OnAdFailedToShow(error); });
}

void AdSlot::RaiseEarned(const AdReward& reward) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (detached_) return;
  // The callback of one show takes precedence over the event, so a reward is reported to one of
  // them and not both.
  if (earned_) {
    earned_(reward);
  } else if (events_ && events_->OnUserEarnedReward) {
    events_->OnUserEarnedReward(reward);
  }
}

void AdSlot::RaiseImpression() {
  Raise([](AdEvents& e) { if (e.OnAdImpressionRecorded) e.OnAdImpressionRecorded(); });
}

void AdSlot::RaisePaid(const AdValue& value) {
  Raise([&value](AdEvents& e) { if (e.OnAdPaid) e.OnAdPaid(value); });
}

}  // namespace tiles
