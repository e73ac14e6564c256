// FrameLoop: the order of one frame.
//
//   0 the ad SDK's main-thread steps (AdSdk::Update): what was handed over before this frame
//   1 platform events and input      (stage Input)
//   2 trigger overlaps, exit events  (stage Triggers)
//   3 UI clicks                      (stage Clicks)
//   4 Started/Update of enabled components on active objects (tree order)
//   5 scheduled steps and delayed calls
//   6 tweens                         (stage Tweens)
//   7 render                         (stage Render), or the skipped-frame hook (see below)
//   8 objects destroyed during the frame are freed
//
// Facilities plug their work into the stages; the loop itself knows none of them.
//
// Drawing on demand: a run no one watches (headless) need only draw the frames whose picture
// something reads. With it on, steps 1-6 run every frame as always, so the game sees exactly
// the same frames; step 7 runs only on the frames leading up to the next capture the run
// plans, and the skipped-frame hook runs instead on the others, so what ages by frames (the
// renderer's caches) ages alike. The lead lets caches that settle over a few frames (a size
// that holds three frames gets its exact texture) reach the state they would have had.
// While the game's clock stands still (in the background, under an ad) every frame is drawn.
#pragma once

#include <functional>
#include <optional>

namespace tiles {

class GameObject;

class FrameLoop {
 public:
  enum class Stage { Input, Triggers, Clicks, Tweens, Render, Count };
  using StageFn = std::function<void()>;
  // The game time of the next picture the run will read (nullopt: none planned).
  using NextCaptureFn = std::function<std::optional<double>()>;

  // Frames drawn before a capture, besides the one it reads.
  static constexpr int kCaptureLeadFrames = 4;

  static void SetStage(Stage stage, StageFn fn);
  // Also turns drawing on demand off.
  static void ClearStages();

  // Turns drawing on demand on (`nextCapture` set) or off (empty: every frame is drawn).
  static void SetDrawOnDemand(NextCaptureFn nextCapture, StageFn skipped);
  // Whether the render stage ran in the last frame.
  static bool WasLastFrameDrawn();

  // Advances the clock by `delta` seconds and runs one frame over the tree under `root`.
  static void RunFrame(GameObject* root, double delta);
  // The same, for a frame that lasted `step` seconds (Time::frameStep) of which the game's
  // clock takes `delta`: none while the app stands still under a full-screen ad (AppPause.h).
  static void RunFrame(GameObject* root, double delta, double step);

  // Step 4 alone, for tests that drive the tree without the rest of the frame.
  static void UpdateTree(GameObject* root, float dt);
};

}  // namespace tiles
