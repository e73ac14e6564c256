// InfoNodeGold: one gold node (gold tile) of the gold lap's block.
//
// `rtfNode` is the node's rectangle; its object carries the node's box trigger, which the
// lap's point test finds. A node is taken once: taking it sounds and hides it.
#pragma once

#include "platform/scene/Component.h"

namespace tiles {

class RectTransform;
class TypeRegistry;

class InfoNodeGold : public ComponentOf<InfoNodeGold> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  RectTransform* rtfNode = nullptr;

  // Height of the rectangle and of its box trigger to the node height S; widths kept.
  void SetupSizeNode(float sizeNode);
  // Re-arming for a play: left out with a chance of 1 in 6 (hides the node on a draw of 2).
  void RandomShowGold();
  // The node is taken: the catch sound, and the node is hidden.
  void TouchNodeGold();
};

}  // namespace tiles
