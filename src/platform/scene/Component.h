// Component: behaviour or data attached to a GameObject.
//
// Hooks, in the order the engine calls them:
//   Created()   once, when the component is added (or its object copied from a template);
//               instance slots register here.
//   Started()   once, on the first frame the object is active and the component enabled,
//               before its first Update.
//   Update(dt)  every frame while the component is enabled on an active object.
// The owning GameObject owns the component; it is destroyed with its object.
//
// Copies: a template copy clones each component with its copy constructor (see
// ComponentOf<T>) and then calls RemapReferences, so references into the copied subtree
// point at the copy's own objects and components.
#pragma once

#include <memory>
#include <unordered_map>

namespace tiles {

class GameObject;
class RectTransform;

// Original -> copy, for the objects and components of one template copy.
class CloneMap {
 public:
  void Add(const void* original, void* copy) { map_[original] = copy; }
  // The copy of `original` when it lies in the copied subtree, else `original` itself.
  template <class T>
  void Remap(T*& pointer) const {
    if (!pointer) return;
    auto it = map_.find(static_cast<const void*>(pointer));
    if (it != map_.end()) pointer = static_cast<T*>(it->second);
  }

 private:
  std::unordered_map<const void*, void*> map_;
};

class Component {
 public:
  Component() = default;
  Component(const Component&) = default;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  GameObject* gameObject() const { return owner_; }
  RectTransform* transform() const;

  bool enabled = true;

  virtual void Created() {}
  virtual void Started() {}
  virtual void Update(float /*dt*/) {}

  // A copy of this component for a template copy (owner set by the caller).
  virtual std::unique_ptr<Component> Clone() const = 0;
  // Points references into the copied subtree at the copy (see CloneMap).
  virtual void RemapReferences(const CloneMap& /*map*/) {}

 private:
  friend class GameObject;
  friend class FrameLoop;
  GameObject* owner_ = nullptr;
  bool started_ = false;
};

// Implements Clone() with the derived class's copy constructor.
template <class Derived>
class ComponentOf : public Component {
 public:
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
};

}  // namespace tiles
