/*
 * Runs a sniper that moves in short hops and fires single charged shots. MainState checks the
 * range, moves the tank and, once the reload is over, starts ChargeAndShoot and waits until it is
 * done. Update turns the turret towards the target's current position, or towards `lockRotation`
 * while `isLockRotation` is set. Through that lock the charge takes over the turret: it can point
 * it along a path first, and later freezes it for the shot.
 */
#include "battle/enemies/sniper_tank_enemy.h"

#include "battle/core/game_manager.h"
#include "battle/weapons/base_bullet.h"
#include "platform/nav/nav_mesh.h"
#include "platform/physics/physics.h"

namespace ts {

void SniperTankEnemy::Start() {
  BaseStart();
  sqrAttackRadius = attackRadius * attackRadius;
  StartSequence("MainState", MainState());
}

// Both flags are cleared first, so every early return leaves them false. `distanceToPlayer` is
// updated even when the target is out of range, because MainState needs it for the chase; with no
// target it keeps its old value.
bool SniperTankEnemy::LookAroundForHero() {
  isVisualContactWithPlayer = false;
  isPlayerInAttackRadius = false;
  BaseTank* target = Target();
  if (!target || !turret) return false;
  Transform& aim = target->turret ? *target->turret : target->transform();
  Vector3 t = aim.position(), me = turret->position();
  distanceToPlayer = Vector3(t.x - me.x, 1 - me.y, t.z - me.z);
  isPlayerInAttackRadius = distanceToPlayer.sqrMagnitude() < sqrAttackRadius;
  if (!isPlayerInAttackRadius) return false;
  RaycastHit hit;
  if (Physics::Raycast(transform().position(), distanceToPlayer, hit, attackRadius, GameManager::maskEnemyAimRaycast,
                      QueryTriggerInteraction::Ignore))
    isVisualContactWithPlayer = hit.collider->gameObject().CompareTag("Hero");
  return isVisualContactWithPlayer;
}

void SniperTankEnemy::Update() {
  const float dt = Time::deltaTime();
  BaseTank* target = Target();
  // The range flag changes only when LookAroundForHero runs, while the aim below is renewed every
  // frame.
  if (turret && target && !isSilinced && !isDisoriented && isPlayerInAttackRadius) {
    if (isLockRotation) {
      turret->SetRotation(TurnTowards(turret->rotation(), lockRotation, turretRotationSpeed, dt));
    } else {
      Vector3 t = target->transform().position(), me = turret->position();
      distanceToPlayer = Vector3(t.x - me.x, 1 - me.y, t.z - me.z);
      if (distanceToPlayer.sqrMagnitude() > 1e-8f)
        turret->SetRotation(
            TurnTowards(turret->rotation(), Quaternion::LookRotation(distanceToPlayer), turretRotationSpeed, dt));
    }
  }
  Vector3 v = agent ? agent->velocity() : Vector3::zero();
  if (v.sqrMagnitude() > 1e-8f) {
    Quaternion a = Quaternion::LookRotation(v), b = Quaternion::LookRotation(v, Vector3::down());
    Vector3 right = transform().right();
    // Mirrors the velocity across the hull's long axis: with right (1, 0, 0), (1, 0, 4) becomes
    // (-1, 0, 4). The first four wheels take the direction of travel and the last four the
    // mirrored one, so the two groups steer opposite ways.
    Vector3 r = v - right * (2 * Vector3::Dot(v, right));
    Quaternion c = Quaternion::LookRotation(r), d = Quaternion::LookRotation(r, Vector3::down());
    const Quaternion rots[8] = {a, b, a, b, c, d, c, d};
    for (int i = 0; i < 8; ++i)
      if (wheels[size_t(i)]) wheels[size_t(i)]->SetRotation(rots[i]);
  }
}

Sequence SniperTankEnemy::MainState() {
  for (;;) {
    LookAroundForHero();
    if (isPlayerInAttackRadius) {
      if (!isRooted) {
        SetDestination(transform().position() + Random::onUnitSphere() * 5);
        co_await Wait(ChaseWait());
      }
      if (!isSilinced && Time::time() > nextShootTime) {
        // Ends the hop first, or the tank would drive on during the charge.
        if (agent && agent->hasPath()) {
          agent->ResetPath();
          agent->Warp(transform().position());
        }
        nextShootTime = Time::time() + reloadDuration;
        StartCharge();
        // Matches the waits in ChargeAndShoot: 0.5 + (`chargeTime` - 0.5) + 0.1. With a
        // `chargeTime` of 2 the tank stands for 2.1 s and moves on about when the turret is
        // released. Changing one side means changing the other.
        co_await Wait(chargeTime + 0.1f);
      }
      // Needed so that every pass waits at least once: a rooted tank that is still reloading skips
      // both waits above and would otherwise loop without end.
      co_await NextPhysicsStep();
    } else if (isRooted) {
      co_await NextPhysicsStep();
    } else {
      Vector3 s = distanceToPlayer;
      // Limits the step towards the target to 5 units, to which the random scatter is added.
      if (s.magnitude() > 5) s = s.normalized() * 5;
      SetDestination(transform().position() + s + Random::insideUnitSphere() * 5);
      co_await Wait(ChaseWait());
      co_await NextPhysicsStep();
    }
  }
}

void SniperTankEnemy::StartCharge() { StartSequence("ChargeAndShoot", ChargeAndShoot()); }

Sequence SniperTankEnemy::ChargeAndShoot() {
  // With no clear view the turret is turned to the first corner of the way to the target, kept
  // level. If no path is found, the lock stays off and the turret goes on following the target.
  if (!isVisualContactWithPlayer) {
    NavMeshPath path;
    Vector3 me = transform().position();
    if (NavMesh::CalculatePath(me, me + distanceToPlayer, NavMesh::AllAreas, path) && path.corners.size() > 1) {
      Vector3 bend = path.corners[1] - me;
      bend.y = 0;
      if (bend.sqrMagnitude() > 1e-8f) {
        lockRotation = Quaternion::LookRotation(bend);
        isLockRotation = true;
      }
    }
  }
  if (laserScope) laserScope->SetActive(true);
  PlayShootSound();
  co_await Wait(0.5f);
  // After half a second the turret's actual rotation is frozen, even if it has not finished
  // turning. The shot goes that way, so a target that moves during the remaining charge can get
  // clear of it.
  if (turret) lockRotation = turret->rotation();
  isLockRotation = true;
  co_await Wait(chargeTime - 0.5f);
  // Being silenced by this moment cancels the shot, but the reload set by MainState is spent all
  // the same.
  if (!isSilinced && spawnerBulletTransform) {
    SpawnProjectile(spawnerBulletTransform->position(), Quaternion::LookRotation(spawnerBulletTransform->forward()));
    if (shootFX) shootFX->Play();
  }
  if (laserScope) laserScope->SetActive(false);
  // Holds the turret still for a moment after the shot before Update may turn it to the target
  // again.
  co_await Wait(0.1f);
  isLockRotation = false;
}

void SniperTankEnemy::Disorient() {
  if (isDisoriented) {
    StopSequence("MainState");
    StopSequence("ChargeAndShoot");
    // The stopped charge can no longer switch off its sight or release the turret, so both are
    // done here; a lock left on would hold the turret at an old rotation after recovery.
    if (laserScope) laserScope->SetActive(false);
    isLockRotation = false;
    ClearPath();
    StartSequence("RandomDisorientMovement", RandomDisorientMovement());
    // Disoriented charges never aim along a path.
    isVisualContactWithPlayer = true;
    StartSequence("RandomDisorientShooting", RandomDisorientShooting(&nextShootTime, [this] { StartCharge(); }));
  } else {
    StartSequence("MainState", MainState());
  }
}

}  // namespace ts
