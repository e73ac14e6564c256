// OpenAlClock (engine internals): where an OpenAL source is in what it plays, with the moment
// of the device's clock that position was mixed at and the time until it is heard.
//
// On the desktop these are OpenAL Soft's extensions (AL_SOFT_source_latency with
// ALC_SOFT_device_clock); on a web page, the page's audio context: its current time is the
// device clock and its output latency the time to the ear. Offsets are sample frames since
// the first buffer in the source's queue, in 32.32 fixed point; clocks and latencies are
// nanoseconds.
#pragma once

#include <cstdint>

namespace tiles {

class OpenAlClock {
 public:
  // Whether the current device can tell (checked once, after the device opened).
  static bool IsAvailable();
  // {offset, device clock at that offset}.
  static void ReadOffsetClock(unsigned source, int64_t out[2]);
  // {offset, latency until that offset is heard}.
  static void ReadOffsetLatency(unsigned source, int64_t out[2]);
  // The device's clock now, the one a source's offset is given at; false when it cannot tell.
  static bool ReadDeviceClock(int64_t& out);
};

}  // namespace tiles
