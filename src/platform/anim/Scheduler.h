// Scheduler: scheduled steps as C++20 coroutines, and delayed calls by name.
//
// A step list is a coroutine returning Task:
//
//   Task SpawnNode::SpawnNodeEL() {
//     co_await Seconds(1.5f);
//     SpeedUp();
//   }
//   Scheduler::Start(this, SpawnNodeEL());
//
// Start runs the task at once up to its first wait. `co_await Seconds(s)` resumes on the
// first frame at least s seconds later, and never in the same frame; `co_await NextFrame()`
// resumes next frame; `co_await Until(pred)` resumes on the first frame pred() is true.
// A task belongs to an owner (any pointer, usually a component); it ends when the owner's
// object is freed, or with Stop(owner). Delayed calls are named per owner: Invoke, Cancel.
//
// A task's coroutine frame comes from a recycled block of its size, so a step list started
// again and again (a reward's flight) allocates nothing after its first run.
//
// A step that throws ends every task of its owner; the exception's text goes to the log and
// stays in failure(), which the main loop turns into the end of the run with that error.
#pragma once

#include <coroutine>
#include <cstddef>
#include <exception>
#include <functional>
#include <string>

namespace tiles {

class Task {
 public:
  struct promise_type {
    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    // Frames are recycled: a task started after one of the same size class ended allocates
    // nothing (main thread only, as is the scheduler).
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;

    // What the task waits for; set by the awaitables below.
    enum class Wait { None, Seconds, Frame, Until } wait = Wait::None;
    double resumeAt = 0;
    long long frameAsked = 0;
    std::function<bool()> until;
    std::exception_ptr error;  // what a step threw; its owner's tasks end
  };
  using Handle = std::coroutine_handle<promise_type>;

  Task(Task&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Task& operator=(Task&&) = delete;
  ~Task() {
    if (handle_) handle_.destroy();
  }
  Handle Release() {
    Handle h = handle_;
    handle_ = nullptr;
    return h;
  }

 private:
  explicit Task(Handle h) : handle_(h) {}
  Handle handle_;
};

struct Seconds {
  explicit Seconds(float s) : seconds(s) {}
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const;
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const;
  void await_resume() const noexcept {}
};

struct Until {
  explicit Until(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
  bool await_ready() const { return predicate && predicate(); }
  void await_suspend(Task::Handle h);
  void await_resume() const noexcept {}
};

class Scheduler {
 public:
  // Runs `task` at once up to its first wait, then once a frame as its waits allow.
  static void Start(const void* owner, Task task);
  // Ends every task of `owner` (a task may stop its own owner; it ends at its next wait).
  static void Stop(const void* owner);
  static int RunningCount(const void* owner);

  // Calls `call` after `delay` seconds (at least one frame later) unless cancelled first.
  static void Invoke(const void* owner, const std::string& name, float delay, std::function<void()> call);
  static void Cancel(const void* owner, const std::string& name);
  static void CancelAll(const void* owner);
  static bool IsInvoking(const void* owner, const std::string& name);
  // Inside a delayed call: seconds it runs past its due time (frames fall where they fall);
  // 0 elsewhere.
  static double lateness();

  // The frame loop: resumes due tasks and runs due calls, at the time of this frame.
  static void Tick();
  // The first step that threw since the last Clear: which owner and what it said; "" when none.
  static const std::string& failure();
  // Forgets everything, the failure included (tests build a fresh world; shut-down).
  static void Clear();
};

}  // namespace tiles
