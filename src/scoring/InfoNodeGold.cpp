/*
 * Sizes, randomly hides and takes one gold node; a hidden node is an inactive object, which the
 * lap's lane-key search passes over.
 */
#include "scoring/InfoNodeGold.h"

#include "audio/SfxManager.h"
#include "platform/input/BoxTrigger.h"
#include "platform/scene/GameObject.h"
#include "platform/core/Random.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {

void InfoNodeGold::SetupSizeNode(float sizeNode) {
  if (!rtfNode) return;
  rtfNode->SetSize({rtfNode->Size().x, sizeNode});
  // The trigger follows the rectangle's height so that the touchable area keeps up with the node's
  // size.
  if (auto* box = rtfNode->gameObject()->GetComponent<BoxTrigger>()) box->size.y = sizeNode;
}

void InfoNodeGold::RandomShowGold() {
  if (Random::Int(0, 6) == 2) gameObject()->SetActive(false);
}

void InfoNodeGold::TouchNodeGold() {
  if (SfxManager::instance) SfxManager::instance->SFX_StarLine();
  gameObject()->SetActive(false);
}

void InfoNodeGold::Bind(TypeRegistry& types) {
  types.Register<InfoNodeGold>("InfoNodeGold").Field("rtfNode", &InfoNodeGold::rtfNode);
}

}  // namespace tiles
