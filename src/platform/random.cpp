/*
 * Generates repeatable pseudo-random numbers and shapes them into ranges, points and rotations.
 * NextU32 is the single source and advances the shared state, so the same seed and the same order
 * of calls give the same results. The retry loops use a varying number of draws.
 */
#include "platform/random.h"

#include <cmath>

namespace ts {

// PCG32 (O'Neill): small, fast and identical on every platform, which determinism needs.
void Rng::Seed(uint64_t seed) {
  state_ = 0;
  // The increment must be odd for the generator to reach its full period.
  inc_ = (seed << 1u) | 1u;
  NextU32();
  state_ += seed ^ 0x853c49e6748fea9bULL;
  NextU32();
}

uint32_t Rng::NextU32() {
  uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + inc_;
  uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  uint32_t rot = static_cast<uint32_t>(old >> 59u);
  return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
}

int Rng::Range(int min, int max) {
  if (max <= min) return min;
  // Widened first, because max - min can overflow an int.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  // Rejection sampling keeps the draw unbiased.
  uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
  uint64_t r;
  // For span 10, 2^32 % 10 is 6, so the six highest draws are retried.
  do {
    r = NextU32();
  } while (r >= limit);
  return static_cast<int>(min + static_cast<int64_t>(r % span));
}

float Rng::value() {
  // 24 bits over [0, 2^24] inclusive of both ends.
  uint32_t r = NextU32() % ((1u << 24) + 1u);
  return static_cast<float>(r) / static_cast<float>(1u << 24);
}

float Rng::Range(float min, float max) { return min + (max - min) * value(); }

Vector3 Rng::insideUnitSphere() {
  for (;;) {
    // Braces fix the evaluation order as x, y, z, which keeps results repeatable.
    Vector3 v{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (v.sqrMagnitude() <= 1.0f) return v;
  }
}

Vector2 Rng::insideUnitCircle() {
  for (;;) {
    Vector2 v{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (v.sqrMagnitude() <= 1.0f) return v;
  }
}

Vector3 Rng::onUnitSphere() {
  for (;;) {
    Vector3 v = insideUnitSphere();
    float m = v.magnitude();
    // Points too near the centre are redrawn, since dividing by their length would be imprecise.
    if (m > 1e-3f) return v / m;
  }
}

Quaternion Rng::rotation() {
  // Shoemake's uniform random rotation.
  float u1 = value(), u2 = value() * 6.28318530718f, u3 = value() * 6.28318530718f;
  float a = std::sqrt(1 - u1), b = std::sqrt(u1);
  return Quaternion::Normalize({a * std::sin(u2), a * std::cos(u2), b * std::sin(u3), b * std::cos(u3)});
}

}  // namespace ts
