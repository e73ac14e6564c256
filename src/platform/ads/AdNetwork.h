// AdNetwork (engine internals): the ad network behind the SDK layer; AdSdk holds one.
//
//   simulated     loads finish on a worker thread of the network after a seeded random
//                 latency and fail at a seeded rate; full-screen ads and the banner are drawn
//                 by the game (AdOverlay); events arrive on the worker thread
//   none          every load fails ("no ad network"), on the main thread
//   bypass        every load succeeds at once and nothing is ever drawn (the developer switch)
//   script:FILE   a file decides every outcome, frame by frame (ScriptedAdNetwork.h)
//
// Load, Show, SetBannerVisible and Update are called on the main thread; the network answers
// through the slot (AdSlot's Finish/Raise calls), on whichever thread it runs. A handle that
// lets go of its ad detaches the slot (on any thread: a failed static load's ad goes on the
// SDK's thread); the network sees that on the slot and forgets it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ads/AdSlot.h"
#include "platform/core/Math.h"

namespace tiles {

class AdNetwork {
 public:
  virtual ~AdNetwork() = default;

  virtual const char* name() const = 0;
  // Calls `done` once the network is ready (any thread).
  virtual void Initialize(std::function<void()> done) = 0;
  // One load attempt of the slot's ad; answered by slot->FinishLoad.
  virtual void Load(const std::shared_ptr<AdSlot>& slot) = 0;
  // Shows a full-screen ad; answered by presented, earned, closed or show-failed events.
  virtual void Show(const std::shared_ptr<AdSlot>& slot) = 0;
  // The banner is on screen (when loaded) between true and false.
  virtual void SetBannerVisible(const std::shared_ptr<AdSlot>& /*slot*/, bool /*visible*/) {}
  // Main thread, once a frame.
  virtual void Update() {}
  // True while a full-screen ad of this network is on screen.
  virtual bool IsShowingFullScreen() const { return false; }
  // Where a player who watches to the end taps to close the ad on screen (screen pixels);
  // false until then, or when the network draws nothing.
  virtual bool CloseTarget(Vec2& /*pixel*/) const { return false; }
  // The inspector: calls `closed` with an error, or nullptr when it opened and closed.
  virtual void OpenInspector(std::function<void(const AdError*)> closed) = 0;
};

// The network of a mode: "simulated", "none", "bypass" or "script:FILE". nullptr with
// `error` for an unknown mode or a script that cannot be read.
std::unique_ptr<AdNetwork> MakeAdNetwork(const std::string& mode, uint64_t seed, std::string& error);

}  // namespace tiles
