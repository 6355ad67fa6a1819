#pragma once
// The fast flanker: heads for a point beside the target, hops about while it sees it,
// and fires bursts whose bullets sweep sideways from points that move on with the tank.
#include "battle/enemies/distance_sight_enemy.h"

namespace ts {

class FastAndSmallEnemyTank : public Behaviour<FastAndSmallEnemyTank, DistanceSightEnemy> {
 public:
  /// Bullets per burst: one for each of 0, 1, 2, ... below this value.
  float burstBulletsQuantity = 3;
  float burstBulletsInterval = 0.1f;
  float nextShootTime = 0;
  int rotationHand = 1;
  int burstBulletNumber = 0;
  Quaternion burstStartError = Quaternion::identity();
  Vector3 spawnPosition;
  Vector3 spawnOffset;

  void Start() override;
  void FixedUpdate() override;
  void Disorient() override;
  void BurstShoot();
  void SpawnBullet();

  static constexpr MethodEntry<FastAndSmallEnemyTank> kMethods[] = {
      {"SpawnBullet", &FastAndSmallEnemyTank::SpawnBullet},
  };

 private:
  Sequence Riding();
};

}  // namespace ts
