// Haptics: short vibration pulses.
//
// Light and rigid impacts go to SDL's haptic device when the machine has one (phones),
// and are silently skipped otherwise. A global switch turns every pulse off for the whole
// run. Every request is written to the event log as `haptic` {kind, on}, whether or not the
// switch lets it through, so a scripted run shows what the game asked for.
#pragma once

namespace tiles {

enum class HapticKind { Light, Rigid };

class Haptics {
 public:
  // Opens the first haptic device, if any (one log line either way). Safe to skip.
  static void Init();
  static void Shutdown();

  static void SetEnabled(bool on);
  static bool IsEnabled();

  static void Impact(HapticKind kind);
  static void LightImpact() { Impact(HapticKind::Light); }
  static void RigidImpact() { Impact(HapticKind::Rigid); }
};

}  // namespace tiles
