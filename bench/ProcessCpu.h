// Processor time of the benchmark's process so far, every thread's, in milliseconds: the
// figure beside wall time on a machine others share.
#pragma once

#include <ctime>

namespace tiles {

inline double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace tiles
