/*
 * Runs a line tank whose moving and shooting are separate sequences. MainState checks the sight,
 * picks destinations and starts BattleState when the target comes into view; BattleState fires
 * while the contact lasts, then searches for a while and clears `battleState`. FixedUpdate turns
 * the turret according to the same two flags, so it follows whatever the sequences last set.
 */
#include "battle/enemies/simple_tank_enemy.h"

#include "battle/core/base_tank.h"
#include "battle/weapons/base_bullet.h"

namespace ts {


void SimpleTankEnemy::Start() {
  BaseStart();
  UpdateStats();
  StartSequence("MainState", MainState());
  dmgMulti = damageMultiplier;
}

bool SimpleTankEnemy::LookAroundForHero() {
  isVisualContactWithPlayer = StandardSight(headingToPlayer);
  return isVisualContactWithPlayer;
}

void SimpleTankEnemy::FixedUpdate() {
  EnemyTank::FixedUpdate();
  if (isSilinced || isDisoriented || !turret) return;
  const float dt = Time::deltaTime();
  if (BaseTank* target = Target()) headingToPlayer = target->transform().position() - transform().position();
  // There are three cases: in view, the turret follows the target and its rotation is remembered;
  // in battle without a view, it returns to that remembered rotation at speed 90; otherwise it
  // swings back in line with the hull at 45.
  if (isVisualContactWithPlayer) {
    if (headingToPlayer.sqrMagnitude() > 1e-8f)
      turret->SetRotation(TurnTowards(turret->rotation(), Quaternion::LookRotation(headingToPlayer), turretRotationSpeed, dt));
    lastTurretToTargetRotation = turret->rotation();
  } else if (battleState) {
    turret->SetRotation(TurnTowards(turret->rotation(), lastTurretToTargetRotation, 90, dt));
  } else {
    turret->SetRotation(TurnTowards(turret->rotation(), transform().rotation(), 45, dt));
  }
}

Sequence SimpleTankEnemy::MainState() {
  co_await NextPhysicsStep();
  for (;;) {
    LookAroundForHero();
    const float stop = agent ? agent->stoppingDistance : 0;
    if (isVisualContactWithPlayer) {
      // The flag keeps a second BattleState from being started while one is still fighting or
      // searching.
      if (!battleState) {
        battleState = true;
        StartSequence("BattleState", BattleState());
      }
      // About nine passes in ten pick a new spot. The radius is larger than the stopping distance,
      // since a goal within that distance would count as reached at once.
      if (Random::value() > 0.1f && !slavery) SetDestination(transform().position() + Random::onUnitSphere() * (stop + 2));
      co_await Wait(Random::Range(0.2f, 0.7f));
    } else {
      if (!isRooted) {
        if (battleState && !slavery && Random::value() > 0.4f) {
          // Leans the random hop a third of the way to where the target was last headed for: 9
          // units away adds 3.
          SetDestination(transform().position() + Random::onUnitSphere() * (stop + 3) + headingToPlayer / 3);
        } else if (!battleState && !slavery) {
          if (BaseTank* target = Target()) SetDestination(target->transform().position() + Random::onUnitSphere() * 3);
        }
      }
      co_await Wait(Random::Range(0.2f, 2.0f));
    }
  }
}

Sequence SimpleTankEnemy::BattleState() {
  // This loop does not look for itself; it relies on MainState, running alongside, to refresh the
  // flag.
  while (isVisualContactWithPlayer) {
    co_await NextPhysicsStep();
    if (isSilinced || !turret) continue;
    if (Time::time() > nextShootTime && Vector3::Dot(turret->forward(), headingToPlayer) > 0.9f) {
      nextShootTime = Time::time() + reloadDuration;
      Shoot();
    }
  }
  // Searches for up to 5 s, 25 checks 0.2 s apart. Finding the target also ends this sequence, and
  // MainState then starts a new one because `battleState` is false again.
  for (int i = 0; i < 25; ++i) {
    co_await Wait(0.2f);
    if (LookAroundForHero()) break;
  }
  battleState = false;
}

void SimpleTankEnemy::Shoot() {
  if (!spawnerBulletTransform) return;
  PlayShootSound();
  Vector3 p = spawnerBulletTransform->position();
  // The spread is applied after the muzzle's rotation, so it is a yaw about the muzzle's own up
  // axis.
  Quaternion rot = Quaternion::LookRotation(spawnerBulletTransform->forward()) *
                   Quaternion::Euler(0, static_cast<float>(Random::Range(-15, 15)), 0);
  SpawnProjectile({p.x, 1, p.z}, rot);
  if (shootFX) shootFX->Play();
}

void SimpleTankEnemy::Disorient() {
  if (isDisoriented) {
    StopSequence("MainState");
    StopSequence("BattleState");
    // The stopped BattleState cannot clear its flag; left set, it would keep MainState from ever
    // starting another battle.
    battleState = false;
    ClearPath();
    StartSequence("RandomDisorientMovement", RandomDisorientMovement());
    StartSequence("RandomDisorientShooting", RandomDisorientShooting(&nextShootTime, [this] { Shoot(); }));
  } else {
    StartSequence("MainState", MainState());
  }
}

}  // namespace ts
