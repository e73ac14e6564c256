// infoTouchGold: a finger that came down on a gold node during the gold lap and has not been
// lifted yet.
#pragma once

namespace tiles {

class InfoNodeGold;

class infoTouchGold {
 public:
  int idTouch = 0;               // the platform's finger id
  InfoNodeGold* Node = nullptr;  // the gold node that finger took (lives as long as the block)

  infoTouchGold() = default;
  infoTouchGold(int newTouchId, InfoNodeGold* Node) : idTouch(newTouchId), Node(Node) {}
};

}  // namespace tiles
