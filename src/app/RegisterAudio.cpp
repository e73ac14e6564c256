#include "app/Registration.h"

namespace tiles {

void RegisterAudioTypes() {}

}  // namespace tiles
