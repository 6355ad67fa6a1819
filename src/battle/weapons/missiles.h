#pragma once
// Missiles steered by forces every physics step: the hero's homing missile, which
// chases an enemy or weaves while it searches for one, and the wobbling unguided
// missile. Both end in a small area blast.
#include "battle/weapons/base_bullet.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/render/effects.h"

namespace ts {

class HomingMissile : public Behaviour<HomingMissile, BaseBullet> {
 public:
  float aoeRadius = 1;
  /// The chased enemy. Its velocity (for the lead) comes from its navigation agent, or
  /// its rigid body when it has no agent (a stationary target), else zero.
  Ref<Transform> target;
  Ref<NavMeshAgent> targetAgent;
  float maxSpeed = 40;     // authored; thrust fades to 0 at this speed
  float speedKoef = 0;     // squared speed ÷ squared maxSpeed
  float sqrMaxSpeed = 0;
  Vector3 targetVect;
  float frameCounter = 0;  // phase of the search weave
  bool lookingForTarget = false;
  /// Switched off by an electromagnetic pulse: no thrust, no search; it drops and bursts.
  bool engineDisabled = false;

  static constexpr float kLaunchSpeed = 3;
  static constexpr float kCruiseHeight = 3;
  static constexpr float kSearchEvery = 0.2f;

  void Start() override;
  void FixedUpdate() override;
  void OnTriggerEnter(Collider& other) override;
  void DestroyBullet() override { ExplodeAoE(); }
  void ExplodeAoE();
  void LookForNewTarget();
  void DisableEngine();
  bool TakeEmp() override {
    if (engineDisabled) return false;
    DisableEngine();
    return true;
  }
  /// Chases the object of `c`: its agent's object when it has an agent.
  void SetTarget(Transform* t);

  static constexpr MethodEntry<HomingMissile> kMethods[] = {{"ExplodeAoE", &HomingMissile::ExplodeAoE},
                                                            {"LookForNewTarget", &HomingMissile::LookForNewTarget}};

 private:
  Vector3 TargetVelocity() const;
};

class UnguidedMissile : public Behaviour<UnguidedMissile, BaseBullet> {
 public:
  float aoeRadius = 1;
  Ref<TrailRenderer> trail;
  float randomOffset = 0;
  static constexpr float kWobbleForce = 30;
  static constexpr float kWobbleRate = 7;  // radians per second of game time

  void Start() override;
  void FixedUpdate() override;
  void DestroyBullet() override;
};

}  // namespace ts
