/*
 * Runs a two-gun commander that recruits nearby simple tanks as an escort. Four sequences work
 * side by side: riding, each gun's firing and the escort's upkeep, all started by StartStates.
 * They share the sight flag and the vector to the target, which a repeating check and Update keep
 * fresh. Riding turns the hull towards a visible target, and that alignment is what lets the main
 * gun fire. Blindness stops the four and starts random behaviour; death releases the escort.
 */
#include "battle/enemies/general_enemy_tank.h"

#include "battle/core/game_manager.h"
#include "battle/weapons/base_bullet.h"
#include "platform/physics/physics.h"

namespace ts {

namespace {
// A tank recruited before its own first frame has no agent field yet: ask its object.
NavMeshAgent* AgentOf(SimpleTankEnemy& t) {
  return t.agent ? t.agent.get() : t.gameObject().GetComponent<NavMeshAgent>();
}
}  // namespace

void GeneralEnemyTank::Start() {
  BaseStart();
  sqrAttackRadius = attackRadius * attackRadius;
  slaves.clear();
  slaves.reserve(static_cast<size_t>(std::max(0, maxSlaves)));
  StartStates();
  InvokeRepeating("LookAroundForHero", 0.5f, 0.1f, [this] { LookAroundForHero(); });
}

void GeneralEnemyTank::StartStates() {
  StartSequence("Riding", Riding());
  StartSequence("SmallGunShooting", SmallGunShooting());
  StartSequence("MainGunShooting", MainGunShooting());
  StartSequence("SlaveMaster", SlaveMaster());
}

bool GeneralEnemyTank::LookAroundForHero() {
  isVisualContactWithPlayer = StandardSight(distanceToPlayer);
  return isVisualContactWithPlayer;
}

void GeneralEnemyTank::Update() {
  if (isSilinced || isDisoriented || !turret) return;
  BaseTank* target = Target();
  if (!target) return;
  distanceToPlayer = target->transform().position() - transform().position();
  if (distanceToPlayer.sqrMagnitude() < 1e-8f) return;
  // Without sight the turret still follows the target, at a fixed 90 degrees per second.
  const float speed = isVisualContactWithPlayer ? turretRotationSpeed : 90;
  turret->SetRotation(TurnTowards(turret->rotation(), Quaternion::LookRotation(distanceToPlayer), speed, Time::deltaTime()));
}

Sequence GeneralEnemyTank::Riding() {
  co_await NextPhysicsStep();
  for (;;) {
    if (isVisualContactWithPlayer) {
      ClearPath();
      // Standing still, the hull keeps turning because the main gun is aimed by the hull and not
      // by the turret.
      while (isVisualContactWithPlayer && !isRooted) {
        Vector3 look(distanceToPlayer.x, 0, distanceToPlayer.z);
        if (look.sqrMagnitude() > 1e-8f)
          transform().SetRotation(
              TurnTowards(transform().rotation(), Quaternion::LookRotation(look), kHullTurn, Time::deltaTime()));
        co_await NextFrame();
      }
      // Needed when the tank is rooted with the target in view: the inner loop is then skipped,
      // and without this wait the outer one would spin forever.
      co_await NextPhysicsStep();
    } else if (isRooted) {
      co_await NextPhysicsStep();
    } else {
      if (BaseTank* target = Target()) SetDestination(target->transform().position());
      co_await Wait(ChaseWait());
      co_await NextPhysicsStep();
    }
  }
}

Sequence GeneralEnemyTank::MainGunShooting() {
  co_await NextPhysicsStep();
  for (;;) {
    if (!isSilinced && isVisualContactWithPlayer && AlignedWithin(distanceToPlayer, transform().forward(), 5)) {
      MainGunShoot();
      co_await Wait(mainGunCD);
    } else {
      co_await NextFrame();
    }
  }
}

void GeneralEnemyTank::MainGunShoot() {
  PlayShootSound();
  Vector3 tp, tv;
  const Vector3 me = transform().position();
  const Vector3 muzzle = me + transform().rotation() * mainGunOffset;
  Vector3 to = transform().forward();
  // A target 20 units ahead crossing at 5 units per second is aimed at about 14 degrees to the
  // side. Without a target the shot follows the hull.
  if (TargetMotion(tp, tv)) to = tp + tv - me;  // one second of lead
  const Quaternion look = to.sqrMagnitude() > 1e-10f ? Quaternion::LookRotation(to) : transform().rotation();
  SpawnFrom(mainGunBulletPrefab.get(), muzzle, look * Quaternion::Euler(0, static_cast<float>(Random::Range(-5, 5)), 0));
  ++mainGunShots;
  if (mainGunShootFx) mainGunShootFx->Play();
}

Sequence GeneralEnemyTank::SmallGunShooting() {
  co_await NextPhysicsStep();
  for (;;) {
    if (!isSilinced && isVisualContactWithPlayer && spawnerBulletTransform &&
        AlignedWithin(distanceToPlayer, spawnerBulletTransform->forward(), 10)) {
      // The burst runs as its own sequence, so the reload counts from its first bullet rather than
      // its last.
      StartSequence("SmallGunShoot", SmallGunShoot());
      co_await Wait(reloadDuration);
    } else {
      co_await NextFrame();
    }
  }
}

Sequence GeneralEnemyTank::SmallGunShoot() {
  const int bullets = singleShotTurret ? 1 : 3;
  for (int i = 0; i < bullets; ++i) {
    // Tested before every bullet, so an EMP cuts a burst short.
    if (isSilinced || !spawnerBulletTransform) co_return;
    if (singleShotTurret && smallGunShot && soundSource && !soundSource->mute) soundSource->PlayOneShot(smallGunShot, 1);
    const Vector3 p = spawnerBulletTransform->position();
    // The spread grows with the index: the first bullet flies straight, and a draw of 4 turns the
    // third by 8 degrees.
    const float turn = static_cast<float>(i * Random::Range(-10, 10));
    SpawnProjectile({p.x, 1, p.z}, Quaternion::LookRotation(spawnerBulletTransform->forward()) * Quaternion::Euler(0, turn, 0));
    ++smallGunShots;
    if (shootFX) shootFX->Play();
    co_await Wait(0.1f);
  }
}

Sequence GeneralEnemyTank::SlaveMaster() {
  for (;;) {
    // Recruiting comes first so that new members get their places in the same pass.
    if (static_cast<int>(slaves.size()) < maxSlaves) SearchForSlaves();
    PositionSlaves();
    co_await Wait(0.5f);
  }
}

void GeneralEnemyTank::SearchForSlaves() {
  if (static_cast<int>(slaves.size()) >= maxSlaves) return;
  const float speed = agent ? agent->speed : 0;
  for (Collider* c : Physics::OverlapSphere(transform().position(), kRecruitRadius, GameManager::enemyLayer)) {
    SimpleTankEnemy* t = c->gameObject().GetComponent<SimpleTankEnemy>();
    // Tanks already in an escort, this one's or another's, are passed over; this also covers a
    // tank found twice through several colliders.
    if (!t || t->slavery || t->currentHealth <= 0) continue;
    slaves.emplace_back(t);
    t->attackRadius = kEscortRange;
    if (NavMeshAgent* a = AgentOf(*t)) {
      if (a->hasPath()) a->ResetPath();
      // With no stopping distance a member drives right up to its place, and the extra unit of
      // speed lets it catch up with the commander.
      a->stoppingDistance = 0;
      a->speed = speed + 1;
    }
    t->UpdateStats();
    t->slavery = true;
    if (static_cast<int>(slaves.size()) >= maxSlaves) break;
  }
}

// The ring lies around the point the commander reaches in one second and does not turn with its
// hull. The step is a whole number of degrees: four members stand 90 apart, seven stand 51 apart
// with a last gap of 54. n must not be zero.
Vector3 GeneralEnemyTank::RingPlace(int k, int n) const {
  const Vector3 ahead = transform().position() + (agent ? agent->velocity() : Vector3::zero());
  return ahead + Quaternion::Euler(0, static_cast<float>((360 / n) * k), 0) * Vector3(0, 0, kRingRadius);
}

void GeneralEnemyTank::PositionSlaves() {
  // Counted before removals, so the ring keeps its old spacing for this pass and closes up in the
  // next.
  const int n = static_cast<int>(slaves.size());
  if (n == 0) return;
  for (size_t k = 0; k < slaves.size(); ++k) {
    SimpleTankEnemy* t = slaves[k].get();
    if (!t) {
      // The member that moves into this place waits for the next pass.
      slaves.erase(slaves.begin() + static_cast<std::ptrdiff_t>(k));
      continue;
    }
    NavMeshAgent* a = AgentOf(*t);
    if (a && a->isOnNavMesh()) a->SetDestination(RingPlace(static_cast<int>(k), n));
  }
}

// Members that still exist get fixed range and speed values, not the ones they had before
// recruiting, and become free for another commander. This is done before the base class announces
// the death.
void GeneralEnemyTank::Dead() {
  for (const Ref<SimpleTankEnemy>& r : slaves) {
    SimpleTankEnemy* t = r.get();
    if (!t) continue;
    t->attackRadius = kReleasedRange;
    if (NavMeshAgent* a = AgentOf(*t)) a->speed = kReleasedSpeed;
    t->UpdateStats();
    t->slavery = false;
  }
  slaves.clear();
  EnemyTank::Dead();
}

void GeneralEnemyTank::Disorient() {
  if (isDisoriented) {
    StopSequence("Riding");
    StopSequence("SmallGunShooting");
    StopSequence("MainGunShooting");
    StopSequence("SlaveMaster");
    // Stopped as well, so that a burst already under way does not go on beside the random fire.
    StopSequence("SmallGunShoot");
    ClearPath();
    StartSequence("RandomDisorientMovement", RandomDisorientMovement());
    // Only the small gun fires blindly. The escort stays recruited but receives no new places
    // until StartStates runs again.
    StartSequence("RandomDisorientShooting", RandomDisorientShooting(&nextShootTime, [this] {
                    StartSequence("SmallGunShoot", SmallGunShoot());
                  }));
  } else {
    StartStates();
  }
}

}  // namespace ts
