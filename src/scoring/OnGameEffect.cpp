#include "scoring/OnGameEffect.h"

namespace tiles {

OnGameEffect::~OnGameEffect() {
  if (_instance == this) _instance = nullptr;
}

void OnGameEffect::Created() {
  if (!_instance) _instance = this;
}

void OnGameEffect::Started() {}

void OnGameEffect::StartPregressStar() {}

void OnGameEffect::RePause_ProgressStar() {}

}  // namespace tiles
