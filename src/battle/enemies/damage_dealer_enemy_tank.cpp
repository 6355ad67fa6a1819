/*
 * Runs the tank as two cooperating parts: Update turns the turret towards the target, while the
 * MainState sequence drives, looks and fires. They share `headingToPlayer`, which Update refreshes
 * and the sight and aim tests read, and the sight flag, which sets the turret's speed. Disorient
 * swaps MainState for random movement and shooting, and starts it again afterwards.
 */
#include "battle/enemies/damage_dealer_enemy_tank.h"

#include "battle/enemies/salvo.h"
#include "battle/weapons/base_bullet.h"

namespace ts {

void DamageDealerEnemyTank::Start() {
  BaseStart();
  sqrAttackRadius = attackRadius * attackRadius;
  StartSequence("MainState", MainState());
}

bool DamageDealerEnemyTank::LookAroundForHero() {
  isVisualContactWithPlayer = StandardSight(headingToPlayer);
  return isVisualContactWithPlayer;
}

void DamageDealerEnemyTank::Update() {
  if (isSilinced || isDisoriented || !turret) return;
  BaseTank* target = Target();
  if (!target) return;
  headingToPlayer = target->transform().position() - transform().position();
  // A heading of almost no length gives LookRotation no direction to face.
  if (headingToPlayer.sqrMagnitude() < 1e-8f) return;
  const float speed = isVisualContactWithPlayer ? turretRotationSpeed : 90;
  turret->SetRotation(TurnTowards(turret->rotation(), Quaternion::LookRotation(headingToPlayer), speed, Time::deltaTime()));
}

Sequence DamageDealerEnemyTank::MainState() {
  co_await NextPhysicsStep();
  for (;;) {
    // Approach until the target is in sight.
    while (!LookAroundForHero()) {
      // A rooted tank sets no new destination but keeps looking on each physics step. Both
      // branches wait, or this loop would never give control back.
      if (isRooted) {
        co_await NextPhysicsStep();
      } else {
        if (BaseTank* target = Target()) SetDestination(target->transform().position() + Random::onUnitSphere() * 3);
        co_await Wait(ChaseWait());
      }
    }
    ClearPath();
    // Fight standing.
    do {
      co_await NextPhysicsStep();
      if (!isSilinced && spawnerBulletTransform && Time::time() > nextShootTime &&
          AlignedWithin(headingToPlayer, spawnerBulletTransform->forward(), 10)) {
        // With a reload of 2, a shot at time 10 allows the next one after 12.
        nextShootTime = Time::time() + reloadDuration;
        Shoot();
      }
    } while (LookAroundForHero());
  }
}

void DamageDealerEnemyTank::Shoot() {
  PlayShootSound();
  lastPellets = FireSalvo(*this, shotgunBulletPrefab.get(), SalvoAim(*this),
                          SalvoShape{.shellOffset = kShellOffset, .fixedPellets = fixedPellets});
}

void DamageDealerEnemyTank::Disorient() {
  // The flag must already hold its new value when this is called, as it decides between entering
  // and leaving the state.
  if (isDisoriented) {
    StopSequence("MainState");
    ClearPath();
    StartSequence("RandomDisorientMovement", RandomDisorientMovement());
    StartSequence("RandomDisorientShooting", RandomDisorientShooting(&nextShootTime, [this] { Shoot(); }));
  } else {
    StartSequence("MainState", MainState());
  }
}

}  // namespace ts
