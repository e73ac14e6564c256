#include "flow/LoadOpenGame.h"

#include "platform/LayoutLoader.h"
#include "platform/core/Time.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {

void LoadOpenGame::Started() { Scheduler::Start(this, Boot()); }

// The boot screen's fifth of a second builds the main set behind it, a few milliseconds a
// frame, so the frame that hands over only starts it.
Task LoadOpenGame::Boot() {
  Time::SetTargetFrameRate(60);
  LayoutLoader::PreloadScreenSet("GamePlay");
  co_await Seconds(0.2f);
  LayoutLoader::RequestScreenSet("GamePlay");
}

void LoadOpenGame::Bind(TypeRegistry& types) {
  types.Register<LoadOpenGame>("LoadOpenGame");
}

}  // namespace tiles
