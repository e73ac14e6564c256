// Threads: whether this build can start threads of its own.
//
// The desktop always can. A browser page can only when it is cross-origin isolated and the
// build was made with threads: the web page comes in both flavours and loads the one with
// threads where it is isolated. In the one without, which runs everywhere, the work the
// desktop gives to worker threads (sprites rasterised ahead, the simulated ad network's
// timers) runs on the main thread in slices between frames.
#pragma once

namespace tiles {

class Threads {
 public:
  static constexpr bool Available() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return false;
#else
    return true;
#endif
  }
};

}  // namespace tiles
