#include "app/Registration.h"

namespace tiles {

void RegisterRenderTypes() {}

}  // namespace tiles
