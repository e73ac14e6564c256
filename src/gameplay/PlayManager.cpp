#include "gameplay/PlayManager.h"

#include <algorithm>

#include "gameplay/InfoNode.h"
#include "gameplay/SpawnNode.h"
#include "platform/AppPause.h"
#include "platform/core/EventLog.h"
#include "platform/input/BoxTrigger.h"
#include "platform/input/Button.h"
#include "platform/input/UiInput.h"
#include "platform/scene/RectTransform.h"
#include "platform/scene/GameObject.h"
#include "platform/input/Input.h"
#include "platform/input/Physics2D.h"
#include "platform/core/Screen.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {

namespace {

constexpr int kKeyFinger = 100;  // finger ids of the lane keys: 100 + lane
constexpr int kStartLane = 1;    // the start tile's lane

}  // namespace

void PlayManager::Update(float /*dt*/) {
  if (!SpawnNode::instance) return;
  // While the game holds itself still (its pause panel, its count-in) nothing is pressed;
  // a finger or key lifted meanwhile still lets go of its tile.
  takesPresses_ = !AppPause::IsHeldByGame();
  if (!SpawnNode::instance->isGameRuning) {
    // No touch is read while the play stands, and the holds ended when it stopped: a finger
    // lifted meanwhile would keep its entry, and its next lift after a continue would let go
    // of the node it held before instead of the one it holds (one behind for the rest of
    // the play). A finger still down when the play goes on holds nothing.
    lstTouches.clear();
    PressStartByKey();
    return;
  }
  if (Screen::IsTouchDevice()) {
    PollTouches();
  } else {
    PollMouse();
  }
  PollKeys();
}

void PlayManager::PressStartByKey() {
  Button* start = SpawnNode::instance->ButtonStart;
  if (!start || !takesPresses_ || !Input::GetKeyDown(kLaneKeys[kStartLane])) return;
  if (!start->gameObject()->activeInHierarchy() || !UiInput::IsUsable(*start)) return;
  if (EventLog::IsOpen()) EventLog::Write("click", {{"path", start->gameObject()->Path()}, {"by", "key"}});
  start->Click();
}

void PlayManager::PollKeys() {
  for (int lane = 0; lane < 4; ++lane) {
    const int finger = kKeyFinger + lane;
    if (Input::GetKeyDown(kLaneKeys[lane])) {
      if (!takesPresses_) continue;
      InfoNode* node = LowestAtLine(lane);
      if (!node) continue;  // a press on empty space costs nothing
      // The finger lands where the tile meets the tap line, or on the tile's nearest end.
      const SpawnNode& field = *SpawnNode::instance;
      const float bottom = node->transform()->WorldPosition().y;
      const float length = (node->isLongNode ? node->longNode : node->sizeNodeY) * node->scaleX;
      const float line = field.LineTap ? field.LineTap->WorldPosition().y : bottom;
      node->TouchDownNode(std::clamp(line, bottom, bottom + length));
      lstTouches.emplace_back(finger, node);
    } else if (Input::GetKeyUp(kLaneKeys[lane])) {
      const auto it = std::find_if(lstTouches.begin(), lstTouches.end(),
                                   [&](const infoTouch& t) { return t.idTouch == finger; });
      if (it == lstTouches.end()) continue;
      InfoNode* node = it->Node;
      lstTouches.erase(it);
      if (node) node->TouchUpNode();
    }
  }
}

bool PlayManager::MeetsTapLine(float bottom, float top) {
  const SpawnNode* field = SpawnNode::instance;
  if (!field || !field->LineTap) return false;
  const RectTransform& line = *field->LineTap;
  const float scale = line.WorldScale().y;
  const float half = 0.5f * line.Size().y * scale + kKeyReach * scale;
  const float y = line.WorldPosition().y;
  return bottom <= y + half && top >= y - half;
}

// The lowest tile of the lane, of either pool, that no finger has pressed and that meets the
// tap line as a key reaches it.
InfoNode* PlayManager::LowestAtLine(int lane) {
  const SpawnNode& field = *SpawnNode::instance;
  const float x = static_cast<float>(field.lstXPos[static_cast<size_t>(lane)]);
  InfoNode* lowest = nullptr;
  auto consider = [&](InfoNode* node) {
    if (!node || !node->gameObject()->activeInHierarchy() || node->isTouchDown) return;
    if (node->transform()->LocalPosition().x != x) return;
    const float bottom = node->transform()->WorldPosition().y;
    const float top = bottom + (node->isLongNode ? node->longNode : node->sizeNodeY) * node->scaleX;
    if (!MeetsTapLine(bottom, top)) return;
    if (!lowest || node->LowerEdge() < lowest->LowerEdge()) lowest = node;
  };
  for (InfoNode* node : field.lstInfoNodePool) consider(node);
  for (InfoNode* node : field.lstInfoNodePool_Multi) consider(node);
  return lowest;
}

void PlayManager::PollTouches() {
  for (int i = 0; i < Input::touchCount(); ++i) {
    const Touch touch = Input::GetTouch(i);
    if (touch.phase == TouchPhase::Began) {
      if (!takesPresses_) continue;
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
    if (!takesPresses_) return;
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

void PlayManager::Bind(TypeRegistry& types) {
  types.Register<PlayManager>("PlayManager");
}

}  // namespace tiles
