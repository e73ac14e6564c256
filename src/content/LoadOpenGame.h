// LoadOpenGame: the boot screen set's script. It sets the target frame rate, waits a moment
// on the boot screen and hands over to the main screen set "GamePlay".
#pragma once

#include "platform/anim/Scheduler.h"
#include "platform/scene/Component.h"

namespace tiles {

class LoadOpenGame : public ComponentOf<LoadOpenGame> {
 public:
  void Started() override;

 private:
  Task Boot();
};

}  // namespace tiles
