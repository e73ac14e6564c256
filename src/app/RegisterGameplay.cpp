#include "app/Registration.h"

namespace tiles {

void RegisterGameplayTypes() {}

}  // namespace tiles
