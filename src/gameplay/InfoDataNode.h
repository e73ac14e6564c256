// InfoDataNode: one entry of a level chart, in canvas units of the play field.
#pragma once

#include <cstdint>

namespace tiles {

class InfoDataNode {
 public:
  int32_t typenode = 0;  // 1 double node, 2 convert node (when long), else plain
  float posnode = 0;     // "startpos" x node height: where the entry starts on the field
  float longnode = 0;    // "longnode" x node height: a long node when above 1 unit

  InfoDataNode() = default;
  InfoDataNode(int32_t typenode, float posnode, float longnode)
      : typenode(typenode), posnode(posnode), longnode(longnode) {}
};

}  // namespace tiles
