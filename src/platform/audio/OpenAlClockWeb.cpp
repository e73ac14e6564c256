// The web page's OpenAlClock: emscripten's OpenAL plays through the page's audio context, and
// a source's position is read from that context's clock, so the two always agree.
#include "platform/audio/OpenAlClock.h"

#include <emscripten.h>

#include <cmath>

// Seconds: the source's position from the head of its queue, the context's time, and the
// output's latency (the context's own plus the device's, where the browser tells it).
// clang-format off
EM_JS(int, tiles_al_source_clock, (unsigned source, double* seconds, double* clock, double* latency), {
  var context = AL.currentCtx;
  var src = context && context.sources[source];
  if (!src || !src.bufQueue.length) return 0;
  var audio = context.audioCtx;
  HEAPF64[seconds >> 3] = AL.sourceTell(src) * src.bufQueue[0].frequency;
  HEAPF64[clock >> 3] = audio.currentTime;
  HEAPF64[latency >> 3] = (audio.baseLatency || 0) + (audio.outputLatency || 0);
  return 1;
});
// Seconds of the context's clock, or -1 with no context.
EM_JS(double, tiles_al_context_clock, (), {
  var context = AL.currentCtx;
  return context ? context.audioCtx.currentTime : -1;
});
// clang-format on

namespace tiles {
namespace {

void Read(unsigned source, int64_t out[2], bool latency) {
  double frames = 0, clock = 0, lag = 0;
  if (!tiles_al_source_clock(source, &frames, &clock, &lag)) {
    out[0] = out[1] = 0;
    return;
  }
  out[0] = static_cast<int64_t>(std::floor(frames * 4294967296.0));
  out[1] = static_cast<int64_t>((latency ? lag : clock) * 1e9);
}

}  // namespace

bool OpenAlClock::IsAvailable() { return true; }

void OpenAlClock::ReadOffsetClock(unsigned source, int64_t out[2]) { Read(source, out, false); }

void OpenAlClock::ReadOffsetLatency(unsigned source, int64_t out[2]) { Read(source, out, true); }

bool OpenAlClock::ReadDeviceClock(int64_t& out) {
  const double clock = tiles_al_context_clock();
  if (clock < 0) return false;
  out = static_cast<int64_t>(clock * 1e9);
  return true;
}

}  // namespace tiles
