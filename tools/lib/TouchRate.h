// TouchRate: how fast a level asks for touches: the most in any five seconds, and on average.
//
// A tile is one touch, a double tile two (a long tile is one: holding it asks nothing more).
// The five seconds are the ones ending at each tile, which holds the most any window can.
#pragma once

#include <cstddef>
#include <vector>

namespace tiles {

class LevelChart;

class TouchRate {
 public:
  static constexpr double kWindow = 5;  // seconds

  struct Touch {
    double time = 0;  // seconds into the song
    int count = 1;    // 2 for a double tile
  };

  double peak = 0;  // touches a second in the busiest window
  double mean = 0;  // touches a second from the first tile to the last

  static TouchRate Of(const std::vector<Touch>& touches);  // in time order
  static TouchRate Of(const LevelChart& chart);

  // Whether two touches fall in no window together: kWindow apart, give or take the tenth of a
  // millisecond by which a chart's single-precision times can stray.
  static bool Apart(double earlier, double later) { return later - earlier >= kWindow - 1e-4; }
};

}  // namespace tiles
