// NodeGoldController: the gold lap that follows a won song (modes 1 to 3).
//
// The block of gold nodes is built once, while the node pool is built: `numberGoldReward`
// rows copied from the row template `preNodeGold`, one node height apart, starting 3.5 node
// heights above the block's origin, so the block waits above the screen. Every play re-arms
// it (each node left out with a chance of 1 in 6) and hides it. When the third star lights,
// the block slides down over the play screen, linear, at `speedDown` canvas units a second;
// every gold node touched is worth one gold. At the end of the lap the tally goes to the end
// of play (`ShowWin`) and the block returns, hidden.
//
// Touches are read once a frame while the block's object is active, that is during the lap
// only. On a touch screen a finger that lands on a gold node takes it and counts; with the
// mouse (the desktop, where the mouse is the player's only finger) a press takes it and
// counts the same way. The lane keys D F J K take the gold node of their lane that meets the
// tap line, as they take the play's tiles. While the game holds itself still (a pause, a
// count-in) nothing is taken. A player who leaves the lap by the pause keeps the win and the
// gold taken so far.
#pragma once

#include <vector>

#include "platform/scene/Component.h"
#include "platform/core/Math.h"
#include "platform/anim/Tween.h"
#include "scoring/infoTouchGold.h"

namespace tiles {

class GameObject;
class InfoNodeGold;
class TypeRegistry;

class NodeGoldController : public ComponentOf<NodeGoldController> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  static inline NodeGoldController* instance = nullptr;

  GameObject* GAMEPLAY = nullptr;     // the end-of-play screen; switched on at the end of the lap
  GameObject* preNodeGold = nullptr;  // one row: its first four children carry an InfoNodeGold
  std::vector<InfoNodeGold*> lstNodeGold;  // row by row, four per row in child order
  int numberGoldReward = 15;               // rows in the block
  float posYNode = 0;                      // y of the row placed last (while building)
  float posMoveDown = 0;                   // how far down the lap moves the block
  float timeMoveDown = 0;                  // the lap's duration, seconds
  float speedDown = 1500;                  // canvas units a second
  Vec3 oldPos;                             // the block's local position before any lap
  int _iGoldPus = 0;                       // gold nodes taken in this play's lap
  std::vector<infoTouchGold> lstTouches;   // fingers down on a gold node, not yet lifted

  NodeGoldController();
  NodeGoldController(const NodeGoldController& other);
  ~NodeGoldController() override;
  void Created() override;
  void Update(float dt) override;

  // Once, while the node pool is built, with the node height S: builds the block.
  void SpawnGold(float sizeNode);
  // At every level set-up: the tally back to 0, every node re-armed, the block hidden.
  void RandomPosGold();
  // The third star of a finite song is lit: slides the block down; then the end of play.
  void MoveGoldWin();
  // The player leaves during the lap (the pause's Restart or Home): the lap ends with the gold
  // taken so far and the won play is kept as its end screen would keep it, with no end screen.
  void LeaveLap();

  bool IsLapRunning() const { return lap_.IsActive(); }
  // The lowest gold node of lane 0..3 still there that meets the tap line as a lane key
  // reaches it, or nullptr.
  InfoNodeGold* GoldAtLine(int lane) const;

 private:
  void ResetGoldwin();
  void PollTouches();
  void PollMouse();
  void PollKeys();
  // The gold node at a screen pixel, or nullptr.
  static InfoNodeGold* NodeAt(Vec2 pixel);
  void Take(InfoNodeGold* node);

  Tween lap_;
};

}  // namespace tiles
