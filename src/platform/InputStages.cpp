/*
 * Points UI input and key focus at one object tree, and gives the frame loop a function for each
 * of its Input, Triggers and Clicks stages.
 */
#include "platform/InputStages.h"

#include "platform/FrameLoop.h"
#include "platform/input/Input.h"
#include "platform/input/KeyFocus.h"
#include "platform/LayoutLoader.h"
#include "platform/input/Physics2D.h"
#include "platform/input/UiInput.h"

namespace tiles {

void InstallInputStages(GameObject& root) {
  UiInput::SetRoot(&root);
  KeyFocus::SetRoot(&root);
  FrameLoop::SetStage(FrameLoop::Stage::Input, [] {
    // Runs before Input::BeginFrame(), so this frame's input meets the new set.
    LayoutLoader::RunPendingLoad();
    Input::BeginFrame();
  });
  FrameLoop::SetStage(FrameLoop::Stage::Triggers, [] { Physics2D::Update(); });
  FrameLoop::SetStage(FrameLoop::Stage::Clicks, [] {
    UiInput::Update();
    KeyFocus::Update();
  });
}

}  // namespace tiles
