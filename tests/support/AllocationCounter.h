// AllocationCounter: replaces the global operator new and delete so a program can count its
// heap allocations (a steady frame should make none).
//
// The replacements are ordinary definitions, not inline ones (the language forbids inline
// replacements), so include this header from exactly one source file of a program: a second
// file including it would define them twice.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace tiles {

inline std::atomic<long long> gHeapAllocations{0};

// Every heap allocation the program has made so far, from any thread.
inline long long HeapAllocations() { return gHeapAllocations.load(std::memory_order_relaxed); }

}  // namespace tiles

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
