#pragma once
// The game's one seedable random source. Integer ranges are half-open [min, max); real
// ranges include both ends.
#include <cstdint>

#include "platform/quaternion.h"
#include "platform/vector.h"

namespace ts {

class Rng {
 public:
  explicit Rng(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed);

  uint32_t NextU32();
  /// Uniform in [min, max); returns min when max <= min.
  int Range(int min, int max);
  /// Uniform in [min, max], both ends included (order of the bounds does not matter).
  float Range(float min, float max);
  /// Uniform in [0, 1] inclusive.
  float value();
  Vector3 insideUnitSphere();
  Vector2 insideUnitCircle();
  Vector3 onUnitSphere();
  Quaternion rotation();

  uint64_t state() const { return state_; }

 private:
  uint64_t state_ = 0;
  uint64_t inc_ = 0;
};

}  // namespace ts
