// InplaceFunction (engine internals): a callable stored inside the object, never on the heap.
//
// Like std::function, but the callable must fit in Capacity bytes (checked at compile
// time), so building one allocates nothing. The tween engine stores its steps this way,
// since the game builds new tweens on every tap.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace tiles {

template <class Signature, size_t Capacity = 64>
class InplaceFunction;

template <class R, class... Args, size_t Capacity>
class InplaceFunction<R(Args...), Capacity> {
 public:
  InplaceFunction() = default;
  InplaceFunction(std::nullptr_t) {}

  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, InplaceFunction>>>
  InplaceFunction(F&& f) {  // NOLINT: implicit like std::function
    using Fn = std::decay_t<F>;
    static_assert(sizeof(Fn) <= Capacity, "callable too large for InplaceFunction");
    static_assert(alignof(Fn) <= alignof(std::max_align_t), "callable over-aligned");
    new (storage_) Fn(std::forward<F>(f));
    ops_ = &OpsFor<Fn>::table;
  }

  InplaceFunction(const InplaceFunction& o) {
    if (o.ops_) o.ops_->copy(storage_, o.storage_);
    ops_ = o.ops_;
  }
  InplaceFunction(InplaceFunction&& o) noexcept {
    if (o.ops_) o.ops_->move(storage_, o.storage_);
    ops_ = o.ops_;
    o.Reset();
  }
  InplaceFunction& operator=(const InplaceFunction& o) {
    if (this != &o) {
      Reset();
      if (o.ops_) o.ops_->copy(storage_, o.storage_);
      ops_ = o.ops_;
    }
    return *this;
  }
  InplaceFunction& operator=(InplaceFunction&& o) noexcept {
    if (this != &o) {
      Reset();
      if (o.ops_) o.ops_->move(storage_, o.storage_);
      ops_ = o.ops_;
      o.Reset();
    }
    return *this;
  }
  InplaceFunction& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }
  ~InplaceFunction() { Reset(); }

  explicit operator bool() const { return ops_ != nullptr; }
  R operator()(Args... args) const { return ops_->call(storage_, std::forward<Args>(args)...); }

  void Reset() {
    if (ops_) ops_->destroy(storage_);
    ops_ = nullptr;
  }

 private:
  struct Ops {
    R (*call)(const void*, Args&&...);
    void (*copy)(void*, const void*);
    void (*move)(void*, void*);
    void (*destroy)(void*);
  };
  template <class Fn>
  struct OpsFor {
    static R Call(const void* s, Args&&... args) {
      return (*const_cast<Fn*>(static_cast<const Fn*>(s)))(std::forward<Args>(args)...);
    }
    static void Copy(void* d, const void* s) { new (d) Fn(*static_cast<const Fn*>(s)); }
    static void Move(void* d, void* s) { new (d) Fn(std::move(*static_cast<Fn*>(s))); }
    static void Destroy(void* s) { static_cast<Fn*>(s)->~Fn(); }
    static constexpr Ops table{&Call, &Copy, &Move, &Destroy};
  };

  alignas(std::max_align_t) unsigned char storage_[Capacity];
  const Ops* ops_ = nullptr;
};

}  // namespace tiles
