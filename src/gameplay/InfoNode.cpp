#include "gameplay/InfoNode.h"

#include <algorithm>
#include <cmath>

#include "gameplay/SpawnNode.h"
#include "platform/input/BoxTrigger.h"
#include "platform/scene/GameObject.h"
#include "platform/io/Haptics.h"
#include "platform/scene/Image.h"
#include "platform/scene/ParticleEffect.h"
#include "platform/scene/RectTransform.h"
#include "scoring/OnGameEffect.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {
namespace {

constexpr Color kDimmed{1, 1, 1, 0.15f};  // a touched tile

void Show(GameObject* object, bool on) {
  if (object) object->SetActive(on);
}

void Show(RectTransform* rect, bool on) {
  if (rect) rect->gameObject()->SetActive(on);
}

Image* ImageOf(RectTransform* rect) { return rect ? rect->gameObject()->GetComponent<Image>() : nullptr; }

}  // namespace

void InfoNode::Created() { Bind(); }

void InfoNode::RemapReferences(const CloneMap& map) {
  map.Remap(rectNode);
  map.Remap(LineCenter);
  map.Remap(TapLong);
  map.Remap(LongNode);
  map.Remap(ParDot);
  map.Remap(ParLineCenter);
  map.Remap(box2D);
  map.Remap(imgNode);
  map.Remap(imgLineCenter);
  map.Remap(imgTaplong);
}

// The images and the volume belong to the node's own parts; a copy of the template binds
// its own, and the volume's exit event is wired to this node.
void InfoNode::Bind() {
  imgNode = ImageOf(rectNode);
  imgLineCenter = ImageOf(LineCenter);
  imgTaplong = ImageOf(TapLong);
  if (!gameObject()) return;
  box2D = gameObject()->GetComponent<BoxTrigger>();
  if (box2D) box2D->onExit = [this](BoxTrigger& other) { OnBoxExit(other); };
}

void InfoNode::LoadSizeNode(int32_t id, float sizeY, float scale) {
  idPool = id;
  sizeNodeY = sizeY;
  scaleX = scale > 0 ? scale : 1;
  Bind();
  if (rectNode) rectNode->SetSize({rectNode->Size().x, sizeY});
}

void InfoNode::LoadSkinNode(const Sprite* sprNode, const Sprite* sprLineCenter, const Sprite* sprTapLong) {
  if (imgNode) imgNode->sprite = sprNode;
  if (imgLineCenter) imgLineCenter->sprite = sprLineCenter;
  if (imgTaplong) imgTaplong->sprite = sprTapLong;
}

void InfoNode::SetDataNode(int32_t type, float posNode, float length, int32_t xPos, int32_t idPosX) {
  typeNode = type;
  longNode = length;
  idXpos = idPosX;
  // A pooled node starts fresh: a hold still running from its last entry stops here.
  fill_.Kill();
  dot_.Kill();
  Show(ParDot, false);
  if (imgNode) imgNode->color.a = 1;

  if (length > 1.0f) {
    isLongNode = true;
    Show(TapLong, false);
    Show(LineCenter, true);
    Show(LongNode, true);
    if (rectNode) rectNode->SetSize({rectNode->Size().x, length});
    if (box2D) {
      box2D->size = {box2D->size.x, length};
      box2D->offset = {0, length * 0.5f};
    }
    if (LineCenter) {
      LineCenter->SetSize({LineCenter->Size().x, length - sizeNodeY * 0.5f});
      LineCenter->SetLocalPosition(Vec3{0, sizeNodeY / 5 - length * 0.5f, 0});
    }
    if (type == 2) {
      if (imgNode) imgNode->type = ImageType::Sliced;
      if (SpawnNode::instance) SpawnNode::instance->StartNodeConvert(idPool);
    }
    if (ParLineCenter) {
      ParLineCenter->gameObject()->SetActive(isShowEDM);
      if (isShowEDM) {
        ParLineCenter->startLifetime = length / 1500;
        ParLineCenter->Play();
      }
    }
  } else {
    isLongNode = false;
    Show(LongNode, false);
    if (rectNode) rectNode->SetSize({rectNode->Size().x, sizeNodeY});
    if (box2D) {
      const float height = sizeNodeY + static_cast<float>(boxPlus);
      box2D->size = {box2D->size.x, height};
      box2D->offset = {0, height * 0.5f};
    }
  }
  transform()->SetLocalPosition(Vec3{static_cast<float>(xPos), posNode, 0});
  isTouchDown = false;
}

void InfoNode::TouchDownNode(float yMouse) {
  if (isTouchDown) return;
  isTouchDown = true;
  Haptics::Impact(isShowEDM ? HapticKind::Rigid : HapticKind::Light);

  const float yNode = transform()->WorldPosition().y;
  float duration = 0;
  SpawnNode* field = SpawnNode::instance;
  if (isLongNode) {
    // How far up the node the finger is, plus half a node: the fill starts there and
    // reaches the top just as the top passes the finger.
    const float from = std::fabs(yMouse - yNode) / scaleX + sizeNodeY * 0.5f;
    const float speed = field ? field->_speedNode : 0;
    duration = speed > 0 ? std::max(0.0f, (longNode - from) / speed) : 0;

    if (TapLong) {
      Show(TapLong, true);
      TapLong->SetLocalPosition(Vec3{0, longNode * -0.5f, 0});
      const float width = TapLong->Size().x;
      TapLong->SetSize({width, from});
      // The fill keeps pace with the field, which runs on the song clock.
      fill_ = tween::Size(TapLong, {width, longNode}, duration)
                  .SetEase(Ease::Linear)
                  .SetClock(TweenClock::Song)
                  .OnComplete([this] {
                    if (imgNode) imgNode->color = kDimmed;
                    Show(LineCenter, false);
                    Show(TapLong, false);
                  });
    }
    if (ParDot) {
      Show(ParDot, true);
      RectTransform& dot = ParDot->rect();
      const Vec3 at = dot.LocalPosition();
      dot.SetLocalPosition(Vec3{at.x, from, at.z});
      dot_ = tween::LocalMoveY(&dot, longNode, duration)
                 .SetEase(Ease::Linear)
                 .SetClock(TweenClock::Song)
                 .OnComplete([this] { Show(ParDot, false); });
    }
    if (field) {
      const float x = transform()->LocalPosition().x;
      if (idPool == kMultiPool) {
        field->ShowTapLong_Multi(x, yMouse / scaleX);
      } else {
        field->ShowTapLong(x, yMouse / scaleX);
      }
      if (typeNode == 2) field->TapNodeConvert(duration);
    }
  } else if (imgNode) {
    imgNode->color = kDimmed;
  }
  if (OnGameEffect::_instance) OnGameEffect::_instance->CheckStatusTap(idXpos, yNode / scaleX, duration);
}

void InfoNode::TouchUpNode() {
  if (isLongNode) StopHold();
}

void InfoNode::LoseCheckTappingNodeLong() {
  if (isLongNode && isTouchDown) StopHold();
}

// The fill stays where it stands (the tile keeps its colour); the dot jumps to the top.
void InfoNode::StopHold() {
  fill_.Kill();
  dot_.Kill(true);
}

void InfoNode::ContinuesCheckOnScreen(float posCheckOut) {
  if (posCheckOut >= LowerEdge()) Recycle();
}

void InfoNode::CheckConvert(const Sprite* sprNode, const Sprite* sprLineCenter, const Sprite* sprTapLong,
                            bool edm) {
  isShowEDM = edm;
  if (!isConverting) return;
  isConverting = false;
  LoadSkinNode(sprNode, sprLineCenter, sprTapLong);
  if (imgNode) imgNode->type = edm ? ImageType::Tiled : ImageType::Sliced;
}

void InfoNode::OnBoxExit(BoxTrigger& other) {
  if (other.tag() != "LineBottom") return;
  // Only a way out through the bottom counts. A node dealt again while it sat inside the
  // line (the continue set-up, a replay) leaves the line upwards: that is no miss, and the
  // node already has its new entry.
  Vec2 mine[4], line[4];
  if (box2D) {
    box2D->WorldCorners(mine);
    other.WorldCorners(line);
    const float myTop = std::max({mine[0].y, mine[1].y, mine[2].y, mine[3].y});
    const float lineBottom = std::min({line[0].y, line[1].y, line[2].y, line[3].y});
    if (myTop > lineBottom) return;
  }
  SpawnNode* field = SpawnNode::instance;
  if (!isTouchDown && field && !field->LeavesWithTheWin(*this) && field->isLoseCheckHeart()) return;
  Recycle();
}

void InfoNode::Recycle() {
  if (idPool == kMultiPool) {
    gameObject()->SetActive(false);
  } else if (SpawnNode::instance) {
    SpawnNode::instance->SpawnNodeNext(idPool);
  }
}

float InfoNode::LowerEdge() const { return transform()->WorldPosition().y / scaleX; }

void InfoNode::Bind(TypeRegistry& types) {
  types.Register<InfoNode>("InfoNode")
      .Field("rectNode", &InfoNode::rectNode)
      .Field("LineCenter", &InfoNode::LineCenter)
      .Field("TapLong", &InfoNode::TapLong)
      .Field("LongNode", &InfoNode::LongNode)
      .Field("ParDot", &InfoNode::ParDot)
      .Field("ParLineCenter", &InfoNode::ParLineCenter)
      .Field("boxPlus", &InfoNode::boxPlus);
}

}  // namespace tiles
