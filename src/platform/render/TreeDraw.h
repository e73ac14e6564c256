// TreeDraw (engine internals): the frame's walk of the object tree: each active object's
// panel alpha, then its images, texts and particles in component order, then its children,
// clipped to a scrolling list's view where one clips (rows off the view skipped).
#pragma once

#include "platform/core/Math.h"

namespace tiles {

class GameObject;

namespace render_detail {

void DrawNode(const GameObject& node, const Affine2& parent, float alpha);
// Ends the innermost scrolling list's clip.
void PopClip();

}  // namespace render_detail
}  // namespace tiles
