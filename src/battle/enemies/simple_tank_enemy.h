#pragma once
// The line tank: wanders towards the target, fights in a separate battle state once it
// sees it, and fires single shells with a random spread of whole degrees in [-15, 15).
// Under a general tank it is an escort (`slavery`) and sets no destinations of its own.
#include "battle/enemies/enemy_tank.h"

namespace ts {

class SimpleTankEnemy : public Behaviour<SimpleTankEnemy, EnemyTank> {
 public:
  Vector3 headingToPlayer;
  float sqrAttackRadius = 0;
  float nextShootTime = 0;
  bool isVisualContactWithPlayer = false;
  bool battleState = false;
  bool slavery = false;
  /// The damage factor of the simple tank that started last; enemy turrets use it.
  static inline EngineValue<float> dmgMulti{1};
  Quaternion lastTurretToTargetRotation = Quaternion::identity();

  void Start() override;
  void FixedUpdate() override;
  void Disorient() override;
  void UpdateStats() { sqrAttackRadius = attackRadius * attackRadius; }
  bool LookAroundForHero();
  void Shoot();

 private:
  Sequence MainState();
  Sequence BattleState();
};

}  // namespace ts
