/*
 * Runs every area's registration once; the flag is set before the work, so later calls return at
 * once.
 */
#include "app/Registration.h"

namespace tiles {

void RegisterAllTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterPlatformTypes();
  RegisterRenderTypes();
  RegisterAudioTypes();
  RegisterContentTypes();
  RegisterGameplayTypes();
  RegisterServicesTypes();
  RegisterMenuTypes();
  RegisterEndOfPlayTypes();
}

}  // namespace tiles
