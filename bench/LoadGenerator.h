// A busy machine for a benchmark to run beside: one child process a core on half the machine's
// cores, each spinning through arithmetic over a buffer larger than a core's cache, so the
// benchmark shares the processors and the memory bus as it would with a build or a browser
// beside the game. The children end with the generator, or with the benchmark's process if it
// dies first.
#pragma once

#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

namespace tiles {

class LoadGenerator {
 public:
  // Starts `processes` children; 0 takes half the cores.
  explicit LoadGenerator(unsigned processes = 0) {
    if (processes == 0) processes = std::max(1u, std::thread::hardware_concurrency() / 2);
    const pid_t parent = getpid();
    for (unsigned i = 0; i < processes; ++i) {
      const pid_t pid = fork();
      if (pid == 0) Spin(parent);
      if (pid > 0) children_.push_back(pid);
    }
  }
  ~LoadGenerator() {
    for (pid_t pid : children_) kill(pid, SIGKILL);
    for (pid_t pid : children_) waitpid(pid, nullptr, 0);
  }
  LoadGenerator(const LoadGenerator&) = delete;
  LoadGenerator& operator=(const LoadGenerator&) = delete;

  size_t processes() const { return children_.size(); }

 private:
  // The child's whole life: no return, nothing shared with the parent but the machine. Only
  // system calls before the loop (no heap: another of the parent's threads may have held its
  // lock at the fork).
  [[noreturn]] static void Spin(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(0);  // the parent went before the line above
    constexpr size_t kWords = 8u << 20;  // 64 MB
    void* memory = mmap(nullptr, kWords * sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) _exit(1);
    volatile uint64_t* buffer = static_cast<uint64_t*>(memory);
    uint64_t x = 88172645463325252ull;
    for (size_t i = 0;; i = (i + 4099) % kWords) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      buffer[i] = buffer[i] + x;  // volatile: the loop is the side effect
    }
  }

  std::vector<pid_t> children_;
};

}  // namespace tiles
