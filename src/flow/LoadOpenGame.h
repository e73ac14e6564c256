// LoadOpenGame: the boot screen set's script. It sets the target frame rate, waits a moment
// on the boot screen (building the main screen set behind it meanwhile) and hands over to the
// main screen set "GamePlay".
#pragma once

#include "platform/anim/Scheduler.h"
#include "platform/scene/Component.h"

namespace tiles {

class TypeRegistry;

class LoadOpenGame : public ComponentOf<LoadOpenGame> {
 public:
  // Tells the screen layout this class's name, fields and operations (at start-up).
  static void Bind(TypeRegistry& types);

  void Started() override;

 private:
  Task Boot();
};

}  // namespace tiles
