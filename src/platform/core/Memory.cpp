#include "platform/core/Memory.h"

#include <cstdio>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tiles {

void Memory::ReturnLargeBlocks() {
#if defined(__GLIBC__)
  // A fixed threshold: glibc's own starts here and then follows the largest block freed.
  constexpr int kMappedFromBytes = 128 * 1024;
  mallopt(M_MMAP_THRESHOLD, kMappedFromBytes);
#endif
}

double Memory::PeakResidentMegabytes() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  double megabytes = 0;
  while (std::fgets(line, sizeof line, status)) {
    long kilobytes = 0;
    if (std::sscanf(line, "VmHWM: %ld kB", &kilobytes) == 1) megabytes = kilobytes / 1024.0;
  }
  std::fclose(status);
  return megabytes;
}

}  // namespace tiles
