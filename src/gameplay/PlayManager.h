// PlayManager: turns touches (touch devices) or the primary mouse button (desktop) into the
// press and release of the nodes they land on, once a frame while the play runs.
//
// Each finger that pressed a node is remembered by its id, so its release reaches that
// node even when several fingers hold several nodes.
#pragma once

#include <vector>

#include "gameplay/infoTouch.h"
#include "platform/scene/Component.h"

namespace tiles {

class InfoNode;

class PlayManager : public ComponentOf<PlayManager> {
 public:
  std::vector<infoTouch> lstTouches;  // fingers holding nodes, oldest first
  InfoNode* NodeTouch = nullptr;      // the node last pressed with the mouse

  PlayManager() { lstTouches.reserve(kFingers); }
  PlayManager(const PlayManager& other) : ComponentOf(other) { lstTouches.reserve(kFingers); }
  void Update(float dt) override;

 private:
  static constexpr size_t kFingers = 10;  // room kept so a frame never allocates
  void PollTouches();
  void PollMouse();
  static InfoNode* NodeAt(float pixelX, float pixelY, float& worldY);
};

}  // namespace tiles
