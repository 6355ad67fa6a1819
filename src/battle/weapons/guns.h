#pragma once
// The nine gun kinds. They differ only in how many projectiles one shot makes and where
// each starts and points.
#include "battle/weapons/base_gun.h"

namespace ts {

/// One projectile along the muzzle's forward.
class OneGun : public Behaviour<OneGun, BaseGun> {
 public:
  void Shoot(Transform& spawner) override;
};

/// Two projectiles, at yaw − angleVariance and yaw + angleVariance.
class DoubleGun : public Behaviour<DoubleGun, BaseGun> {
 public:
  float angleVariance = 10;  // degrees
  void Shoot(Transform& spawner) override;
};

/// Three projectiles, at yaw − angleVariance, yaw and yaw + angleVariance.
class TripleGun : public Behaviour<TripleGun, BaseGun> {
 public:
  float angleVariance = 10;  // degrees
  void Shoot(Transform& spawner) override;
};

/// `countBullets` pellets, each after its own random delay in [0,
/// maxDelayBetweenBullets], each from the muzzle's pose at that moment (so a turning
/// hero sprays), at yaw + angleVariance × a random number in [−1, 1].
class ShotGun : public Behaviour<ShotGun, BaseGun> {
 public:
  float angleVariance = 10;
  int countBullets = 6;
  float maxDelayBetweenBullets = 0.1f;
  Ref<Transform> spawnerTransform;  // the muzzle of the last shot
  void Shoot(Transform& spawner) override;
  void AddBullet();
  static constexpr MethodEntry<ShotGun> kMethods[] = {{"AddBullet", &ShotGun::AddBullet}};
};

/// One projectile at yaw + a random scatter in [−radiusScatter, radiusScatter].
class BrowningGun : public Behaviour<BrowningGun, BaseGun> {
 public:
  float radiusScatter = 3;  // degrees
  void Shoot(Transform& spawner) override;
};

/// One spinning projectile at height 1: rolled by a random whole number of degrees and
/// given a torque of forward × 180.
class ExplosiveGun : public Behaviour<ExplosiveGun, BaseGun> {
 public:
  static constexpr float kHeight = 1;
  static constexpr float kSpin = 180;
  void Shoot(Transform& spawner) override;
};

/// One gauss beam along the muzzle's forward.
class GaussCannonGun : public Behaviour<GaussCannonGun, BaseGun> {
 public:
  void Shoot(Transform& spawner) override;
};

/// One rocket from one of three tubes behind the muzzle (k in {−1, 0, 1}, 0.2 apart
/// sideways, 0.3 back) at height 1.8 above the muzzle's sideways tilt, climbing at 45°.
class SeekerRocketsGun : public Behaviour<SeekerRocketsGun, BaseGun> {
 public:
  static constexpr float kHeight = 1.8f;
  static constexpr float kBack = 0.3f;
  static constexpr float kTubeSpacing = 0.2f;
  void Shoot(Transform& spawner) override;
};

/// One grenade at height 1 with a random rotation, thrown forward at its startSpeed s
/// and upwards by (b + verticalForce) × s, b rising from −verticalForce next to the
/// target to 0.1 at 12 units or more (b = 0 without a target).
class GrenadeLaucher : public Behaviour<GrenadeLaucher, BaseGun> {
 public:
  float verticalForce = 0.4f;
  static constexpr float kHeight = 1;
  static constexpr float kFullRange = 12;  // units; farther targets get the highest arc
  static constexpr float kSpin = 30;
  void Shoot(Transform& spawner) override;
  /// b of the throw for a target `distance` away (negative: no target).
  float Lift(float distance) const;
};

}  // namespace ts
