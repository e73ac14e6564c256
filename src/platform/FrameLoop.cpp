#include "platform/FrameLoop.h"

#include <array>
#include <vector>

#include "platform/FrameStats.h"
#include "platform/ads/AdSdk.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/EventLog.h"
#include "platform/scene/GameObject.h"
#include "platform/anim/Scheduler.h"
#include "platform/core/Time.h"
#include "platform/anim/Tween.h"

namespace tiles {
namespace {

struct Loop {
  std::array<FrameLoop::StageFn, static_cast<size_t>(FrameLoop::Stage::Count)> stages;
  FrameLoop::NextCaptureFn nextCapture;  // empty: every frame is drawn
  FrameLoop::StageFn skipped;
  bool lastDrawn = false;
};

Loop& L() {
  static Loop loop;
  return loop;
}

void Run(FrameLoop::Stage stage) {
  const auto& fn = L().stages[static_cast<size_t>(stage)];
  if (fn) fn();
}

// Whether this frame's picture may be read: by the capture it leads up to, or by one read
// at the start of the next frame (a script's screenshot reads the frame before its own).
bool DrawThisFrame() {
  const Loop& l = L();
  if (!l.nextCapture) return true;
  // While the game's clock stands still (in the background, under an ad that holds the app)
  // its moments of capture do not come nearer: whatever is read meanwhile reads this frame.
  if (Time::deltaTime() <= 0) return true;
  const std::optional<double> at = l.nextCapture();
  if (!at) return false;
  constexpr double kSlack = 1e-9;
  return Time::time() + (FrameLoop::kCaptureLeadFrames + 1) * double(Time::deltaTime()) + kSlack >= *at;
}

// Active objects' enabled components in tree order, gathered before any runs, so a component
// that adds or hides objects changes the next frame, not this one.
void Gather(GameObject* node, std::vector<Component*>& out) {
  if (!node->activeSelf() || node->IsDestroyed()) return;
  for (const auto& c : node->components()) {
    if (c->enabled) out.push_back(c.get());
  }
  for (const auto& child : node->children()) Gather(child.get(), out);
}

}  // namespace

void FrameLoop::SetStage(Stage stage, StageFn fn) { L().stages[static_cast<size_t>(stage)] = std::move(fn); }

void FrameLoop::ClearStages() {
  for (auto& fn : L().stages) fn = nullptr;
  SetDrawOnDemand(nullptr, nullptr);
}

void FrameLoop::SetDrawOnDemand(NextCaptureFn nextCapture, StageFn skipped) {
  L().nextCapture = std::move(nextCapture);
  L().skipped = std::move(skipped);
}

bool FrameLoop::WasLastFrameDrawn() { return L().lastDrawn; }

void FrameLoop::UpdateTree(GameObject* root, float dt) {
  if (!root) return;
  static std::vector<Component*> components;  // kept between frames: no allocation when steady
  components.clear();
  Gather(root, components);
  const uint64_t gathered = GameObject::hierarchyChanges();
  {
    GameObject::IterationScope iterating(true);
    for (Component* c : components) {
      // Each was on an active object when gathered: only a change to the tree since (a
      // component hiding or destroying another's object) makes it worth looking again.
      const bool moved = GameObject::hierarchyChanges() != gathered;
      if (!c->enabled || (moved && !c->gameObject()->activeInHierarchy())) continue;
      if (!c->started_) {
        c->started_ = true;
        c->Started();
      }
      c->Update(dt);
    }
  }
  GameObject::FlushDestroyed();
}

void FrameLoop::RunFrame(GameObject* root, double delta) { RunFrame(root, delta, delta); }

void FrameLoop::RunFrame(GameObject* root, double delta, double step) {
  FrameStats::BeginFrame();
  Time::BeginFrame(delta, step);
  EventLog::SetTime(Time::time());
  // What the ad SDK's threads (and last frame) handed over, before anything else of the frame.
  AdSdk::Update();
  {
    GameObject::IterationScope iterating(true);
    Run(Stage::Input);
    Run(Stage::Triggers);
    Run(Stage::Clicks);
  }
  UpdateTree(root, static_cast<float>(delta));
  {
    GameObject::IterationScope iterating(true);
    Scheduler::Tick();
    AudioDevice::Update();  // refills the songs' streams, bends the song clock
    TweenEngine::Update(Time::deltaTime(), Time::songDeltaTime());
    FrameStats::BeginDraw();
    Loop& l = L();
    l.lastDrawn = DrawThisFrame();
    if (l.lastDrawn) {
      Run(Stage::Render);
    } else if (l.skipped) {
      l.skipped();
    }
  }
  GameObject::FlushDestroyed();
  FrameStats::EndFrame(L().lastDrawn);
}

}  // namespace tiles
