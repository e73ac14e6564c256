// Button: a press and release on the same usable button calls its bound operation.
//
// The layout binds a button to an operation by name ("SpawnNode.ButtonStart_Click");
// `onClick` holds the resolved call. Copies of a template keep the binding.
#pragma once

#include <functional>
#include <string>

#include "platform/Component.h"

namespace tiles {

class Button : public ComponentOf<Button> {
 public:
  bool interactable = true;  // the usable flag
  std::string binding;       // operation name, for logs and the input script
  std::function<void()> onClick;

  void Click() {
    if (onClick) onClick();
  }
};

}  // namespace tiles
