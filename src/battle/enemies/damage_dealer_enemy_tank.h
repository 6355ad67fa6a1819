#pragma once
// The damage dealer: a heavy tank that drives at the target until it sees it, then
// stands and fires a fan of three shells plus a spray of 10 to 19 shotgun pellets
// whenever its gun lines up within 10 degrees and it has reloaded. The arena variant
// fires a fixed spray of three pellets.
#include "battle/enemies/enemy_tank.h"

namespace ts {

class DamageDealerEnemyTank : public Behaviour<DamageDealerEnemyTank, EnemyTank> {
 public:
  Ref<BaseBullet> shotgunBulletPrefab;  // a pellet of the spray
  Vector3 headingToPlayer;
  float sqrAttackRadius = 0;
  float nextShootTime = 0;
  bool isVisualContactWithPlayer = false;
  /// Pellets per salvo; -1: the random spray of 10 to 19.
  int fixedPellets = -1;
  /// Pellets of the last salvo.
  int lastPellets = 0;

  static constexpr float kShellOffset = 0.3f;

  void Start() override;
  void Update() override;
  void Disorient() override;
  bool LookAroundForHero();
  void Shoot();

 private:
  Sequence MainState();
};

/// The arena variant: the same tank with a fixed spray of three pellets.
class DamageDealerEnemyTankArena : public Behaviour<DamageDealerEnemyTankArena, DamageDealerEnemyTank> {
 public:
  DamageDealerEnemyTankArena() { fixedPellets = 3; }
};

}  // namespace ts
