#include "platform/core/Random.h"

#include <cmath>

namespace tiles {

std::mt19937_64& Random::Engine() {
  static std::mt19937_64 engine(20261223u);
  return engine;
}

void Random::Seed(uint64_t seed) { Engine().seed(seed); }

int Random::Int(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive + 1) return minInclusive;
  std::uniform_int_distribution<int> pick(minInclusive, maxExclusive - 1);
  return pick(Engine());
}

float Random::Float(float minInclusive, float maxInclusive) {
  if (!(maxInclusive > minInclusive)) return minInclusive;
  // Draw on a grid that contains both ends, so the upper end can come up too.
  constexpr uint64_t kSteps = 1u << 24;
  std::uniform_int_distribution<uint64_t> pick(0, kSteps);
  const double unit = static_cast<double>(pick(Engine())) / static_cast<double>(kSteps);
  return static_cast<float>(minInclusive + (maxInclusive - minInclusive) * unit);
}

void Random::InsideUnitCircle(float& x, float& y) {
  // Rejection sampling keeps the points uniform over the disc.
  std::uniform_real_distribution<float> coord(-1.0f, 1.0f);
  do {
    x = coord(Engine());
    y = coord(Engine());
  } while (x * x + y * y > 1.0f);
}

}  // namespace tiles
