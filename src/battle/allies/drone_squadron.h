#pragma once
// The laser-drone skill and its squadron. A squadron is a flight-and-targeting controller
// for a few flying drones: they arrive from 20 units to the hero's -x side, gather over
// the hero while no enemy is in range, flock over the closest visible enemy near the hero
// and attack it every `shootCooldown` once they are close (on average within sqrt(10)
// units of their goal point), and leave after `despawnTime`, or at once when the hero
// dies, flying off towards a point 30 units to -x and 20 up from where the hero was;
// 2 seconds later drones, weapons and squadron are gone.
//
// The laser squadron's attack is a burst of `laserDuration` seconds: every
// `laserDamageRate` seconds (the first half a period in) the target takes
// squadronSize x the drone damage, the hero's attack factor applied at the burst's start.
#include <memory>
#include <vector>

#include "battle/core/battle_events.h"
#include "battle/skills/base_skill.h"
#include "platform/audio/audio_clip.h"

namespace ts {

class DroneSystems;
class LaserBeam;
class Rigidbody;

class DroneSquadron : public Behaviour<DroneSquadron> {
 public:
  Ref<GameObject> dronePrefab;
  int squadronSize = 1;        // drones [Limit: >= 1, content check]
  float targetingRange = 10;   // search radius around the hero
  float shootCooldown = 1;     // seconds between bursts
  int damagePerDrone = 0;
  float despawnTime = 20;      // seconds before the drones leave
  Ref<Transform> squadronTarget;
  Ref<Transform> owner;
  Ref<Transform> squadronPositionTarget;
  Quaternion rightRotation = Quaternion::AngleAxis(90, Vector3::up());
  Vector3 averageSquadronPosition;
  Vector3 desiredPosition;
  int flightHeight = 4;
  std::vector<Ref<DroneSystems>> squadronDrones;

  /// Where the owner was last seen: where the drones leave from once it is gone.
  Vector3 lastOwnerPosition;
  bool leaving = false;
  Ref<GameObject> despawnPoint;

  void Start() override;
  void FixedUpdate() override;
  void OnDestroy() override;

  virtual void StartShooting() {}
  virtual void StopShooting() {}
  void RefreshClosestTarget();
  void DespawnDrones();

 protected:
  Sequence WaitingForTarget();
  Sequence ActiveMode();

 private:
  EventSubscription heroDown_;
};

class LaserDroneSquadron : public Behaviour<LaserDroneSquadron, DroneSquadron> {
 public:
  float laserDamageRate = 0.2f;  // seconds between damage ticks
  float laserDuration = 0.5f;    // seconds a burst lasts
  int modifiedDamagePerDrone = 0;
  /// Damage ticks dealt (for tests and reports).
  int ticks = 0;

  void StartShooting() override;
  void StopShooting() override;

 private:
  Sequence DamageSequence();
};

class DroneSystems : public Behaviour<DroneSystems> {
 public:
  Ref<Transform> weapon;  // detached into the world at start
  Ref<LaserBeam> trigger;
  Ref<Rigidbody> rb;
  Ref<DroneSquadron> squadron;
  Vector3 weaponOffset;
  std::shared_ptr<const AudioClip> appearanceSound;

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  /// Places the weapon at the drone and aims it at the squadron's target on the ground.
  void AimWeapon();
};

class LaserDronesSkill : public Behaviour<LaserDronesSkill, BaseSkill> {
 public:
  float timeDuration = 0;  // seconds before the drones leave
  Ref<GameObject> scriptPrefab;
  Ref<LaserDroneSquadron> lastSquadron;

  void SkillMain(Vector3 distance) override;
};

}  // namespace ts
