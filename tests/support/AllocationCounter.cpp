#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

// Kept out of line, so the compiler never pairs an inlined malloc with a free by itself.
__attribute__((noinline)) void* operator new(std::size_t size) {
  tiles::gHeapAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
