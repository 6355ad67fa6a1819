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

/// The enemies' missile: launched at `startSpeed`, it flies under thrust towards a point
/// one unit above the battle's target (a tenth of a second of lead), weaving from side to
/// side, until its engine stops after `radiusAttack` ÷ `startSpeed` seconds; then it falls
/// under gravity, still steering. It ends on the contacts that end a bullet (ContactOf:
/// tanks, walls, the ground; not the reflecting barrier, the shield bubble or a
/// reflecting hero), hurting every tank on the hero layers within `aoeRadius`.
/// [Limit: `maxSpeed` > 0 and `startSpeed` > 0; content check refuses others.]
class EnemyHomingMissile : public Behaviour<EnemyHomingMissile, BaseBullet> {
 public:
  float aoeRadius = 1;
  float maxSpeed = 0;      // thrust while the engine burns; 0 once it is off
  float speedKoef = 0;     // squared speed ÷ sqrMaxSpeed, each physics step
  float sqrMaxSpeed = 0;
  float randomOffset = 0;  // phase of the weave, radians
  Vector3 targetVect;
  Ref<Transform> engine;         // the nozzle, turned for show (optional)
  Ref<ParticleSystem> engineFire;  // the exhaust flame (optional)
  std::shared_ptr<const AudioClip> explosion;
  bool engineOn = true;

  static constexpr float kWeaveForce = 4;

  void Start() override;
  void FixedUpdate() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  void DestroyBullet() override { Explode(); }
  /// Thrust off, gravity on: also what an electromagnetic pulse does to it.
  void DisableEngine();
  bool TakeEmp() override {
    if (!engineOn) return false;
    DisableEngine();
    return true;
  }
  void Explode();
  /// The most it turns this physics step, in degrees: 7 − `speedKoef`, never below 0.
  float MaxTurnPerStep() const;

  static constexpr MethodEntry<EnemyHomingMissile> kMethods[] = {
      {"DisableEngine", &EnemyHomingMissile::DisableEngine}};
};

/// A demolition charge: on its first frame every tank on the hero layers within
/// `explosionRadius` takes `damage`, the effect and sound play and it is gone. It never
/// flies, so its speed is not used.
class EnemyBlast : public Behaviour<EnemyBlast, BaseBullet> {
 public:
  float explosionRadius = 3;
  std::shared_ptr<const AudioClip> explosionSound;
  float soundVolume = 1;
  void Start() override;
  void OnTriggerEnter(Collider&) override {}
  /// Hits counted by the blast (tests read it).
  int lastHits = 0;
};

}  // namespace ts
