#pragma once
// The melee tank: circles the target at close range and burns it with a laser beam in
// bursts of three ticks. Its turret is a free object placed over the hull every frame,
// so it keeps tracking the target whatever the hull does.
#include "battle/enemies/distance_sight_enemy.h"
#include "battle/enemies/laser_beam.h"

namespace ts {

class MeleeEnemyTank : public Behaviour<MeleeEnemyTank, DistanceSightEnemy> {
 public:
  Ref<LaserBeam> laser;
  int laserDamage = 5;   // one tick; scaled by damageMultiplier on the first frame
  float shootTime = 0.6f;  // one burst (three ticks), seconds
  Vector3 turretStartOffset;
  float nextShootTime = 0;

  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void Disorient() override;
  void Dead() override;
  void LateUpdate() override;
  void DoDamage();
  /// Turns the beam to the turret's yaw, pitched onto the target's body.
  void AimLaser();

 private:
  Sequence Riding();
  Sequence BurstShoot();
};

}  // namespace ts
