#pragma once
// The dynamite truck: drives straight at the target and blows itself up as soon as it
// sees it. Destroyed by damage it catches fire, rolls on under physics for 2 s and then
// explodes all the same. Its `bulletPrefab` is the blast (an EnemyBlast projectile), its
// `shootFX` the fire and its `shootSound` the sound of catching fire.
#include "battle/enemies/enemy_tank.h"

namespace ts {

class DynamiteTruckEnemy : public Behaviour<DynamiteTruckEnemy, EnemyTank> {
 public:
  Vector3 headingToPlayer;
  float sqrAttackRadius = 0;
  bool isVisualContactWithPlayer = false;
  bool onFire = false;  // destroyed and burning before it explodes
  /// Blasts set off (at most one).
  int explosions = 0;

  static constexpr float kCheckEvery = 0.2f;
  static constexpr float kBurnTime = 2;

  void Start() override;
  void Disorient() override;
  /// Death by damage: the fire, then the blast and the base death.
  void Dead() override;
  void TakeDamage(int damage, BaseBullet* bullet) override;
  void OnTriggerEnter(Collider& other) override;
  bool LookAroundForHero();
  void ExplodeDynamite();

 private:
  Sequence MainState();
  Sequence OnFire();
  bool dying_ = false;
};

}  // namespace ts
