#pragma once
// The fast flanker: heads for a point beside the target, hops about while it sees it,
// and fires bursts whose bullets sweep sideways from points that move on with the tank.
#include "battle/enemies/enemy_tank.h"

namespace ts {

class FastAndSmallEnemyTank : public Behaviour<FastAndSmallEnemyTank, EnemyTank> {
 public:
  /// Bullets per burst: one for each of 0, 1, 2, ... below this value.
  float burstBulletsQuantity = 3;
  float burstBulletsInterval = 0.1f;
  Vector3 headingToPlayer;
  Vector3 directionToPlayer;
  float distanceToPlayer = 0;
  float nextShootTime = 0;
  int rotationHand = 1;
  int burstBulletNumber = 0;
  bool isVisualContactWithPlayer = false;
  Quaternion burstStartError = Quaternion::identity();
  Vector3 spawnPosition;
  Vector3 spawnOffset;

  void Start() override;
  void FixedUpdate() override;
  void Disorient() override;
  void LookAroundForHero();
  void BurstShoot();
  void SpawnBullet();

  static constexpr MethodEntry<FastAndSmallEnemyTank> kMethods[] = {
      {"LookAroundForHero", &FastAndSmallEnemyTank::LookAroundForHero},
      {"SpawnBullet", &FastAndSmallEnemyTank::SpawnBullet},
  };

 private:
  Sequence Riding();
};

/// The distance form of the sight check shared by the fast and the melee tank.
struct DistanceSight {
  Vector3 heading, direction;
  float distance = 0;
  bool contact = false;
};
DistanceSight DistanceSightCheck(const Transform& self, const Transform* target, float attackRadius);

}  // namespace ts
