#include "platform/anim/Scheduler.h"

#include <algorithm>
#include <new>
#include <vector>

#include "platform/scene/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace tiles {
namespace {

struct Running {
  const void* owner;
  Task::Handle handle;
  bool stopped = false;
};

struct Delayed {
  const void* owner;
  std::string name;
  double dueAt;
  long long frameAsked;
  std::function<void()> call;
  bool cancelled = false;
};

// Waits are given in float seconds; a wait is due when the clock is within this much of
// its end, so 0.2f after twelve frames of 1/60 s is due on the twelfth, not the thirteenth.
constexpr double kDueSlack = 1e-6;

double lateness_ = 0;  // of the delayed call running now

struct State {
  std::vector<Running> tasks;
  std::vector<Delayed> calls;
  bool hookInstalled = false;
  int ticking = 0;
  std::string failure;
};

State& S() {
  static State state;
  return state;
}

void InstallFreedHook() {
  if (S().hookInstalled) return;
  S().hookInstalled = true;
  GameObject::AddFreedHook([](const void* freed) {
    Scheduler::Stop(freed);
    Scheduler::CancelAll(freed);
  });
}

bool Due(const Task::promise_type& p) {
  using Wait = Task::promise_type::Wait;
  switch (p.wait) {
    case Wait::None:
      return true;
    case Wait::Frame:
      return Time::frameCount() > p.frameAsked;
    case Wait::Seconds:
      return Time::frameCount() > p.frameAsked && Time::time() + kDueSlack >= p.resumeAt;
    case Wait::Until:
      return !p.until || p.until();
  }
  return true;
}

std::string TextOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an exception that is not a std::exception";
  }
}

// A step or a delayed call threw: the owner's state is not to be trusted, so all its tasks end, and the run
// hears why.
void Fail(const void* owner, const std::exception_ptr& error) {
  const std::string line = "a scheduled step threw (" + TextOf(error) + "); its owner's steps end";
  Log::Line("%s", line.c_str());
  if (S().failure.empty()) S().failure = line;
  Scheduler::Stop(owner);
}

// Resumes one task; returns false once it has finished.
bool Resume(const void* owner, Task::Handle h) {
  h.promise().wait = Task::promise_type::Wait::None;
  h.resume();
  if (h.promise().error) {
    Fail(owner, h.promise().error);
    return false;
  }
  return !h.done();
}

void Sweep() {
  auto& tasks = S().tasks;
  for (auto& t : tasks) {
    if (t.stopped && t.handle) {
      t.handle.destroy();
      t.handle = nullptr;
    }
  }
  tasks.erase(std::remove_if(tasks.begin(), tasks.end(), [](const Running& t) { return !t.handle; }),
              tasks.end());
  auto& calls = S().calls;
  calls.erase(std::remove_if(calls.begin(), calls.end(), [](const Delayed& d) { return d.cancelled; }),
              calls.end());
}

// Coroutine frames, recycled: a freed frame waits in the list of its size class (64 bytes
// apart) for the next task of that class. Blocks are kept for the run; frames larger than
// the largest class come from the heap each time.
constexpr size_t kFrameGrain = 64;
constexpr size_t kFrameClasses = 64;  // up to 4 KiB
struct FreeFrame {
  FreeFrame* next;
};
FreeFrame* freeFrames[kFrameClasses] = {};

size_t FrameClass(size_t size) { return (size + kFrameGrain - 1) / kFrameGrain - 1; }

// AddressSanitizer still sees a recycled frame used after its task ended: the block is
// poisoned while it waits (but for its link, which the list reads).
void Poison(FreeFrame* frame, size_t size) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_POISON_MEMORY_REGION(reinterpret_cast<char*>(frame) + sizeof(FreeFrame), size - sizeof(FreeFrame));
#else
  (void)frame;
  (void)size;
#endif
}

void Unpoison(void* frame, size_t size) {
#if defined(__SANITIZE_ADDRESS__)
  ASAN_UNPOISON_MEMORY_REGION(frame, size);
#else
  (void)frame;
  (void)size;
#endif
}

}  // namespace

void* Task::promise_type::operator new(std::size_t size) {
  const size_t c = FrameClass(size);
  if (c >= kFrameClasses) return ::operator new(size);
  const size_t block = (c + 1) * kFrameGrain;
  if (FreeFrame* frame = freeFrames[c]) {
    freeFrames[c] = frame->next;
    Unpoison(frame, block);
    return frame;
  }
  return ::operator new(block);
}

void Task::promise_type::operator delete(void* frame, std::size_t size) noexcept {
  const size_t c = FrameClass(size);
  if (c >= kFrameClasses) {
    ::operator delete(frame);
    return;
  }
  auto* free = static_cast<FreeFrame*>(frame);
  free->next = freeFrames[c];
  freeFrames[c] = free;
  Poison(free, (c + 1) * kFrameGrain);
}

void Seconds::await_suspend(Task::Handle h) const {
  auto& p = h.promise();
  p.wait = Task::promise_type::Wait::Seconds;
  p.resumeAt = Time::time() + std::max(0.0f, seconds);
  p.frameAsked = Time::frameCount();
}

void NextFrame::await_suspend(Task::Handle h) const {
  auto& p = h.promise();
  p.wait = Task::promise_type::Wait::Frame;
  p.frameAsked = Time::frameCount();
}

void Until::await_suspend(Task::Handle h) {
  auto& p = h.promise();
  p.wait = Task::promise_type::Wait::Until;
  p.until = std::move(predicate);
}

void Scheduler::Start(const void* owner, Task task) {
  InstallFreedHook();
  Task::Handle h = task.Release();
  if (!h) return;
  S().tasks.push_back({owner, h});
  const size_t index = S().tasks.size() - 1;
  S().ticking++;
  const bool alive = Resume(owner, h);
  S().ticking--;
  Running& self = S().tasks[index];
  if (!alive) self.stopped = true;
  if (S().ticking == 0) Sweep();
}

void Scheduler::Stop(const void* owner) {
  for (auto& t : S().tasks) {
    if (t.owner == owner) t.stopped = true;
  }
  if (S().ticking == 0) Sweep();
}

int Scheduler::RunningCount(const void* owner) {
  int n = 0;
  for (const auto& t : S().tasks) n += (t.owner == owner && !t.stopped) ? 1 : 0;
  return n;
}

void Scheduler::Invoke(const void* owner, const std::string& name, float delay,
                       std::function<void()> call) {
  InstallFreedHook();
  S().calls.push_back(
      {owner, name, Time::time() + std::max(0.0f, delay), Time::frameCount(), std::move(call)});
}

void Scheduler::Cancel(const void* owner, const std::string& name) {
  for (auto& d : S().calls) {
    if (d.owner == owner && d.name == name) d.cancelled = true;
  }
}

void Scheduler::CancelAll(const void* owner) {
  for (auto& d : S().calls) {
    if (d.owner == owner) d.cancelled = true;
  }
}

bool Scheduler::IsInvoking(const void* owner, const std::string& name) {
  for (const auto& d : S().calls) {
    if (d.owner == owner && d.name == name && !d.cancelled) return true;
  }
  return false;
}

void Scheduler::Tick() {
  State& s = S();
  s.ticking++;
  // Tasks started during this tick wait for the next one: only the ones there now run.
  const size_t taskCount = s.tasks.size();
  for (size_t i = 0; i < taskCount; ++i) {
    if (s.tasks[i].stopped || !Due(s.tasks[i].handle.promise())) continue;
    const Task::Handle h = s.tasks[i].handle;
    if (!Resume(s.tasks[i].owner, h)) s.tasks[i].stopped = true;
  }
  const size_t callCount = s.calls.size();
  for (size_t i = 0; i < callCount; ++i) {
    Delayed& d = s.calls[i];
    if (d.cancelled || Time::frameCount() <= d.frameAsked || Time::time() + kDueSlack < d.dueAt) continue;
    d.cancelled = true;
    const void* owner = d.owner;
    std::function<void()> call = std::move(d.call);  // the call may add calls (and move the vector)
    lateness_ = std::max(0.0, Time::time() - d.dueAt);
    try {
      call();
    } catch (...) {
      lateness_ = 0;
      Fail(owner, std::current_exception());
    }
    lateness_ = 0;
  }
  s.ticking--;
  if (s.ticking == 0) Sweep();
}

double Scheduler::lateness() { return lateness_; }

void Scheduler::Clear() {
  for (auto& t : S().tasks) {
    if (t.handle) t.handle.destroy();
  }
  S().tasks.clear();
  S().calls.clear();
  S().failure.clear();
}

const std::string& Scheduler::failure() { return S().failure; }

}  // namespace tiles
