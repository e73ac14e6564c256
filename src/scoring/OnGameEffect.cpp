#include "scoring/OnGameEffect.h"

namespace tiles {

void OnGameEffect::StartPregressStar() {}

void OnGameEffect::RePause_ProgressStar() {}

}  // namespace tiles
