#include "app/Registration.h"

namespace tiles {

void RegisterContentTypes() {}

}  // namespace tiles
