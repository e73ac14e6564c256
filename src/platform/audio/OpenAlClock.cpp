/*
 * Queries OpenAL Soft's clock extensions through functions found at run time. Reader keeps the
 * per-source one that both offset reads call, while ReadDeviceClock finds a per-device one itself.
 */
#include "platform/audio/OpenAlClock.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

namespace tiles {
namespace {

// nullptr when the library lacks the extensions.
LPALGETSOURCEI64VSOFT Reader() {
  // Runs once, at the first call, and a nullptr is kept as well, so a context must be current by
  // then.
  static LPALGETSOURCEI64VSOFT fn = [] {
    ALCcontext* context = alcGetCurrentContext();
    ALCdevice* device = context ? alcGetContextsDevice(context) : nullptr;
    if (!device || !alIsExtensionPresent("AL_SOFT_source_latency") ||
        !alcIsExtensionPresent(device, "ALC_SOFT_device_clock")) {
      return static_cast<LPALGETSOURCEI64VSOFT>(nullptr);
    }
    return reinterpret_cast<LPALGETSOURCEI64VSOFT>(alGetProcAddress("alGetSourcei64vSOFT"));
  }();
  return fn;
}

}  // namespace

bool OpenAlClock::IsAvailable() { return Reader() != nullptr; }

// Only after IsAvailable returned true: the pointer is called without a test.
void OpenAlClock::ReadOffsetClock(unsigned source, int64_t out[2]) {
  Reader()(source, AL_SAMPLE_OFFSET_CLOCK_SOFT, out);
}

void OpenAlClock::ReadOffsetLatency(unsigned source, int64_t out[2]) {
  Reader()(source, AL_SAMPLE_OFFSET_LATENCY_SOFT, out);
}

bool OpenAlClock::ReadDeviceClock(int64_t& out) {
  ALCcontext* context = alcGetCurrentContext();
  ALCdevice* device = context ? alcGetContextsDevice(context) : nullptr;
  if (!device || !IsAvailable()) return false;
  static const auto read =
      reinterpret_cast<LPALCGETINTEGER64VSOFT>(alcGetProcAddress(device, "alcGetInteger64vSOFT"));
  // IsAvailable covers only the per-source function, so this one is tested separately.
  if (!read) return false;
  read(device, ALC_DEVICE_CLOCK_SOFT, 1, &out);
  return true;
}

}  // namespace tiles
