/*
 * Drives a launcher that moves in hops, then halts for an ambush and fires a pair of missiles. The
 * three sequences hand over to each other: MainState ends by starting Ambush, Ambush starts either
 * the volley or MainState, and the volley leads back to MainState. LookAroundForHero refreshes the
 * target vector and range flags they share, and Update turns the turret from the same values. A
 * sequence that is stopped midway breaks this chain, so Disorient has to start it again.
 */
#include "battle/enemies/missile_enemy_tank.h"

#include "battle/weapons/base_bullet.h"
#include "platform/nav/nav_mesh.h"

namespace ts {

void MissileEnemyTank::Start() {
  BaseStart();
  sqrAttackRadius = attackRadius * attackRadius;
  StartSequence("MainState", MainState());
}

// Without a target the flags are cleared but `distanceToPlayer` keeps its last value. Otherwise
// the vector runs from the tank's root to the target at height 1, and the sight ray is cast only
// when the squared distance is in range.
bool MissileEnemyTank::LookAroundForHero() {
  Vector3 tp, tv;
  if (!TargetMotion(tp, tv)) {
    isPlayerInAttackRadius = false;
    isVisualContactWithPlayer = false;
    return false;
  }
  const Vector3 me = transform().position();
  distanceToPlayer = Vector3(tp.x - me.x, 1 - me.y, tp.z - me.z);
  isPlayerInAttackRadius = distanceToPlayer.sqrMagnitude() < sqrAttackRadius;
  isVisualContactWithPlayer = isPlayerInAttackRadius && SightRay(distanceToPlayer);
  return isVisualContactWithPlayer;
}

void MissileEnemyTank::Update() {
  const float dt = Time::deltaTime();
  if (turret && !isSilinced && !isDisoriented && isPlayerInAttackRadius) {
    // Both values are offsets from the tank, not world points, so either can serve as a look
    // direction.
    Vector3 look = isInAmbush ? ambushTargetPoint : distanceToPlayer;
    look.y = 0;  // the launcher stays level; the missiles climb to their aim point
    if (look.sqrMagnitude() > 1e-8f)
      turret->SetRotation(TurnTowards(turret->rotation(), Quaternion::LookRotation(look), turretRotationSpeed, dt));
  }
  const Vector3 v = agent ? agent->velocity() : Vector3::zero();
  if (v.sqrMagnitude() > 1e-8f) {
    const Vector3 right = transform().right();
    // Mirrors the velocity across the hull's long axis: with right (1, 0, 0), a `v` of (2, 0, 3)
    // becomes (-2, 0, 3). Wheels 2 and 3 therefore steer opposite to wheels 0 and 1; the down
    // vector turns a wheel upside down about its rolling direction.
    const Vector3 r = v - right * (2 * Vector3::Dot(v, right));
    if (wheels[0]) wheels[0]->SetRotation(Quaternion::LookRotation(v));
    if (wheels[1]) wheels[1]->SetRotation(Quaternion::LookRotation(v, Vector3::down()));
    if (wheels[2]) wheels[2]->SetRotation(Quaternion::LookRotation(r));
    if (wheels[3]) wheels[3]->SetRotation(Quaternion::LookRotation(r, Vector3::down()));
  }
}

Sequence MissileEnemyTank::MainState() {
  co_await NextPhysicsStep();
  for (;;) {
    LookAroundForHero();
    if (isPlayerInAttackRadius) {
      // One last random hop of up to a second comes before the halt, unless the tank cannot move.
      if (!isRooted) {
        SetDestination(transform().position() + Random::onUnitSphere() * 5);
        co_await Wait(1);
      }
      ClearPath();
      StartSequence("Ambush", Ambush());
      co_return;
    }
    if (isRooted) {
      co_await Wait(0.1f);
      continue;
    }
    // Each hop covers at most 5 units of the way, then is scattered by up to 5 more. A target 20
    // units off therefore adds a step of 5.
    const Vector3 step = Vector3::ClampMagnitude(distanceToPlayer, 5);
    SetDestination(transform().position() + step + Random::insideUnitSphere() * 5);
    co_await Wait(ChaseWait());
  }
}

Sequence MissileEnemyTank::Ambush() {
  const Vector3 me = transform().position();
  NavMeshPath path;
  // No way found: the launcher keeps aiming at the target itself.
  if (NavMesh::CalculatePath(me, me + distanceToPlayer, NavMesh::AllAreas, path) && path.corners.size() >= 2) {
    // Corner 0 is the tank's own position, so corner 1 is the first bend, or the target point
    // itself when the way is straight.
    ambushTargetPoint = path.corners[1] - me;
    isInAmbush = true;
  }
  ambushChecks = 0;
  bool contact = false;
  // The first check is immediate and the other 14 come 0.2 s apart, which takes 2.8 s; the extra
  // wait after a failed search makes it 3 s. Contact only ends the wait early: the volley goes off
  // without it too.
  for (int i = 0; i < kAmbushChecks && !contact; ++i) {
    if (i > 0) co_await Wait(kAmbushCheckEvery);
    ++ambushChecks;
    contact = LookAroundForHero();
  }
  if (!contact) co_await Wait(kAmbushCheckEvery);
  if (!isSilinced && Time::time() > nextShootTime) {
    nextShootTime = Time::time() + reloadDuration;
    StartSequence("ShootAllMissiles", ShootAllMissiles());
  } else {
    StartSequence("MainState", MainState());
  }
  isInAmbush = false;
}

Sequence MissileEnemyTank::ShootAllMissiles() {
  for (float b : {-2.0f, 2.0f}) {
    // Tested for each missile, so being silenced during the pause after the first one cancels the
    // second.
    if (isSilinced || !spawnerBulletTransform) continue;
    Vector3 local = spawnerBulletTransform->localPosition();
    // For `b` = -2 the muzzle moves to local x -0.3 and the missile is turned by -20 degrees; for
    // 2 it is 0.3 and +20.
    local.x = b * kSideOffset / 2;
    spawnerBulletTransform->SetLocalPosition(local);
    const Quaternion rot = Quaternion::LookRotation(spawnerBulletTransform->forward()) * Quaternion::Euler(0, b * kSplay / 2, 0);
    SpawnProjectile(spawnerBulletTransform->position(), rot);
    if (shootFX) shootFX->Play();
    PlayShootSound();
    co_await Wait(kVolleySpacing);
  }
  // A volley fired as a disoriented shot leaves the wandering to the disorientation.
  if (!isDisoriented) StartSequence("MainState", MainState());
}

void MissileEnemyTank::Disorient() {
  if (isDisoriented) {
    StopSequence("MainState");
    StopSequence("Ambush");
    StopSequence("ShootAllMissiles");
    // The stopped Ambush can no longer clear this flag, and Update would go on aiming at the old
    // bend.
    isInAmbush = false;
    ClearPath();
    StartSequence("RandomDisorientMovement", RandomDisorientMovement());
    StartSequence("RandomDisorientShooting", RandomDisorientShooting(&nextShootTime, [this] {
                    StopSequence("ShootAllMissiles");
                    StartSequence("ShootAllMissiles", ShootAllMissiles());
                  }));
  } else {
    // A volley still running would find `isDisoriented` cleared and start MainState a second time
    // by itself.
    StopSequence("ShootAllMissiles");
    StartSequence("MainState", MainState());
  }
}

}  // namespace ts
