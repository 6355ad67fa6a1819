/*
 * Drives a quick tank that approaches the target off to one side and fires sweeping bursts. A
 * repeating check refreshes the sight fields, which Riding reads to choose goals and FixedUpdate
 * reads to turn the turret and fire. BurstShoot fixes the pose and drift of a burst in fields that
 * the delayed SpawnBullet calls then advance, so one burst should finish before the next begins.
 * Blindness replaces riding and aimed fire with the random sequences.
 */
#include "battle/enemies/fast_and_small_enemy_tank.h"

#include <algorithm>

#include "battle/core/game_manager.h"
#include "battle/weapons/base_bullet.h"
#include "platform/physics/physics.h"

namespace ts {

void FastAndSmallEnemyTank::Start() {
  BaseStart();
  InvokeRepeating("LookAroundForHero", 0, 0.1f);
  StartSequence("Riding", Riding());
}

void FastAndSmallEnemyTank::FixedUpdate() {
  EnemyTank::FixedUpdate();
  if (!isVisualContactWithPlayer || isSilinced || isDisoriented || !turret) return;
  BaseTank* target = Target();
  if (!target) return;
  headingToPlayer = target->transform().position() - transform().position();
  if (headingToPlayer.sqrMagnitude() > 1e-8f)
    turret->SetRotation(TurnTowards(turret->rotation(), Quaternion::LookRotation(headingToPlayer), turretRotationSpeed,
                                    Time::deltaTime()));
  // For unit vectors 0.95 means within about 18 degrees.
  if (Time::time() > nextShootTime && Vector3::Dot(directionToPlayer, turret->forward()) > 0.95f) {
    nextShootTime = Time::time() + reloadDuration;
    BurstShoot();
  }
}

void FastAndSmallEnemyTank::BurstShoot() {
  if (!spawnerBulletTransform) return;
  PlayShootSound();
  rotationHand = Random::Range(0, 2) == 1 ? 1 : -1;
  const int f = Random::Range(0, 10);
  // The start is turned against the sweep: with f = 6 and hand 1, three bullets leave at about -6,
  // -4.1 and -2.2 degrees.
  burstStartError = Quaternion::LookRotation(spawnerBulletTransform->forward()) *
                    Quaternion::Euler(0, -static_cast<float>(f * rotationHand), 0);
  Vector3 p = spawnerBulletTransform->position();
  spawnPosition = Vector3(p.x, 1, p.z);
  // At 6 units per second and a 0.1 s interval, each bullet starts 0.6 units further on, whatever
  // the tank does after the burst began.
  spawnOffset = (agent ? agent->velocity() : Vector3::zero()) * burstBulletsInterval;
  burstBulletNumber = 0;
  // A quantity of 2.5 still gives three bullets, for i = 0, 1 and 2. The name must match the entry
  // in kMethods.
  for (int i = 0; static_cast<float>(i) < burstBulletsQuantity; ++i)
    Invoke("SpawnBullet", static_cast<float>(i) * burstBulletsInterval);
}

void FastAndSmallEnemyTank::SpawnBullet() {
  // A silenced bullet is dropped without advancing the number or position.
  if (isSilinced) return;
  Quaternion sweep = Quaternion::LookRotation(Vector3(static_cast<float>(burstBulletNumber * rotationHand), 0, 30));
  SpawnProjectile(spawnPosition, burstStartError * sweep);
  spawnPosition += spawnOffset;
  ++burstBulletNumber;
  if (shootFX) shootFX->Play();
}

Sequence FastAndSmallEnemyTank::Riding() {
  co_await NextPhysicsStep();
  for (;;) {
    if (isRooted) {
      co_await NextPhysicsStep();
      continue;
    }
    if (isVisualContactWithPlayer) {
      float stop = agent ? agent->stoppingDistance : 0;
      SetDestination(transform().position() + Random::onUnitSphere() * (stop + 5));
      co_await Wait(Random::Range(0.2f, 1.0f));
    } else {
      Vector3 right = transform().right();
      // The factor 1000 makes this nearly a plain left-or-right choice of 5 units, softened only
      // when the target is almost straight ahead.
      float side = std::clamp(1000 * Vector3::Dot(directionToPlayer, right), -5.0f, 5.0f);
      // The detour shrinks on approach: at half the attack radius k is 0.55, so 5 units become
      // 2.75.
      float k = 0.1f + 0.9f * std::clamp(attackRadius > 0 ? distanceToPlayer / attackRadius : 1.0f, 0.0f, 1.0f);
      if (BaseTank* target = Target()) SetDestination(target->transform().position() - right * side * k);
      co_await Wait(Random::Range(0.3f, 1.0f));
    }
  }
}

void FastAndSmallEnemyTank::Disorient() {
  if (isDisoriented) {
    StopSequence("Riding");
    ClearPath();
    StartSequence("RandomDisorientMovement", RandomDisorientMovement());
    StartSequence("RandomDisorientShooting", RandomDisorientShooting(&nextShootTime, [this] { BurstShoot(); }));
  } else {
    // The random sequences need no stop, as they watch isDisoriented themselves.
    StartSequence("Riding", Riding());
  }
}

}  // namespace ts
