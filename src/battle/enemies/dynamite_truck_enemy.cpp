/*
 * Drives the truck at its target until it sees it, then sets off its charge. Dead replaces that
 * loop with a burning sequence that ends in the same blast. Between them the flags onFire and
 * dying_ turn away later damage, death and disorientation.
 */
#include "battle/enemies/dynamite_truck_enemy.h"

#include "battle/weapons/base_bullet.h"
#include "battle/weapons/weapon_links.h"
#include "platform/audio/audio_system.h"
#include "platform/physics/rigidbody.h"

namespace ts {

void DynamiteTruckEnemy::Start() {
  BaseStart();
  sqrAttackRadius = attackRadius * attackRadius;
  StartSequence("MainState", MainState());
}

bool DynamiteTruckEnemy::LookAroundForHero() {
  isVisualContactWithPlayer = StandardSight(headingToPlayer);
  return isVisualContactWithPlayer;
}

Sequence DynamiteTruckEnemy::MainState() {
  co_await NextPhysicsStep();
  for (;;) {
    // A silenced truck that sees its target does not explode but keeps driving at it.
    if (LookAroundForHero() && !isSilinced) {
      ExplodeDynamite();
      // Blown up by its own charge: still a kill, with the hero's experience.
      dying_ = true;
      EnemyTank::Dead();
      co_return;
    }
    if (!isRooted)
      if (BaseTank* target = Target()) SetDestination(target->transform().position());
    co_await Wait(kCheckEvery);
  }
}

void DynamiteTruckEnemy::ExplodeDynamite() {
  ++explosions;
  SpawnProjectile(transform().position(), Quaternion::identity());
  PlayWeaponSound(AudioSystem::FindClip("explosion"), 1);
}

void DynamiteTruckEnemy::OnTriggerEnter(Collider& other) {
  if (other.gameObject().layer() == 0 && agent && agent->enabled()) agent->SetVelocity(Vector3::zero());
}

void DynamiteTruckEnemy::TakeDamage(int damage, BaseBullet* bullet) {
  if (onFire || dying_) return;  // burning or gone: the blast is already on its way
  EnemyTank::TakeDamage(damage, bullet);
}

void DynamiteTruckEnemy::Dead() {
  if (onFire || dying_) return;
  // Without this the main loop could set off the charge while the truck burns, giving a second
  // blast.
  StopAllSequences();
  StartSequence("OnFire", OnFire());
}

Sequence DynamiteTruckEnemy::OnFire() {
  onFire = true;
  if (shootFX) shootFX->Play();
  // Read before the agent is switched off, so the body can roll on at the speed the truck had.
  const Vector3 v = agent ? agent->velocity() : Vector3::zero();
  if (agent) agent->SetEnabled(false);
  PlayShootSound();
  if (Rigidbody* rb = gameObject().GetComponent<Rigidbody>()) {
    rb->SetIsKinematic(false);
    rb->SetUseGravity(true);
    rb->SetVelocity(v);
  }
  co_await Wait(kBurnTime);
  ExplodeDynamite();
  if (shootFX) {
    GameObject& fire = shootFX->gameObject();
    // Only a fire on its own object is detached to outlast the truck; one on the truck itself
    // stays.
    if (&fire != &gameObject()) {
      fire.transform().SetParent(nullptr, true);
      StopAndDestroyEffect(fire, 2);
    }
  }
  dying_ = true;
  // The base Dead is called by name because the override would return at once here, onFire being
  // still true.
  EnemyTank::Dead();
}

void DynamiteTruckEnemy::Disorient() {
  if (onFire || dying_) return;
  if (isDisoriented) {
    StopSequence("MainState");
    ClearPath();
    StartSequence("RandomDisorientMovement", RandomDisorientMovement());
  } else {
    StartSequence("MainState", MainState());
  }
}

}  // namespace ts
