// PanelGroup: alpha and input rules for a whole subtree.
//
// Alpha multiplies down the tree. With blocksRaycasts off, the subtree ignores touches,
// which fall through to what lies below; with interactable off, its buttons ignore them.
#pragma once

#include "platform/scene/Component.h"

namespace tiles {

class PanelGroup : public ComponentOf<PanelGroup> {
 public:
  float alpha = 1;
  bool blocksRaycasts = true;
  bool interactable = true;
};

}  // namespace tiles
