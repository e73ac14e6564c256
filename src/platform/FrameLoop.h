// FrameLoop: the order of one frame.
//
//   0 the ad SDK's main-thread steps (AdSdk::Update): what was handed over before this frame
//   1 platform events and input      (stage Input)
//   2 trigger overlaps, exit events  (stage Triggers)
//   3 UI clicks                      (stage Clicks)
//   4 Started/Update of enabled components on active objects (tree order)
//   5 scheduled steps and delayed calls
//   6 tweens                         (stage Tweens)
//   7 render                         (stage Render)
//   8 objects destroyed during the frame are freed
//
// Facilities plug their work into the stages; the loop itself knows none of them.
#pragma once

#include <functional>

namespace tiles {

class GameObject;

class FrameLoop {
 public:
  enum class Stage { Input, Triggers, Clicks, Tweens, Render, Count };
  using StageFn = std::function<void()>;

  static void SetStage(Stage stage, StageFn fn);
  static void ClearStages();

  // Advances the clock by `delta` seconds and runs one frame over the tree under `root`.
  static void RunFrame(GameObject* root, double delta);

  // Step 4 alone, for tests that drive the tree without the rest of the frame.
  static void UpdateTree(GameObject* root, float dt);
};

}  // namespace tiles
