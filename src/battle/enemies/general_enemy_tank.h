#pragma once
// The general: a boss-like tank that gathers nearby line tanks as its escort and keeps
// them in a ring of radius 3 around the point one second ahead of it. It fights with a
// main gun fixed along its hull (leading shots, fired when the hull lines up within 5
// degrees) and a turret gun firing bursts of three (within 10 degrees); when it sees the
// target it stops and turns its hull at 45 degrees per second. The arena variant's
// turret gun fires one bullet per trigger with its own sound.
#include <memory>
#include <vector>

#include "battle/enemies/enemy_tank.h"
#include "battle/enemies/simple_tank_enemy.h"

namespace ts {

class GeneralEnemyTank : public Behaviour<GeneralEnemyTank, EnemyTank> {
 public:
  Ref<BaseBullet> mainGunBulletPrefab;
  float mainGunCD = 0;  // seconds between two main-gun shots [Limit: > 0]
  Ref<ParticleSystem> mainGunShootFx;
  int maxSlaves = 0;
  Vector3 distanceToPlayer;
  Vector3 mainGunOffset{0.3f, 1, 0.8f};  // muzzle of the main gun in the hull's axes
  float sqrAttackRadius = 0;
  float nextShootTime = 0;
  bool isVisualContactWithPlayer = false;
  std::vector<Ref<SimpleTankEnemy>> slaves;
  /// Arena variant: one turret bullet per trigger, with this sound.
  bool singleShotTurret = false;
  std::shared_ptr<const AudioClip> smallGunShot;
  int mainGunShots = 0, smallGunShots = 0;

  static constexpr float kRecruitRadius = 10;
  static constexpr float kEscortRange = 20;
  static constexpr float kReleasedRange = 10;
  static constexpr float kReleasedSpeed = 5;
  static constexpr float kRingRadius = 3;
  static constexpr float kHullTurn = 45;  // degrees per second while engaging

  void Start() override;
  void Update() override;
  void Disorient() override;
  void Dead() override;
  bool LookAroundForHero();
  void SearchForSlaves();
  void PositionSlaves();
  void MainGunShoot();
  /// Where the escort member at `k` of an escort of `n` is sent (a world point).
  Vector3 RingPlace(int k, int n) const;

 private:
  void StartStates();
  Sequence Riding();
  Sequence SmallGunShooting();
  Sequence MainGunShooting();
  Sequence SlaveMaster();
  Sequence SmallGunShoot();
};

class GeneralEnemyTankArena : public Behaviour<GeneralEnemyTankArena, GeneralEnemyTank> {
 public:
  GeneralEnemyTankArena() { singleShotTurret = true; }
};

}  // namespace ts
