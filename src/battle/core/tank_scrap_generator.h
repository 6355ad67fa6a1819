#pragma once
// The wreck a destroyed tank leaves: a hull piece and a loose turret piece that the tank
// body's death turns to the tank's and the turret's rotation. On its first frame the
// turret may be blown off; after `DisappearTime` both pieces stop colliding with the
// battlefield and sink, and the wreck goes `sinkLifetime` seconds later (a piece that
// collides with nothing would otherwise fall for ever).
#include "platform/engine.h"
#include "platform/random.h"

namespace ts {

class Rigidbody;

class TankScrapGenerator : public Behaviour<TankScrapGenerator> {
 public:
  /// Percent chance that the turret is blown off: 100 always, 1 or 0 never.
  int turretExplodeProbability = 35;
  Ref<Rigidbody> turret;
  Ref<Rigidbody> tankBase;
  /// Strength of the blast on the turret, drawn from [x, y] (a velocity change).
  Vector2 explosionForceRandomRange{6, 9};
  float DisappearTime = 3;
  float sinkLifetime = 2.5f;

  /// Whether this wreck's turret was blown off (set on its first frame).
  bool turretBlown = false;

  void Start() override;
  void DisableCollide();

  /// The blow-off draw: an integer of [1, 100) below the probability.
  static bool DrawBlowOff(Rng& rng, int probability);
};

/// The random source of what debris does (wreck blasts, the crew figure's throw), apart
/// from the battle's own, so that looks never shift what the enemies do. Seeded from the
/// engine's seed on first use.
Rng& DebrisRandom();

}  // namespace ts
