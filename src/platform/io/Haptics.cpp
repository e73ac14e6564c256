/*
 * Plays short rumble pulses on the first SDL haptic device and records each request while the
 * event log is open. Init stores the device only once it is ready to rumble, and Impact takes a
 * null device as nothing to play on, so the other calls work without Init.
 */
#include "platform/io/Haptics.h"

#include <SDL.h>

#include "platform/core/EventLog.h"
#include "platform/core/Log.h"

namespace tiles {
namespace {

struct State {
  bool enabled = true;
  SDL_Haptic* device = nullptr;
};

State& S() {
  static State state;
  return state;
}

}  // namespace

void Haptics::Init() {
  // A second call keeps the open device; after a failed one it tries again.
  if (S().device) return;
  if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) {
    Log::Debug("haptics: not available (%s)", SDL_GetError());
    return;
  }
  if (SDL_NumHaptics() < 1) {
    Log::Debug("haptics: no vibration device; pulses are logged only");
    return;
  }
  SDL_Haptic* device = SDL_HapticOpen(0);
  if (!device || SDL_HapticRumbleInit(device) != 0) {
    Log::Debug("haptics: device 0 cannot rumble (%s); pulses are logged only", SDL_GetError());
    // The device was opened but never stored, so Shutdown could not close it later.
    if (device) SDL_HapticClose(device);
    return;
  }
  S().device = device;
  Log::Debug("haptics: using %s", SDL_HapticName(0) ? SDL_HapticName(0) : "device 0");
}

void Haptics::Shutdown() {
  if (S().device) SDL_HapticClose(S().device);
  // Cleared so that a repeated Shutdown closes nothing twice and Init can open the device again.
  S().device = nullptr;
}

void Haptics::SetEnabled(bool on) { S().enabled = on; }
bool Haptics::IsEnabled() { return S().enabled; }

void Haptics::Impact(HapticKind kind) {
  const bool rigid = kind == HapticKind::Rigid;
  if (EventLog::IsOpen()) EventLog::Write("haptic", {{"kind", rigid ? "rigid" : "light"}, {"on", S().enabled}});
  if (!S().enabled || !S().device) return;
  // A rigid impact is a shorter, stronger pulse than a light one.
  SDL_HapticRumblePlay(S().device, rigid ? 0.9f : 0.35f, rigid ? 25u : 15u);
}

}  // namespace tiles
