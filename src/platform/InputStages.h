// InputStages: plugs input delivery, trigger overlaps and UI clicks into the frame loop.
//
//   Input    -> a requested screen set load, then Input::BeginFrame()
//   Triggers -> Physics2D::Update()
//   Clicks   -> UiInput::Update() over the tree under `root`
#pragma once

namespace tiles {

class GameObject;

void InstallInputStages(GameObject& root);

}  // namespace tiles
