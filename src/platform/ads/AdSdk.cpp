#include "platform/ads/AdSdk.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>
#include <vector>

#include "platform/ads/AdNetwork.h"
#include "platform/ads/AdOverlay.h"
#include "platform/core/Log.h"

namespace tiles {
namespace {

struct Step {
  const void* owner;
  AdSdk::MainThreadStep run;
};

struct SdkState {
  std::unique_ptr<AdNetwork> network;
  bool bypass = false;
  bool pauseApp = false;
  RequestConfiguration configuration;
  bool initializeAsked = false;
  std::atomic<bool> initialized{false};

  std::mutex stepsMutex;
  std::vector<Step> handedOver;  // guarded by stepsMutex
  std::atomic<int> handedOverCount{0};
  std::vector<Step> running;  // main thread only; kept between frames
};

SdkState& S() {
  static SdkState* state = new SdkState();  // outlives handles freed at exit
  return *state;
}

void EnsureNetwork() {
  if (S().network) return;
  std::string unused;
  S().network = MakeAdNetwork("none", 0, unused);
}

}  // namespace

bool AdSdk::Select(const std::string& mode, uint64_t seed, std::string& error) {
  Shutdown();
  S().network = MakeAdNetwork(mode, seed, error);
  S().bypass = mode == "bypass";
  if (!S().network) {
    EnsureNetwork();
    return false;
  }
  return true;
}

void AdSdk::Use(std::unique_ptr<AdNetwork> network) {
  Shutdown();
  S().network = std::move(network);
  S().bypass = S().network && std::string(S().network->name()) == "bypass";
}

void AdSdk::Shutdown() {
  SdkState& s = S();
  s.network.reset();  // joins its thread: nothing is handed over after this
  std::vector<Step> dropped;  // freed outside the lock: a step may hold an ad, whose slot locks
  {
    std::lock_guard<std::mutex> lock(s.stepsMutex);
    dropped.swap(s.handedOver);
    s.handedOverCount = 0;
  }
  dropped.clear();
  s.running.clear();
  s.bypass = false;
  s.initializeAsked = false;
  s.initialized = false;
  s.configuration = {};
  s.pauseApp = false;
}

AdNetwork& AdSdk::network() {
  EnsureNetwork();
  return *S().network;
}

bool AdSdk::IsBypass() { return S().bypass; }

void AdSdk::SetPauseAppWhileFullScreen(bool on) { S().pauseApp = on; }
bool AdSdk::pauseAppWhileFullScreen() { return S().pauseApp; }

void AdSdk::SetRequestConfiguration(const RequestConfiguration& configuration) {
  S().configuration = configuration;
}

const RequestConfiguration& AdSdk::requestConfiguration() { return S().configuration; }

void AdSdk::Initialize(std::function<void(const InitializationStatus&)> completion) {
  if (S().initializeAsked) {
    Log::Line("ads: the SDK is initialised once a run; a second initialisation is ignored");
    return;
  }
  S().initializeAsked = true;
  network().Initialize([completion = std::move(completion)] {
    S().initialized = true;
    if (completion) completion(InitializationStatus{});
  });
}

bool AdSdk::IsInitialized() { return S().initialized; }

void AdSdk::RunOnMainThread(const void* owner, MainThreadStep step) {
  if (!step) return;
  SdkState& s = S();
  std::lock_guard<std::mutex> lock(s.stepsMutex);
  if (s.handedOver.capacity() == 0) s.handedOver.reserve(64);
  s.handedOver.push_back({owner, std::move(step)});
  s.handedOverCount = static_cast<int>(s.handedOver.size());
}

void AdSdk::Forget(const void* owner) {
  SdkState& s = S();
  // The forgotten steps are freed outside the lock: one may hold an ad, and an ad's slot lock is
  // taken before this lock when the network raises an event.
  std::vector<Step> dropped;
  {
    std::lock_guard<std::mutex> lock(s.stepsMutex);
    auto mine = std::stable_partition(s.handedOver.begin(), s.handedOver.end(),
                                      [owner](const Step& step) { return step.owner != owner; });
    std::move(mine, s.handedOver.end(), std::back_inserter(dropped));
    s.handedOver.erase(mine, s.handedOver.end());
    s.handedOverCount = static_cast<int>(s.handedOver.size());
  }
  dropped.clear();
  // A step running now may forget the steps after it in the same batch.
  for (Step& step : s.running) {
    if (step.owner == owner) step.run = nullptr;
  }
}

void AdSdk::Update() {
  SdkState& s = S();
  if (s.handedOverCount.load() > 0) {
    {
      std::lock_guard<std::mutex> lock(s.stepsMutex);
      s.running.swap(s.handedOver);
      s.handedOverCount = 0;
    }
    // By index: a step may hand over more (they wait for the next frame) or forget some.
    for (size_t i = 0; i < s.running.size(); ++i) {
      if (!s.running[i].run) continue;
      auto run = std::move(s.running[i].run);
      s.running[i].run = nullptr;
      run();
    }
    s.running.clear();
  }
  network().Update();
}

bool AdSdk::IsShowingFullScreen() { return S().network && S().network->IsShowingFullScreen(); }

bool AdSdk::CloseTarget(Vec2& pixel) { return S().network && S().network->CloseTarget(pixel); }

const GameObject* AdSdk::Overlay() { return AdOverlay::Root(); }

void AdSdk::OpenAdInspector(std::function<void(const AdError*)> closed) {
  network().OpenInspector([closed = std::move(closed)](const AdError* error) {
    if (closed) closed(error);
  });
}

void AdSdk::DebugLog(const std::string& line) { Log::Write(line, Log::Level::Debug); }

}  // namespace tiles
