// ChartDensity: how busy a made level may be, by difficulty: the most touches a second in any five
// seconds (a double tile is two). Both imports keep to it, a recording's (RecordingImport) and a
// MIDI file's (MidiImport::TouchBound). Measured on the shipped levels: the busiest of the
// easiest, middle and hardest seven (docs/content.md has the figures).
#pragma once

#include <string>

namespace tiles {

class ChartDensity {
 public:
  enum class Difficulty { Easy, Normal, Hard };

  static constexpr double kWindow = 5;  // seconds over which the touches are counted

  // Most touches in any kWindow seconds, divided by kWindow.
  static double MaxTouchesPerSecond(Difficulty difficulty);

  // "easy", "normal", "hard"; false for anything else.
  static bool Parse(const std::string& text, Difficulty& difficulty);
};

}  // namespace tiles
