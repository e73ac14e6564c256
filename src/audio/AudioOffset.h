// AudioOffset: the player's own delay of the sound (speakers, headphones, wireless), in
// milliseconds from -300 to +300, default 0; a positive offset shows the tiles later against
// the song. Kept in the progress store (KEY_AUDIO_OFFSET); `--audio-offset MS` sets it for
// one run without storing it. It reaches the play through the song clock's offset.
#pragma once

#include <optional>
#include <string>

namespace tiles {

class AudioOffset {
 public:
  static constexpr int kMost = 300;
  static inline const std::string KEY_AUDIO_OFFSET = "KEY_AUDIO_OFFSET";

  // The command line's offset for this run (nullopt: the stored one holds).
  static void SetForRun(std::optional<int> ms);
  // The offset in force: the run's, else the stored one, clamped.
  static int Current();
  // Stores a new offset (clamped) and applies it, unless the run has its own.
  static void Store(int ms);
  // Hands the offset in force to the song clock.
  static void Apply();
};

}  // namespace tiles
