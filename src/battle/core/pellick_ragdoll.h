#pragma once
// The crew figure thrown out of a destroyed tank (the tank catalogue places it 1 unit
// above the tank). On its first frame every rigid body under it gets one push in a
// random direction, each body its own strength; the figure goes after `lifetime`.
#include "platform/engine.h"
#include "platform/random.h"

namespace ts {

class PellickRagdoll : public Behaviour<PellickRagdoll> {
 public:
  /// Seconds until the figure removes itself.
  float lifetime = 4;

  void Start() override;

  /// The three integers of [-100, 100), normalised; zero when shorter than 1e-5.
  static Vector3 DrawDirection(Rng& rng);
  /// The force of one body: an integer of [300, 400).
  static int DrawForce(Rng& rng) { return rng.Range(300, 400); }
};

}  // namespace ts
