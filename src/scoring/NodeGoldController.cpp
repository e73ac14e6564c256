/*
 * Builds the block of gold rows once, re-arms it for every play, slides it down as the lap and
 * counts the nodes taken. SpawnGold has to run first: it fills the node list and records the
 * resting position that RandomPosGold and ResetGoldwin restore. During the lap, touches, mouse and
 * lane keys all end in Take, which raises the tally. The tally goes out through ShowWin when the
 * slide completes, or through KeepWin when the player leaves early.
 */
#include "scoring/NodeGoldController.h"

#include <algorithm>

#include "endofplay/GamePlayManager.h"
#include "gameplay/PlayManager.h"
#include "gameplay/SpawnNode.h"
#include "platform/AppPause.h"
#include "platform/core/EventLog.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/input/BoxTrigger.h"
#include "platform/input/Input.h"
#include "platform/input/Physics2D.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/RectTransform.h"
#include "scoring/InfoNodeGold.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {
namespace {

constexpr size_t kFingers = 10;  // room kept so a frame of the lap never allocates

}  // namespace

NodeGoldController::NodeGoldController() { lstTouches.reserve(kFingers); }

// Only the base part is copied. The members of this class start from their default initialisers,
// so a copy shares neither the original's nodes nor its running tween.
NodeGoldController::NodeGoldController(const NodeGoldController& other) : ComponentOf(other) {
  lstTouches.reserve(kFingers);
}

NodeGoldController::~NodeGoldController() {
  if (instance == this) instance = nullptr;
}

void NodeGoldController::Created() {
  if (!instance) instance = this;
}

// --- building and re-arming

void NodeGoldController::SpawnGold(float sizeNode) {
  if (!lstNodeGold.empty()) {
    Log::Line("the gold block exists already; it is not built again");
    return;
  }
  if (!preNodeGold || preNodeGold->ChildCount() < 4) {
    Log::Line("the gold lap has no row template with four gold nodes: no gold block");
    return;
  }
  const float S = sizeNode;
  // The loop adds S before it places a row, so this starts one step early. With S = 200 it starts
  // at 500, and the rows land at 700, 900 and so on, up to 3500 for the 15th.
  posYNode = 3 * S - 0.5f * S;
  // A negative row count is raised to 0 before the cast, which would otherwise turn it into a huge
  // size.
  lstNodeGold.reserve(static_cast<size_t>(std::max(numberGoldReward, 0)) * 4);
  for (int row = 0; row < numberGoldReward; ++row) {
    GameObject* copy = GameObject::Instantiate(*preNodeGold, gameObject());
    copy->name = "Row" + std::to_string(row);
    copy->rect().localScale = {1, 1, 1};
    copy->SetActive(true);
    posYNode += S;
    copy->rect().SetLocalPosition(Vec3{0, posYNode, 0});
    for (int lane = 0; lane < 4; ++lane) {
      InfoNodeGold* node = copy->GetChild(lane)->GetComponent<InfoNodeGold>();
      if (!node) {
        Log::Line("gold row template: child %d has no InfoNodeGold; it is left out", lane);
        continue;
      }
      node->SetupSizeNode(S);
      lstNodeGold.push_back(node);
    }
  }
  // With 15 rows and S = 200 this is 19 * 200 + 800 = 4600 units, or about 3.07 s at a speed of
  // 1500.
  posMoveDown = (numberGoldReward + 4) * S + 800;
  timeMoveDown = speedDown > 0 ? posMoveDown / speedDown : 0;
  oldPos = transform()->LocalPosition();
}

void NodeGoldController::RandomPosGold() {
  // A lap cut short (a new play set up while it ran) must neither pay nor leave the block low.
  lap_.Kill();
  transform()->SetLocalPosition(oldPos);
  _iGoldPus = 0;
  lstTouches.clear();
  for (InfoNodeGold* node : lstNodeGold) {
    // RandomShowGold can only hide, so nodes hidden or taken in the last play are switched on
    // first.
    node->gameObject()->SetActive(true);
    node->RandomShowGold();
  }
  gameObject()->SetActive(false);
}

// --- the lap

void NodeGoldController::MoveGoldWin() {
  lap_.Kill();
  lap_ = tween::LocalMoveY(transform(), -posMoveDown, timeMoveDown).SetEase(Ease::Linear).OnComplete([this] {
    if (GAMEPLAY) GAMEPLAY->SetActive(true);
    if (EventLog::IsOpen()) EventLog::Write("gold_lap", {{"taken", _iGoldPus}});
    if (GamePlayManager::instance) GamePlayManager::instance->ShowWin(_iGoldPus);
    ResetGoldwin();
  });
}

void NodeGoldController::LeaveLap() {
  // Outside a lap nothing is reported, so a tally already handed to ShowWin is not paid a second
  // time.
  if (!IsLapRunning()) return;
  lap_.Kill();
  if (EventLog::IsOpen()) EventLog::Write("gold_lap", {{"taken", _iGoldPus}});
  if (GamePlayManager::instance) GamePlayManager::instance->KeepWin(_iGoldPus);
  ResetGoldwin();
}

void NodeGoldController::ResetGoldwin() {
  transform()->SetLocalPosition(oldPos);
  gameObject()->SetActive(false);
}

// --- touches

void NodeGoldController::Update(float /*dt*/) {
  if (AppPause::IsHeldByGame()) return;
  if (Screen::IsTouchDevice()) {
    PollTouches();
  } else {
    PollMouse();
  }
  PollKeys();
}

void NodeGoldController::PollTouches() {
  for (int i = 0; i < Input::touchCount(); ++i) {
    const Touch touch = Input::GetTouch(i);
    // Only the landing of a finger takes a node; sliding onto one does nothing.
    if (touch.phase == TouchPhase::Began) {
      if (InfoNodeGold* node = NodeAt(touch.position)) {
        Take(node);
        lstTouches.emplace_back(touch.fingerId, node);
      }
    } else if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Cancelled) {
      const auto it = std::find_if(lstTouches.begin(), lstTouches.end(),
                                   [&](const infoTouchGold& t) { return t.idTouch == touch.fingerId; });
      if (it != lstTouches.end()) lstTouches.erase(it);
    }
  }
}

// The desktop's mouse is its player's only finger: a gold node taken with it counts too.
void NodeGoldController::PollMouse() {
  if (!Input::GetMouseButtonDown(0)) return;
  if (InfoNodeGold* node = NodeAt(Input::mousePosition())) Take(node);
}

void NodeGoldController::PollKeys() {
  for (int lane = 0; lane < 4; ++lane) {
    if (!Input::GetKeyDown(PlayManager::kLaneKeys[lane])) continue;
    if (InfoNodeGold* node = GoldAtLine(lane)) Take(node);
  }
}

InfoNodeGold* NodeGoldController::GoldAtLine(int lane) const {
  const SpawnNode* field = SpawnNode::instance;
  if (!field || lane < 0 || lane >= static_cast<int>(field->lstXPos.size())) return nullptr;
  const float x = static_cast<float>(field->lstXPos[static_cast<size_t>(lane)]);
  InfoNodeGold* lowest = nullptr;
  float lowestBottom = 0;
  for (InfoNodeGold* node : lstNodeGold) {
    const RectTransform& r = node->gameObject()->rect();
    // The lane is found by exact equality of x, so the row template's nodes must sit at the very x
    // values of the field's lanes.
    if (!node->gameObject()->activeInHierarchy() || r.LocalPosition().x != x) continue;
    // The slide moves the block and leaves each node's local position alone, so the edges are
    // taken through the world matrix.
    const float bottom = r.WorldMatrix().Apply(r.RectMin()).y;
    const float top = r.WorldMatrix().Apply(r.RectMin() + r.Size()).y;
    // If two nodes meet the line with bottoms at -300 and -100, the one at -300 wins whatever
    // their order in the list.
    if (!PlayManager::MeetsTapLine(bottom, top) || (lowest && bottom >= lowestBottom)) continue;
    lowest = node;
    lowestBottom = bottom;
  }
  return lowest;
}

InfoNodeGold* NodeGoldController::NodeAt(Vec2 pixel) {
  BoxTrigger* hit = Physics2D::PointQuery(Screen::ScreenToWorld(pixel));
  return hit ? hit->gameObject()->GetComponent<InfoNodeGold>() : nullptr;
}

// The node must not be null; each caller tests it before the call.
void NodeGoldController::Take(InfoNodeGold* node) {
  ++_iGoldPus;
  node->TouchNodeGold();
}

void NodeGoldController::Bind(TypeRegistry& types) {
  types.Register<NodeGoldController>("NodeGoldController")
      .Field("GAMEPLAY", &NodeGoldController::GAMEPLAY)
      .Field("preNodeGold", &NodeGoldController::preNodeGold)
      .Field("numberGoldReward", &NodeGoldController::numberGoldReward)
      .Field("speedDown", &NodeGoldController::speedDown);
}

}  // namespace tiles
