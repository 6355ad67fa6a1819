#pragma once
// The sniper: keeps its distance, stops dead to fire one charged, laser-sighted shot,
// and when the target is behind cover aims along the first leg of the navigation path
// towards it.
#include <array>

#include "battle/enemies/enemy_tank.h"
#include "battle/enemies/laser_beam.h"

namespace ts {

class SniperTankEnemy : public Behaviour<SniperTankEnemy, EnemyTank> {
 public:
  float chargeTime = 0;  // seconds from the start of a charge to the shot (>= 0.5 expected)
  Ref<LaserBeam> laserScope;
  Vector3 distanceToPlayer;
  float sqrAttackRadius = 0;
  float nextShootTime = 0;
  bool isVisualContactWithPlayer = false;
  bool isPlayerInAttackRadius = false;
  bool isLockRotation = false;
  Quaternion lockRotation = Quaternion::identity();
  std::array<Ref<Transform>, 8> wheels;

  void Start() override;
  void Update() override;
  void Disorient() override;
  bool LookAroundForHero();

 private:
  Sequence MainState();
  Sequence ChargeAndShoot();
  void StartCharge();
};

}  // namespace ts
