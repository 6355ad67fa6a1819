#pragma once
// The sight of the enemies that watch the target by its distance (the fast and the melee
// tank): every tenth of a second LookAroundForHero measures heading, direction and
// distance to the target and whether one ray within the attack radius reaches the hero.
#include "battle/enemies/enemy_tank.h"

namespace ts {

/// The distance form of the sight check.
struct DistanceSight {
  Vector3 heading, direction;
  float distance = 0;
  bool contact = false;
};
DistanceSight DistanceSightCheck(const Transform& self, const Transform* target, float attackRadius);

class DistanceSightEnemy : public Behaviour<DistanceSightEnemy, EnemyTank> {
 public:
  Vector3 headingToPlayer;
  Vector3 directionToPlayer;
  float distanceToPlayer = 0;
  bool isVisualContactWithPlayer = false;

  /// Looks for the battle's target (hero or decoy) and keeps what it found.
  void LookAroundForHero();

  static constexpr MethodEntry<DistanceSightEnemy> kMethods[] = {
      {"LookAroundForHero", &DistanceSightEnemy::LookAroundForHero},
  };
};

}  // namespace ts
