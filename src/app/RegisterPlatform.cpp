#include "app/Registration.h"

namespace tiles {

void RegisterPlatformTypes() {}

}  // namespace tiles
