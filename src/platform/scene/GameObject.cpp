/*
 * Implements a tree in which each parent owns its children through unique_ptr, and parent_ is a
 * plain back pointer kept in step by AddChild and SetParent. Destroy either erases the owning
 * pointer, so the destructor tears down the subtree and tells the hooks, or marks the node and
 * queues it for FlushDestroyed. Which of the two happens depends on one process-wide flag, set by
 * IterationScope. Copying builds the complete new subtree before its references are remapped and
 * its components are told they exist.
 */
#include "platform/scene/GameObject.h"

#include <algorithm>

#include "platform/core/Assert.h"

namespace tiles {
namespace {

struct Registry {
  std::vector<GameObject::FreedHook> freedHooks;
  std::vector<GameObject*> deferred;  // roots of subtrees whose freeing waits for the frame end
  bool iterating = false;
};

Registry& R() {
  static Registry registry;
  return registry;
}

}  // namespace

RectTransform* Component::transform() const { return owner_ ? &owner_->rect() : nullptr; }

// rect_ keeps this address as its owner, which holds because a node can be neither copied nor
// moved.
GameObject::GameObject(std::string objectName) : name(std::move(objectName)), rect_(this) {}

GameObject::~GameObject() {
  // Children first, so hooks see each subtree from the leaves up.
  children_.clear();
  // Runs before components_.clear(), so the hooks receive addresses of components that still
  // exist.
  NotifyFreed();
  components_.clear();
}

void GameObject::NotifyFreed() {
  auto& hooks = R().freedHooks;
  if (hooks.empty()) return;
  for (const auto& c : components_) {
    for (const auto& hook : hooks) hook(c.get());
  }
  for (const auto& hook : hooks) hook(&rect_);
  for (const auto& hook : hooks) hook(this);
}

GameObject* GameObject::GetChild(int index) const {
  if (index < 0 || index >= ChildCount()) return nullptr;
  return children_[static_cast<size_t>(index)].get();
}

GameObject* GameObject::AddChild(std::string childName) {
  auto child = std::make_unique<GameObject>(std::move(childName));
  child->parent_ = this;
  children_.push_back(std::move(child));
  return children_.back().get();
}

// The walk starts at the parent of other, so a node is not its own ancestor, and null gives false.
bool GameObject::IsAncestorOf(const GameObject* other) const {
  for (const GameObject* p = other ? other->parent_ : nullptr; p; p = p->parent_) {
    if (p == this) return true;
  }
  return false;
}

void GameObject::SetParent(GameObject* newParent, bool keepWorld) {
  // A root is refused too: no children_ vector holds its unique_ptr, so there is nothing to hand
  // over.
  if (!newParent || newParent == this || IsAncestorOf(newParent) || !parent_) return;
  // Must be read before the move, because afterwards it would be computed from the new parent.
  const Vec3 world = rect_.WorldPosition();
  auto& siblings = parent_->children_;
  auto it = std::find_if(siblings.begin(), siblings.end(),
                         [this](const auto& c) { return c.get() == this; });
  std::unique_ptr<GameObject> self = std::move(*it);
  siblings.erase(it);
  ++hierarchyChanges_;
  parent_ = newParent;
  newParent->children_.push_back(std::move(self));
  if (keepWorld) rect_.SetWorldPosition(world);
}

int GameObject::SiblingIndex() const {
  if (!parent_) return 0;
  const auto& siblings = parent_->children_;
  for (size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i].get() == this) return static_cast<int>(i);
  }
  return 0;
}

void GameObject::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  const int from = SiblingIndex();
  const int last = static_cast<int>(siblings.size()) - 1;
  const int to = std::clamp(index, 0, last);
  if (from == to) return;
  std::unique_ptr<GameObject> self = std::move(siblings[static_cast<size_t>(from)]);
  siblings.erase(siblings.begin() + from);
  // The index is the final position: moving a from 0 to 2 in [a, b, c, d] leaves [b, c, d] after
  // the erase, and the insert gives [b, c, a, d].
  siblings.insert(siblings.begin() + to, std::move(self));
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_) {
    if (!o->activeSelf_ || o->pendingDestroy_) return false;
  }
  return true;
}

void GameObject::SetActive(bool active) {
  // Showing a node takes nothing out of the active tree, so only a change from active to inactive
  // counts.
  if (activeSelf_ && !active) ++hierarchyChanges_;
  activeSelf_ = active;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  component->owner_ = this;
  Component* raw = component.get();
  components_.push_back(std::move(component));
  // Runs last, so Created() can already reach the owner and find the component in its list.
  raw->Created();
}

Component* GameObject::AddComponentUncreated(std::unique_ptr<Component> component) {
  if (!component) return nullptr;
  component->owner_ = this;
  components_.push_back(std::move(component));
  return components_.back().get();
}

GameObject* GameObject::CloneTree(const GameObject& original, GameObject* parent, CloneMap& map,
                                  std::vector<Component*>& created) {
  GameObject* copy = parent->AddChild(original.name);
  copy->tag = original.tag;
  copy->activeSelf_ = original.activeSelf_;
  // Copied field by field because assigning the whole RectTransform would also overwrite owner_
  // with the original's node.
  RectTransform& r = copy->rect_;
  const RectTransform& o = original.rect_;
  r.anchorMin = o.anchorMin;
  r.anchorMax = o.anchorMax;
  r.pivot = o.pivot;
  r.anchoredPosition = o.anchoredPosition;
  r.sizeDelta = o.sizeDelta;
  r.localZ = o.localZ;
  r.localScale = o.localScale;
  r.localRotationZ = o.localRotationZ;
  map.Add(&original, copy);
  // Registered apart from the node, since a reference may point at the RectTransform itself.
  map.Add(&original.rect_, &copy->rect_);
  for (const auto& c : original.components_) {
    std::unique_ptr<Component> clone = c->Clone();
    clone->owner_ = copy;
    clone->started_ = false;
    map.Add(c.get(), clone.get());
    created.push_back(clone.get());
    copy->components_.push_back(std::move(clone));
  }
  for (const auto& child : original.children_) CloneTree(*child, copy, map, created);
  return copy;
}

GameObject* GameObject::Instantiate(const GameObject& original, GameObject* parent) {
  if (!parent) return nullptr;
  CloneMap map;
  std::vector<Component*> created;
  GameObject* copy = CloneTree(original, parent, map, created);
  // Needs the finished map: a component may refer to a node cloned after it. Created() waits for a
  // second loop so that it sees remapped references throughout the copy.
  for (Component* c : created) c->RemapReferences(map);
  for (Component* c : created) c->Created();
  return copy;
}

void GameObject::Destroy(GameObject* object) {
  if (!object || object->pendingDestroy_) return;
  ++hierarchyChanges_;
  if (R().iterating) {
    // The mark hides the whole subtree through activeInHierarchy(), and makes a second Destroy of
    // this node return early, so it is queued once.
    object->pendingDestroy_ = true;
    R().deferred.push_back(object);
    return;
  }
  if (!object->parent_) {
    // A root is owned by whoever made it; free its contents and leave the node empty.
    object->children_.clear();
    return;
  }
  auto& siblings = object->parent_->children_;
  auto it = std::find_if(siblings.begin(), siblings.end(),
                         [object](const auto& c) { return c.get() == object; });
  if (it != siblings.end()) siblings.erase(it);
}

void GameObject::FlushDestroyed() {
  TILES_ASSERT(!R().iterating);  // the frame's spans have ended before their destroys are freed
  auto& deferred = R().deferred;
  if (deferred.empty()) return;
  // Every listed node is still alive here; free only the topmost ones, since a node inside
  // another listed subtree goes with it.
  std::vector<GameObject*> tops;
  for (GameObject* object : deferred) {
    bool inside = false;
    // If A and its child B are both queued, B finds A marked and is left out; freeing A frees B,
    // and a separate entry for B would dangle. No mark is cleared until this loop has judged every
    // node.
    for (const GameObject* p = object->parent_; p && !inside; p = p->parent_) inside = p->pendingDestroy_;
    if (!inside) tops.push_back(object);
  }
  deferred.clear();
  IterationScope freeingNow(false);
  for (GameObject* object : tops) {
    // Destroy returns early on a marked node, so the mark has to go first.
    object->pendingDestroy_ = false;
    Destroy(object);
  }
}

void GameObject::AddFreedHook(FreedHook hook) { R().freedHooks.push_back(std::move(hook)); }

GameObject::IterationScope::IterationScope(bool iterating) : previous_(R().iterating) {
  R().iterating = iterating;
}

GameObject::IterationScope::~IterationScope() { R().iterating = previous_; }

// Empty parts are skipped, so "/Panel//Button" equals "Panel/Button". Each step takes the first
// child of that name not awaiting destruction and does not go back to try a later namesake.
// Inactive nodes are found as well.
GameObject* GameObject::Find(std::string_view path) const {
  const GameObject* node = this;
  while (!path.empty() && node) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty()) continue;
    const GameObject* next = nullptr;
    for (const auto& child : node->children_) {
      if (child->name == part && !child->pendingDestroy_) {
        next = child.get();
        break;
      }
    }
    node = next;
  }
  return const_cast<GameObject*>(node);
}

// Includes the root's own name, whereas Find called on the root expects a path starting at its
// children.
std::string GameObject::Path() const {
  if (!parent_) return name;
  return parent_->Path() + "/" + name;
}

}  // namespace tiles
