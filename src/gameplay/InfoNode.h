// InfoNode: one pooled tile of the play field.
//
// A node's position is its lower edge; its tile and its trigger volume grow upwards from
// it. It takes a chart entry (SetDataNode), is pressed and released by touch dispatch,
// fills while a long node is held, and signals a miss by leaving the bottom line untouched.
//
// The template (screen layout) holds, below the node's object: the tile `rectNode` with its
// image; under it the long-node parts `LongNode`, stretched over the tile with its origin at
// the tile's centre, holding the centre line `LineCenter` (pivot at its foot) with its
// particles `ParLineCenter`, and the hold fill `TapLong` (pivot at its foot); and the dot
// `ParDot`, a child of the node (origin at the node's lower edge). The node's object carries
// the BoxTrigger `box2D`.
#pragma once

#include <cstdint>

#include "platform/scene/Component.h"
#include "platform/anim/Tween.h"

namespace tiles {

class BoxTrigger;
class GameObject;
class Image;
class ParticleEffect;
class RectTransform;
struct Sprite;
class TypeRegistry;

class InfoNode : public ComponentOf<InfoNode> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  // References set by the template.
  RectTransform* rectNode = nullptr;
  RectTransform* LineCenter = nullptr;
  RectTransform* TapLong = nullptr;
  GameObject* LongNode = nullptr;
  GameObject* ParDot = nullptr;
  ParticleEffect* ParLineCenter = nullptr;
  // Looked up once when the node is made.
  BoxTrigger* box2D = nullptr;
  Image* imgNode = nullptr;
  Image* imgLineCenter = nullptr;
  Image* imgTaplong = nullptr;

  int32_t idPool = 0;  // main pool 0..7, or 999 for the double-node pool
  int32_t typeNode = 0;
  float longNode = 0;
  bool isTouchDown = false;
  float sizeNodeY = 0;
  int32_t boxPlus = 50;  // a plain node's volume reaches this far above its tile
  bool isLongNode = false;
  bool isShowEDM = false;
  bool isConverting = false;
  int32_t idXpos = 0;  // lane 0..3
  float scaleX = 1;    // world units per canvas unit of the play UI

  static constexpr int32_t kMultiPool = 999;

  InfoNode() = default;
  InfoNode(const InfoNode& other) = default;

  void Created() override;
  void RemapReferences(const CloneMap& map) override;

  // Once, when the pools are built.
  void LoadSizeNode(int32_t idPool, float sizeY, float scaleX);
  void LoadSkinNode(const Sprite* sprNode, const Sprite* sprLineCenter, const Sprite* sprTapLong);
  // Takes a chart entry: lane x (canvas units), lane index, start and length.
  void SetDataNode(int32_t typeNode, float posNode, float longNode, int32_t xPos, int32_t idPosX);
  // A touch landed on the node's volume at world y `yMouse`.
  void TouchDownNode(float yMouse);
  void TouchUpNode();
  // The continue set-up: recycled when its lower edge is at or below posCheckOut.
  void ContinuesCheckOnScreen(float posCheckOut);
  void LoseCheckTappingNodeLong();
  void CheckConvert(const Sprite* sprNode, const Sprite* sprLineCenter, const Sprite* sprTapLong,
                    bool isShowEDM);

  // The volume stopped overlapping `other` (wired to box2D's exit event).
  void OnBoxExit(BoxTrigger& other);

  // Play-UI units of the node's lower edge.
  float LowerEdge() const;
  bool IsFillRunning() const { return fill_.IsActive(); }

 private:
  void Bind();
  void Recycle();
  void StopHold();

  Tween fill_;  // the hold fill's growth
  Tween dot_;   // the dot's climb
};

}  // namespace tiles
