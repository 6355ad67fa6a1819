#pragma once
// The missile carrier: roams towards the target in short hops; once the target is in
// range it stops, aims its launcher at the first bend of the way to the target, waits up
// to 3 s for a clear view and fires a pair of homing missiles splayed 40 degrees apart.
#include <array>

#include "battle/enemies/enemy_tank.h"

namespace ts {

class MissileEnemyTank : public Behaviour<MissileEnemyTank, EnemyTank> {
 public:
  Vector3 distanceToPlayer;   // to the target's aim point, last sight check
  Vector3 ambushTargetPoint;  // to the first bend of the way to the target
  float sqrAttackRadius = 0;
  float nextShootTime = 0;
  bool isVisualContactWithPlayer = false;
  bool isPlayerInAttackRadius = false;
  bool isInAmbush = false;
  std::array<Ref<Transform>, 4> wheels;  // steered wheels (optional)
  /// Sight checks the last ambush made (1 to 15).
  int ambushChecks = 0;

  static constexpr int kAmbushChecks = 15;
  static constexpr float kAmbushCheckEvery = 0.2f;
  static constexpr float kVolleySpacing = 0.15f;  // seconds between the two missiles
  static constexpr float kSideOffset = 0.3f;      // launcher's local x of each missile
  static constexpr float kSplay = 20;             // degrees off the launcher for each

  void Start() override;
  void Update() override;
  void Disorient() override;
  bool LookAroundForHero();

 private:
  Sequence MainState();
  Sequence Ambush();
  Sequence ShootAllMissiles();
};

}  // namespace ts
