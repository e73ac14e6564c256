#include "platform/render/DisplayInsets.h"

namespace tiles {

// SDL tells a desktop window of no edges kept from it.
Insets DisplayInsets::Read() { return {}; }

}  // namespace tiles
