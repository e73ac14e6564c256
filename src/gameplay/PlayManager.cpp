#include "gameplay/PlayManager.h"

#include <algorithm>

#include "gameplay/InfoNode.h"
#include "gameplay/SpawnNode.h"
#include "platform/input/BoxTrigger.h"
#include "platform/scene/GameObject.h"
#include "platform/input/Input.h"
#include "platform/input/Physics2D.h"
#include "platform/core/Screen.h"

namespace tiles {

void PlayManager::Update(float /*dt*/) {
  if (!SpawnNode::instance || !SpawnNode::instance->isGameRuning) return;
  if (Screen::IsTouchDevice()) {
    PollTouches();
  } else {
    PollMouse();
  }
}

void PlayManager::PollTouches() {
  for (int i = 0; i < Input::touchCount(); ++i) {
    const Touch touch = Input::GetTouch(i);
    if (touch.phase == TouchPhase::Began) {
      float worldY = 0;
      if (InfoNode* node = NodeAt(touch.position.x, touch.position.y, worldY)) {
        node->TouchDownNode(worldY);
        lstTouches.emplace_back(touch.fingerId, node);
      }
    } else if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Cancelled) {
      // A cancelled touch is a finger gone too: its node is released, so no entry outlives it.
      const auto it = std::find_if(lstTouches.begin(), lstTouches.end(),
                                   [&](const infoTouch& t) { return t.idTouch == touch.fingerId; });
      if (it == lstTouches.end()) continue;
      InfoNode* node = it->Node;
      lstTouches.erase(it);
      if (node) node->TouchUpNode();
    }
  }
}

void PlayManager::PollMouse() {
  if (Input::GetMouseButtonDown(0)) {
    const Vec2 pixel = Input::mousePosition();
    float worldY = 0;
    if (InfoNode* node = NodeAt(pixel.x, pixel.y, worldY)) {
      NodeTouch = node;
      node->TouchDownNode(worldY);
    }
  } else if (Input::GetMouseButtonUp(0) && NodeTouch) {
    NodeTouch->TouchUpNode();
  }
}

InfoNode* PlayManager::NodeAt(float pixelX, float pixelY, float& worldY) {
  const Vec2 world = Screen::ScreenToWorld({pixelX, pixelY});
  worldY = world.y;
  BoxTrigger* hit = Physics2D::PointQuery(world);
  return hit ? hit->gameObject()->GetComponent<InfoNode>() : nullptr;
}

}  // namespace tiles
