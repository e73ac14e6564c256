// infoTouch: a finger that pressed a node and has not been lifted yet.
#pragma once

namespace tiles {

class InfoNode;

class infoTouch {
 public:
  int idTouch = 0;           // the platform's finger id
  InfoNode* Node = nullptr;  // the node that finger pressed (pooled: lives as long as the field)

  infoTouch() = default;
  infoTouch(int newTouchId, InfoNode* Node) : idTouch(newTouchId), Node(Node) {}
};

}  // namespace tiles
