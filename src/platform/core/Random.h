// Random: the game's one seeded random generator.
//
// A run seeded with --seed N replays exactly. Ranges follow the game's needs: integers
// exclude the upper end (a die of six faces is Int(0, 6)), floats include both ends.
#pragma once

#include <cstdint>
#include <random>

namespace tiles {

class Random {
 public:
  static void Seed(uint64_t seed);

  static int Int(int minInclusive, int maxExclusive);     // minInclusive when the range is empty
  static float Float(float minInclusive, float maxInclusive);
  static void InsideUnitCircle(float& x, float& y);

 private:
  static std::mt19937_64& Engine();
};

}  // namespace tiles
