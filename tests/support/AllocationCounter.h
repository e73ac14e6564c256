// AllocationCounter: replaces the global operator new and delete so a program can count its
// heap allocations (a steady frame should make none).
//
// The replacements are ordinary definitions, not inline ones (the language forbids inline
// replacements): they live in AllocationCounter.cpp, which the build links into every test or
// benchmark program one of whose files includes this header, and into no other.
#pragma once

#include <atomic>

namespace tiles {

inline std::atomic<long long> gHeapAllocations{0};

// Every heap allocation the program has made so far, from any thread.
inline long long HeapAllocations() { return gHeapAllocations.load(std::memory_order_relaxed); }

}  // namespace tiles
