/*
 * Runs a tank that circles its target and burns it with a beam in timed bursts. Riding picks the
 * destinations, Update holds the detached turret over the hull and turns it to the target, and
 * FixedUpdate starts BurstShoot when the reload is over and the turret points closely enough.
 * BurstShoot switches the beam on and off, while the damage comes from separate rays cast by
 * DoDamage. Both sequences are started and stopped by name, which lets Disorient cut them short.
 */
#include "battle/enemies/melee_enemy_tank.h"

#include <algorithm>

#include "battle/core/game_manager.h"
#include "battle/enemies/fast_and_small_enemy_tank.h"
#include "platform/physics/physics.h"

namespace ts {

void MeleeEnemyTank::Start() {
  BaseStart();
  InvokeRepeating("LookAroundForHero", 0, 0.1f);
  StartSequence("Riding", Riding());
  if (turret) {
    // The offset has to be read before the turret is detached, because without a parent its local
    // position is its world position.
    turretStartOffset = turret->localPosition();
    turret->SetParent(nullptr, true);
  }
  // The field is scaled in place, so running this twice would scale it twice. The result is
  // truncated: 5 at a multiplier of 1.5 becomes 7.
  laserDamage = static_cast<int>(damageMultiplier * static_cast<float>(laserDamage));
}

void MeleeEnemyTank::Update() {
  if (!turret) return;
  BaseTank* target = Target();
  // Without a target the last heading stays, and the turret keeps turning to it.
  if (target) headingToPlayer = target->transform().position() - transform().position();
  turret->SetPosition(transform().position() + turretStartOffset);
  if (headingToPlayer.sqrMagnitude() > 1e-8f)
    turret->SetRotation(TurnTowards(turret->rotation(), Quaternion::LookRotation(headingToPlayer), turretRotationSpeed,
                                    Time::deltaTime()));
}

void MeleeEnemyTank::FixedUpdate() {
  EnemyTank::FixedUpdate();
  if (!isVisualContactWithPlayer || isSilinced || isDisoriented || !turret) return;
  if (Time::time() > nextShootTime && Vector3::Dot(directionToPlayer, turret->forward()) > 0.95f) {
    // The reload counts from the start of the burst, so the burst's own length is part of it.
    nextShootTime = Time::time() + reloadDuration;
    StartSequence("BurstShoot", BurstShoot());
  }
}

void MeleeEnemyTank::AimLaser() {
  if (!laser) return;
  Transform& beam = laser->transform();
  // The yaw comes from the muzzle and only the pitch from the target, so a turret that lags behind
  // can still miss sideways.
  const Vector3 forward = spawnerBulletTransform ? spawnerBulletTransform->forward() : beam.forward();
  BaseTank* target = Target();
  const Vector3 dir = target ? BeamDirectionTo(beam.position(), forward, target->transform()) : forward;
  if (dir.sqrMagnitude() > 1e-10f) beam.SetRotation(Quaternion::LookRotation(dir));
}

void MeleeEnemyTank::LateUpdate() {
  EnemyTank::LateUpdate();
  // The beam follows the turret's turn and keeps coming down onto the target's body.
  if (laser && laser->isOn()) AimLaser();
}

// With a `shootTime` of 0.6 the ticks fall at about 0, 0.3 and 0.6 s, and the beam goes off right
// after the third.
Sequence MeleeEnemyTank::BurstShoot() {
  AimLaser();
  if (laser) laser->SetActive(true);
  PlayShootSound();
  DoDamage();
  co_await Wait(shootTime / 2);
  DoDamage();
  co_await Wait(shootTime / 2);
  DoDamage();
  if (laser) laser->SetActive(false);
}

void MeleeEnemyTank::DoDamage() {
  if (!laser) return;
  // Time has passed since the last tick, so the beam is aimed again before the ray is cast along
  // it.
  AimLaser();
  RaycastHit hit;
  if (!Physics::Raycast(laser->transform().position(), laser->transform().forward(), hit, attackRadius,
                        GameManager::heroLayer, QueryTriggerInteraction::Ignore))
    return;
  GameObject& go = hit.collider->gameObject();
  BaseTank* tank = go.GetComponent<BaseTank>();
  // The collider hit may sit on a child object, so the tank is also looked for among its parents.
  if (!tank) tank = go.GetComponentInParent<BaseTank>();
  if (tank) tank->TakeDamage(laserDamage, nullptr);
}

Sequence MeleeEnemyTank::Riding() {
  co_await NextPhysicsStep();
  for (;;) {
    if (isRooted) {
      co_await NextPhysicsStep();
      continue;
    }
    BaseTank* target = Target();
    float side = Vector3::Dot(directionToPlayer, transform().right());
    if (isVisualContactWithPlayer) {
      // Keeps the angle below away from zero, or a tank heading straight at or away from the
      // target would stop circling.
      if (side > -0.1f && side < 0.1f) side = side >= 0 ? 0.1f : -0.1f;
      // `u` is the way from the target back to the tank, swung by `side` * 45 degrees: 4.5 degrees
      // at a `side` of 0.1. The goal thus lies a little further round the circle, at the present
      // distance held between 1 and `attackRadius`.
      Vector3 u = Quaternion::AngleAxis(side * 45, Vector3::up()) * (-directionToPlayer);
      if (target)
        SetDestination(target->transform().position() + u * std::clamp(distanceToPlayer, 1.0f, std::max(1.0f, attackRadius)));
      co_await Wait(0.1f);
    } else {
      // The factor of 1000 turns nearly any sideways lean into a limit, 3 or -5. `k` shrinks the
      // detour as the tank closes in: at half of `attackRadius` it is 0.55, so a `side` of 3
      // shifts the goal by 1.65 units.
      side = std::clamp(1000 * side, -5.0f, 3.0f);
      float k = 0.1f + 0.9f * std::clamp(attackRadius > 0 ? distanceToPlayer / attackRadius : 1.0f, 0.0f, 1.0f);
      if (target) SetDestination(target->transform().position() - transform().right() * side * k);
      co_await Wait(Random::Range(0.3f, 1.0f));
    }
  }
}

void MeleeEnemyTank::Disorient() {
  if (isDisoriented) {
    StopSequence("Riding");
    StopSequence("BurstShoot");
    // A stopped burst never reaches its own switch-off, so the beam is put out here.
    if (laser) laser->SetActive(false);
    ClearPath();
    StartSequence("RandomDisorientMovement", RandomDisorientMovement());
  } else {
    StartSequence("Riding", Riding());
  }
}

void MeleeEnemyTank::Dead() {
  // The turret has no parent, so it does not go with the hull and needs its own Destroy; the
  // reference is copied before the base class handles the death.
  Ref<Transform> freeTurret = turret;
  EnemyTank::Dead();
  if (freeTurret) Destroy(&freeTurret->gameObject());
}

}  // namespace ts
