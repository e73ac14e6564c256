// ChartDensity: how busy a level may be, by difficulty, in touches a second (a double tile is two).
//
// Measured on the twenty shipped levels over any 4 s of their songs: the busiest ask 4.75 to
// 5.25 touches a second (levels 17 to 20), the median level 3.25, the calmest 2.25 (levels 9
// and 10). Hard allows what the busiest ask, normal what the median asks, easy what the calmest
// ask; the made-up levels (from a MIDI file or a recording) keep to these bounds.
#pragma once

#include <string>

namespace tiles {

class ChartDensity {
 public:
  enum class Difficulty { Easy, Normal, Hard };

  static constexpr double kWindow = 4;  // seconds over which the touches are counted

  // Most touches in any kWindow seconds, divided by kWindow.
  static double MaxTouchesPerSecond(Difficulty difficulty);

  // "easy", "normal", "hard"; false for anything else.
  static bool Parse(const std::string& text, Difficulty& difficulty);
};

}  // namespace tiles
