/*
 * Drives an artillery boss that rides while its gun is stowed and fires while it is deployed.
 * PassiveState approaches, flees or sidesteps until the target is in range and outside the blind
 * zone, then DeployGun leads after a delay to ActiveState; HideGun leads back the same way. Both
 * states act on the flags that UpdateDistanceToPlayer sets, and sqrAttakRadius changes with the
 * gun's state. Update turns the hull and the gun mount separately from these sequences. Disorient
 * breaks the cycle at any point and later restarts it from PassiveState.
 */
#include "battle/bosses/artemis_tank_enemy.h"

#include <algorithm>
#include <cmath>

#include "battle/bosses/artillery_aim.h"
#include "battle/core/game_manager.h"
#include "battle/weapons/artillery_strike.h"
#include "battle/weapons/base_bullet.h"
#include "platform/nav/nav_mesh.h"
#include "platform/physics/rigidbody.h"

namespace ts {

namespace {
Vector3 Flat(Vector3 v) { return Vector3(v.x, 0, v.z); }
}  // namespace

// Degrees per second: 180 at rest, 148.5 at speed 5, and 54 from speed 10 on.
float ArtemisTankEnemy::HullTurnRate(float v) { return 180 * (1 - 0.7f * std::min(v * v / 100, 1.0f)); }

float ArtemisTankEnemy::FleeWait(float remaining, float speed) {
  // Written as a negated test so that a speed that is not a number is caught too.
  if (!(speed > 0) || !std::isfinite(remaining) || !std::isfinite(speed)) return 0.5f;
  // 12 units left at speed 6 give 2 seconds; very short or long routes are held to 0.5 and 3.
  return std::clamp(remaining / speed, 0.5f, 3.0f);
}

int ArtemisTankEnemy::AreaMask() const { return agent ? agent->areaMask : NavMesh::AllAreas; }

void ArtemisTankEnemy::Start() {
  BaseStart();
  stowedSqrRadius = attackRadius * attackRadius;
  deployedSqrRadius = stowedSqrRadius * kDeployedBand;
  sqrAttakRadius = stowedSqrRadius;
  sqrMinAttackRaduis = minAttackRaduis * minAttackRaduis;
  if (bulletPrefab)
    if (auto* strike = bulletPrefab->gameObject().GetComponent<ArtilleryStrike>()) telegraphTiming = strike->telegraphTiming;
  if (agent) {
    rideSpeed = agent->speed;
    // Update turns the hull itself, so that it can also drive in reverse.
    agent->updateRotation = false;
  }
  // Until InitialActivation starts the first state, the boss just rides towards the world's
  // origin.
  SetDestination(Vector3::zero());
  Invoke("InitialActivation", static_cast<float>(Random::Range(3, 5)));
}

void ArtemisTankEnemy::InitialActivation() { StartSequence("PassiveState", PassiveState()); }

void ArtemisTankEnemy::Update() {
  const float dt = Time::deltaTime();
  if (!isRooted && agent && agent->enabled() && !agent->isStopped() && agent->hasPath()) {
    const Vector3 v = Flat(agent->velocity());
    if (v.sqrMagnitude() > 1e-8f) {
      const Vector3 f = Flat(transform().forward());
      const float b = Vector3::Dot(f, v.normalized());
      // Travel towards the rear half keeps the hull's back to the direction of motion, so it
      // reverses instead of turning round.
      const Vector3 look = b > 0 ? v : -v;
      transform().SetRotation(
          TurnTowards(transform().rotation(), Quaternion::LookRotation(look), HullTurnRate(v.magnitude()), dt));
      // In reverse b is negative and flips the vector, so the wheels keep pointing towards the
      // hull's front.
      const Vector3 steer = v * b;
      for (const Ref<Transform>& w : wheels)
        if (w && steer.sqrMagnitude() > 1e-8f) w->SetRotation(Quaternion::LookRotation(steer));
    }
  }
  if (isSilinced || !gunCarriage) return;
  // The mount's rates are per frame, not per second.
  if (isGunDeployed) {
    const Vector3 h = Flat(headingToPlayer);
    if (h.sqrMagnitude() > 1e-8f) gunCarriage->SetRotation(TurnTowards(gunCarriage->rotation(), Quaternion::LookRotation(h), 1, 1));
  } else if (Quaternion::Angle(gunCarriage->rotation(), transform().rotation()) > 1e-3f) {
    gunCarriage->SetRotation(TurnTowards(gunCarriage->rotation(), transform().rotation(), 2, 1));
  }
}

// All distances are compared as squares. The blind zone is judged only while the target is in
// range; otherwise, and with no target, the flag keeps its last value.
void ArtemisTankEnemy::UpdateDistanceToPlayer() {
  BaseTank* target = Target();
  if (!target) {
    isPlayerInAttackRadius = isPlayerTooClose = isPlayerInWaitingDistance = isPlayerTooFarAway = false;
    return;
  }
  headingToPlayer = target->transform().position() - transform().position();
  const float s = headingToPlayer.sqrMagnitude();
  if (s <= sqrAttakRadius && s >= sqrMinAttackRaduis) {
    isPlayerInAttackRadius = true;
    isPlayerTooClose = isPlayerInWaitingDistance = isPlayerTooFarAway = false;
    const Vector3 f = transform().forward();
    isPlayerInBlindZone = !AlignedWithin(f, headingToPlayer, kBlindZone);
  } else {
    isPlayerInAttackRadius = false;
    isPlayerTooClose = s < sqrMinAttackRaduis;
    // The margin is added to the squared radius, so it is not a distance in units.
    isPlayerInWaitingDistance = s > sqrAttakRadius && s < sqrAttakRadius + kWaitingMargin;
    isPlayerTooFarAway = s >= sqrAttakRadius;
  }
}

void ArtemisTankEnemy::GetCloserToPlayer() {
  if (BaseTank* target = Target()) SetDestination(target->transform().position());
}

// Looks for a point on the navigation mesh straight away from the target, widening the search step
// by step. With no target, or one on the same spot, it backs off along the hull's rear; false
// means no point was found.
bool ArtemisTankEnemy::RunAwayFromPlayer(float range, Vector3& point) const {
  point = Vector3::zero();
  BaseTank* target = Target();
  const Vector3 me = transform().position();
  Vector3 away = target ? Flat(me - target->transform().position()) : Vector3::zero();
  if (away.sqrMagnitude() < 1e-8f) away = -Flat(transform().forward());
  if (away.sqrMagnitude() < 1e-8f) return false;
  const Vector3 p = me + away.normalized() * range;
  for (float r : {0.0f, 4.0f, 8.0f, 12.0f, 16.0f}) {
    NavMeshHit hit;
    // A search radius of 0 only finds a point lying on the mesh itself.
    if (NavMesh::SamplePosition(p, hit, std::max(r, 0.05f), AreaMask())) {
      point = hit.position;
      return true;
    }
  }
  return false;
}

// Tries up to 30 random directions for a point on the mesh about 30 units away, and falls back to
// the world's origin.
Vector3 ArtemisTankEnemy::EmergencyRun() const {
  const Vector3 me = transform().position();
  for (int i = 0; i < 30; ++i) {
    const Vector2 c = Random::insideUnitCircle();
    if (c.sqrMagnitude() < 1e-8f) continue;
    const Vector2 n = c.normalized();
    NavMeshHit hit;
    if (NavMesh::SamplePosition(me + Vector3(n.x, 0, n.y) * 30, hit, 1, AreaMask())) return hit.position;
  }
  return Vector3::zero();
}

void ArtemisTankEnemy::RunAway() {
  ++flights;
  if (agent) agent->speed = runawaySpeed;
  Vector3 p;
  SetDestination(RunAwayFromPlayer(kRunAwayRange, p) ? p : EmergencyRun());
}

// The hull turns only by driving, so a short slow move to the target's side swings it round until
// the target leaves the blind zone.
void ArtemisTankEnemy::TakeUpPositionRotate() {
  ++sidesteps;
  if (agent) agent->speed = 3;
  const Vector3 right = Flat(transform().right());
  const float side = Vector3::Dot(right, headingToPlayer) >= 0 ? 1.0f : -1.0f;
  SetDestination(transform().position() + right * 2 * side);
}

Sequence ArtemisTankEnemy::PassiveState() {
  if (agent) agent->speed = rideSpeed;
  for (;;) {
    // These flags come from the previous pass, so a target that has just come into range is acted
    // on after the next wait.
    if (isPlayerInAttackRadius && !isPlayerInBlindZone) {
      // The boss must stand still before the gun unfolds.
      ClearPath();
      DeployGun();
      co_return;
    }
    if (!isRooted) {
      UpdateDistanceToPlayer();
      if (isPlayerTooFarAway) {
        GetCloserToPlayer();
      } else if (isPlayerTooClose) {
        RunAway();
        co_await NextPhysicsStep();  // the path is planned on the next step
        // Lets the flight run for roughly its travel time before the distance is judged again.
        co_await Wait(FleeWait(agent ? agent->remainingDistance() : 0, agent ? agent->speed : 0));
        co_await Wait(0.5f);
        continue;
      } else if (isPlayerInBlindZone) {
        TakeUpPositionRotate();
      }
    }
    co_await Wait(0.5f);
  }
}

void ArtemisTankEnemy::DeployGun() {
  ++deployments;
  isGunDeploying = true;
  // The deployed range applies from the start of unfolding, and HideGun puts the stowed one back.
  sqrAttakRadius = deployedSqrRadius;
  lastTrigger = "deployGun";
  Invoke("GunDeployed", gunDeploymentTime);
}

void ArtemisTankEnemy::GunDeployed() {
  isGunDeploying = false;
  isGunDeployed = true;
  StartSequence("ActiveState", ActiveState());
}

void ArtemisTankEnemy::HideGun() {
  ++stowings;
  isGunDeployed = false;
  sqrAttakRadius = stowedSqrRadius;
  lastTrigger = "hideGun";
  Invoke("GunHided", gunDeploymentTime);
}

void ArtemisTankEnemy::GunHided() { StartSequence("PassiveState", PassiveState()); }

Sequence ArtemisTankEnemy::ActiveState() {
  float w = 0;
  for (;;) {
    UpdateDistanceToPlayer();
    if (isPlayerInAttackRadius && !isPlayerInBlindZone) {
      w = 0;
      if (isGunDeployed) Shoot();
      co_await Wait(reloadDuration + Random::Range(-0.1f, 0.1f));
    } else if (isPlayerInWaitingDistance && w < kMaxLinger && !isPlayerInBlindZone) {
      w += 0.1f;
      co_await Wait(0.1f);
    } else if (isSilinced) {
      co_await Wait(0.1f);
    } else {
      HideGun();
      co_return;
    }
  }
}

void ArtemisTankEnemy::Shoot() {
  if (isSilinced || !GameManager::isHeroAlive) return;
  PlayShootSound();
  // Without a strike there is no count, trigger, effect or shell case.
  if (!ArtilleryShoot()) return;
  ++shots;
  lastTrigger = "shoot";
  if (shootFX) shootFX->Play();
  if (shellPrefab && shellContainer) {
    GameObject* shell = gameObject().engine().Instantiate(*shellPrefab, shellContainer->position(), Random::rotation());
    if (shell) {
      // Throws the empty case out along the container's up direction; it is removed after 60
      // seconds.
      if (auto* rb = shell->GetComponent<Rigidbody>()) rb->SetVelocity(rb->velocity() + shellContainer->up() * 3);
      gameObject().engine().Destroy(shell, 60);
    }
  }
}

BaseBullet* ArtemisTankEnemy::ArtilleryShoot() {
  Vector3 at;
  // The random factor varies the time passed on: a timing of 2 becomes 1 to 2.4.
  if (!bulletPrefab || !ArtilleryPoint(telegraphTiming * Random::Range(0.5f, 1.2f), 4, AreaMask(), at)) return nullptr;
  return FireStrike(*this, bulletPrefab.get(), at, headingToPlayer);
}

// Serves both the start and the end of disorientation, told apart by isDisoriented. The pending
// calls must be cancelled along with the sequences, since each of them would start a state in the
// middle of the random movement.
void ArtemisTankEnemy::Disorient() {
  if (isDisoriented) {
    StopSequence("PassiveState");
    StopSequence("ActiveState");
    CancelInvoke("GunHided");
    CancelInvoke("GunDeployed");
    CancelInvoke("InitialActivation");
    if (isGunDeployed || isGunDeploying) {
      // The gun counts as stowed at once, without the folding delay, so that PassiveState can
      // later begin from a consistent state.
      isGunDeployed = false;
      isGunDeploying = false;
      sqrAttakRadius = stowedSqrRadius;
      lastTrigger = "hideGun";
    }
    ClearPath();
    StartSequence("RandomDisorientMovement", RandomDisorientMovement());
  } else {
    StartSequence("PassiveState", PassiveState());
  }
}

}  // namespace ts
