#include "flow/LoadOpenGame.h"

#include "platform/LayoutLoader.h"
#include "platform/core/Time.h"
#include "platform/scene/TypeRegistry.h"

namespace tiles {

void LoadOpenGame::Started() { Scheduler::Start(this, Boot()); }

Task LoadOpenGame::Boot() {
  Time::SetTargetFrameRate(60);
  co_await Seconds(0.2f);
  LayoutLoader::RequestScreenSet("GamePlay");
}

void LoadOpenGame::Bind(TypeRegistry& types) {
  types.Register<LoadOpenGame>("LoadOpenGame");
}

}  // namespace tiles
