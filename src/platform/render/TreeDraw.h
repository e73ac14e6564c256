// TreeDraw (engine internals): the frame's walk of the object tree: each active object's
// panel alpha, then its images, texts and particles in component order, then its children,
// clipped to a scrolling list's view where one clips (rows off the view skipped), and nothing
// under a cover of the whole frame.
#pragma once

#include "platform/core/Math.h"

namespace tiles {

class GameObject;

namespace render_detail {

void DrawNode(const GameObject& node, const Affine2& parent, float alpha);
// The last object in drawing order whose plain opaque rectangle covers the whole frame (the
// loading overlay's black while the game loads behind it), or nullptr: nothing drawn before it
// can show. While State::frameCover names it, DrawNode walks only the way down to it.
const GameObject* FrameCover(const GameObject& root, const Affine2& world);
// Ends the innermost scrolling list's clip.
void PopClip();

}  // namespace render_detail
}  // namespace tiles
