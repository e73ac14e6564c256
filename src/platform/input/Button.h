// Button: a press and release on the same usable button calls its bound operation.
//
// The layout binds a button to an operation by name ("SpawnNode.ButtonStart_Click");
// `onClick` holds the resolved call. Copies of a template keep the binding.
#pragma once

#include <functional>
#include <string>

#include "platform/scene/Component.h"

namespace tiles {

class Button : public ComponentOf<Button> {
 public:
  bool interactable = true;  // the usable flag
  std::string binding;       // operation name, for logs and the input script
  std::function<void()> onClick;
  // The layout's binding: the component the operation runs on, and the call. A copy of a
  // template whose target lies inside the copied subtree runs it on the copy's own target.
  Component* target = nullptr;
  std::function<void(Component&)> operation;

  void Click() {
    if (target && operation) operation(*target);
    if (onClick) onClick();
  }
  void RemapReferences(const CloneMap& map) override { map.Remap(target); }
};

}  // namespace tiles
