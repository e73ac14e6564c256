// AdSdk: the advertising SDK layer. Initialisation, the request configuration, the
// main-thread executor, the ad inspector and the debug log, over one ad network
// (AdNetwork.h: simulated, none, bypass or script:FILE). The formats are in AdFormats.h.
//
// THREADS: the completion of Initialize, the inspector's callback and every ad event may run
// on a thread of the SDK. RunOnMainThread may be called from any thread; the step runs on the
// main thread in the next frame's Update (steps handed over during Update wait a frame).
// Everything else is called on the main thread.
//
// Update runs first thing in every frame (the frame loop calls it). A frame
// with nothing handed over takes no lock it must wait for and allocates nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ads/AdTypes.h"
#include "platform/core/InplaceFunction.h"
#include "platform/core/Math.h"

namespace tiles {

class AdNetwork;
class GameObject;

class AdSdk {
 public:
  // Chooses the network: "simulated" (default), "none", "bypass" or "script:FILE". False with
  // `error` for an unknown mode or an unreadable script (the network is then "none").
  static bool Select(const std::string& mode, uint64_t seed, std::string& error);
  // Uses this network (tests build one with their own settings).
  static void Use(std::unique_ptr<AdNetwork> network);
  // Stops the network's thread, forgets every pending step and the initialisation.
  static void Shutdown();
  static AdNetwork& network();  // "none" until one is chosen
  // True with the bypass network: the game's developer switch is on and no ad is shown.
  static bool IsBypass();

  // On: the app stands still while a full-screen ad is up, as in the background (AppPause.h
  // acts on it); off: the game plays on under the ad. Off until set, and again after Shutdown.
  static void SetPauseAppWhileFullScreen(bool on);
  static bool pauseAppWhileFullScreen();
  static void SetRequestConfiguration(const RequestConfiguration& configuration);
  static const RequestConfiguration& requestConfiguration();

  // Once a run; a second call is ignored with a log line.
  static void Initialize(std::function<void(const InitializationStatus&)> completion);
  static bool IsInitialized();

  // A step for the main thread, kept inside the executor's list: handing one over allocates
  // nothing (an ad's answers and retries come every few frames on a network that never fills).
  using MainThreadStep = InplaceFunction<void(), 96>;
  // The main-thread executor. `owner` names whose step it is, for Forget.
  static void RunOnMainThread(const void* owner, MainThreadStep step);
  // Drops the owner's steps not yet run (main thread).
  static void Forget(const void* owner);

  // Main thread, once a frame: the steps handed over before this frame, then the network.
  static void Update();

  // True while a full-screen ad is up (the game's input is held by the ad meanwhile).
  static bool IsShowingFullScreen();
  // Where a player who watches a full-screen ad to the end taps to close it (screen pixels).
  static bool CloseTarget(Vec2& pixel);
  // The simulated network's drawn ads, to draw over the game's tree; nullptr when none.
  static const GameObject* Overlay();

  // Calls `closed` (on any thread) with an error, or nullptr when the inspector closed well.
  static void OpenAdInspector(std::function<void(const AdError*)> closed);

  // The SDK's debug log: one line of text.
  static void DebugLog(const std::string& line);
};

}  // namespace tiles
