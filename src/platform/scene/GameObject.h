// GameObject: a named node of the object tree.
//
// A node owns its children and its components; destroying it destroys them. Active is
// kept per node (activeSelf); a node is active in the hierarchy when it and every ancestor
// are. Each node has a RectTransform. Copies of templates are deep: components are cloned
// and references inside the copied subtree are remapped.
//
// Contents: tree | activity | components | copies and destruction | lookup
#pragma once

#include <cstdint>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/RectTransform.h"

namespace tiles {

class GameObject {
 public:
  explicit GameObject(std::string name = "GameObject");
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  std::string name;
  std::string tag;

  RectTransform& rect() { return rect_; }
  const RectTransform& rect() const { return rect_; }

  // --- tree
  GameObject* parent() const { return parent_; }
  int ChildCount() const { return static_cast<int>(children_.size()); }
  GameObject* GetChild(int index) const;  // nullptr when out of range
  // Creates a new empty child at the end.
  GameObject* AddChild(std::string childName);
  // Moves this node under `newParent` (at the end). With keepWorld, the world position
  // stays where it is. A node cannot move under itself or a descendant (ignored).
  void SetParent(GameObject* newParent, bool keepWorld = false);
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  bool IsAncestorOf(const GameObject* other) const;

  // --- activity
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);
  // Counts the changes that may take an object out of the active tree (hidden, destroyed,
  // moved): a walk that found objects active knows they still are while it stands still.
  static uint64_t hierarchyChanges() { return hierarchyChanges_; }

  // --- components
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    Attach(std::move(component));
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren() const {
    if (auto* t = GetComponent<T>()) return t;
    for (const auto& child : children_) {
      if (auto* t = child->GetComponentInChildren<T>()) return t;
    }
    return nullptr;
  }
  // Adds a component without calling Created(): the layout loader fills in every field of a
  // screen set first and then calls Created() on each component itself.
  Component* AddComponentUncreated(std::unique_ptr<Component> component);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }

  // --- copies and destruction
  // A deep copy of `original` as the last child of `parent` (components copied, references
  // remapped, Created() called on every copied component).
  static GameObject* Instantiate(const GameObject& original, GameObject* parent);
  // Destroys `object` and its subtree now, unless the frame loop is iterating, in which case
  // it is hidden at once and freed at the end of the frame. Safe with nullptr.
  static void Destroy(GameObject* object);
  // Frees every node whose destruction was deferred (the frame loop calls this).
  static void FlushDestroyed();
  bool IsDestroyed() const { return pendingDestroy_; }

  // Called with each object and component pointer about to be freed, so facilities that
  // keep raw pointers (tweens, triggers) can forget them.
  using FreedHook = std::function<void(const void*)>;
  static void AddFreedHook(FreedHook hook);

  // --- lookup
  // Path of names relative to this node ("Panel/Button"); "" is this node.
  GameObject* Find(std::string_view path) const;
  std::string Path() const;  // names from the root, joined by '/'

  // Marks a span in which destruction is deferred (true) or done at once (false), and puts the
  // previous state back when the span ends, so a nested span never leaves the tree in the
  // wrong mode.
  class IterationScope {
   public:
    explicit IterationScope(bool iterating);
    ~IterationScope();
    IterationScope(const IterationScope&) = delete;
    IterationScope& operator=(const IterationScope&) = delete;

   private:
    bool previous_;
  };

 private:
  void Attach(std::unique_ptr<Component> component);
  void NotifyFreed();
  static GameObject* CloneTree(const GameObject& original, GameObject* parent, CloneMap& map,
                               std::vector<Component*>& created);

  RectTransform rect_;
  GameObject* parent_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool pendingDestroy_ = false;
  static inline uint64_t hierarchyChanges_ = 0;
};

}  // namespace tiles
