/*
 * Holds the touch limit of each difficulty and turns a difficulty's name into its value.
 */
#include "content/ChartDensity.h"

namespace tiles {

double ChartDensity::MaxTouchesPerSecond(Difficulty difficulty) {
  switch (difficulty) {
    // Over the 5-second window this allows 13 touches.
    case Difficulty::Easy: return 2.6;
    case Difficulty::Normal: return 3.4;
    case Difficulty::Hard: return 5.0;
  }
  return 3.4;
}

bool ChartDensity::Parse(const std::string& text, Difficulty& difficulty) {
  // The match is exact, and a failed one leaves difficulty unchanged.
  if (text == "easy") difficulty = Difficulty::Easy;
  else if (text == "normal") difficulty = Difficulty::Normal;
  else if (text == "hard") difficulty = Difficulty::Hard;
  else return false;
  return true;
}

}  // namespace tiles
