// Assert: debug checks for what cannot happen: a programmer's error, never bad data.
//
// TILES_ASSERT(cond) stops the program with the condition, file and line when it is false. It
// is live in debug and sanitizer builds (TILES_ASSERTS) and compiles to nothing in release;
// the condition must have no effect the program relies on. Bad data from files or servers
// gets one log line and a safe value instead, never an assert.
#pragma once

#include <cstdio>
#include <cstdlib>

#ifdef TILES_ASSERTS
#define TILES_ASSERT(cond)                                                                  \
  ((cond) ? (void)0                                                                         \
          : (std::fprintf(stderr, "%s:%d: assertion failed: %s\n", __FILE__, __LINE__, #cond), \
             std::abort()))
#else
#define TILES_ASSERT(cond) ((void)sizeof(cond))
#endif
