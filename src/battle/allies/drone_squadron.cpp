/*
 * Flies a group of drones and fires their lasers. FixedUpdate pulls the drones towards
 * squadronPositionTarget and leaves their mean offset in averageSquadronPosition, which ActiveMode
 * reads to decide when to open fire. WaitingForTarget and ActiveMode hand over to each other until
 * DespawnDrones stops both and sends the flight away. The laser squadron makes each attack a timed
 * burst, with the damage dealt by a sequence of its own. Start reads owner and despawnTime, which
 * the skill sets right after making the copy.
 */
#include "battle/allies/drone_squadron.h"

#include <algorithm>
#include <cmath>

#include "battle/core/base_tank.h"
#include "battle/enemies/laser_beam.h"
#include "battle/hero/auto_aim.h"
#include "battle/hero/hero_params.h"
#include "battle/hero/hero_tank.h"
#include "battle/weapons/weapon_links.h"
#include "platform/physics/rigidbody.h"

namespace ts {

// ------------------------------------------------------------------ squadron

void DroneSquadron::Start() {
  // A quarter turn about the vertical: FixedUpdate uses it to turn the direction to the goal into
  // a sideways push, so the drones circle.
  rightRotation = Quaternion::AngleAxis(90, Vector3::up());
  if (!owner)
    if (HeroTank* hero = BattleHero()) owner = &hero->transform();
  squadronPositionTarget = owner;
  Vector3 h = owner ? owner->position() : transform().position();
  lastOwnerPosition = h;
  if (dronePrefab) {
    for (int i = 0; i < squadronSize; ++i) {
      // The drones start in a row one unit apart: with the hero at x = 0, three of them appear at
      // -20, -21 and -22. At one shared spot they would have no direction in which to push each
      // other away.
      GameObject* d = Instantiate(*dronePrefab, Vector3(h.x - 20 - static_cast<float>(i), h.y + 5, h.z),
                                  Quaternion::identity());
      auto* drone = d ? d->GetComponent<DroneSystems>() : nullptr;
      if (!drone) continue;
      drone->squadron = this;
      squadronDrones.emplace_back(drone);
    }
  }
  // With a known owner tank only its death counts; without one, any hero's death sends the drones
  // away.
  BaseTank* ownerTank = owner ? owner->gameObject().GetComponent<BaseTank>() : nullptr;
  heroDown_.token = BattleEvents::Of(gameObject().engine()).heroDeaths.Subscribe(
      HeroDownOrder::allies, [this, ownerTank](HeroDown& e) {
        if (leaving || (ownerTank && e.hero != ownerTank)) return;
        lastOwnerPosition = e.position;
        DespawnDrones();
      });
  StartSequence("WaitingForTarget", WaitingForTarget());
  Invoke("DespawnDrones", despawnTime, [this] { DespawnDrones(); });
}

// Covers removal by any route, including one that never went through DespawnDrones. The handler
// captures this object, so it must be unsubscribed before the object is gone.
void DroneSquadron::OnDestroy() {
  if (BattleEvents* ev = BattleEvents::Find(gameObject().engine())) ev->heroDeaths.Unsubscribe(heroDown_.token);
  for (const Ref<DroneSystems>& d : squadronDrones)
    if (d) Destroy(&d->gameObject());
  if (despawnPoint) Destroy(despawnPoint.get());
}

// The search uses the owner's AutoAim. When it finds nothing the target is cleared but the
// position target stays, and WaitingForTarget is what brings the flight back over the owner.
void DroneSquadron::RefreshClosestTarget() {
  AutoAim* hero = owner ? owner->gameObject().GetComponent<AutoAim>() : nullptr;
  squadronTarget = hero ? hero->FindClosesVisible(targetingRange, false) : nullptr;
  if (squadronTarget) squadronPositionTarget = squadronTarget;
}

Sequence DroneSquadron::WaitingForTarget() {
  squadronPositionTarget = owner;
  for (;;) {
    co_await Wait(0.2f);
    RefreshClosestTarget();
    if (squadronTarget) {
      StartSequence("ActiveMode", ActiveMode());
      co_return;
    }
  }
}

// A lost target is first replaced by an immediate search, and only if that fails does the squadron
// return to waiting. Each sequence starts its successor and then ends.
Sequence DroneSquadron::ActiveMode() {
  for (;;) {
    if (!squadronTarget) {
      RefreshClosestTarget();
      if (!squadronTarget) {
        StartSequence("WaitingForTarget", WaitingForTarget());
        co_return;
      }
      continue;
    }
    bool close = false;
    // Waits at most 20 physics steps for the drones to close in, then looks for the closest target
    // afresh. The limit of 10 is a squared length, about 3.16 units.
    for (int step = 0; step < 20 && squadronTarget; ++step) {
      if (averageSquadronPosition.sqrMagnitude() <= 10) {
        close = true;
        break;
      }
      co_await NextPhysicsStep();
    }
    if (!squadronTarget) continue;
    // The last step may have brought the drones close after the loop's final test.
    if (!close && averageSquadronPosition.sqrMagnitude() <= 10) close = true;
    if (close) {
      StartShooting();
      // The cooldown runs from the burst's start: 1 second with a burst of 0.5 leaves a pause of
      // 0.5.
      co_await Wait(shootCooldown);
    } else {
      RefreshClosestTarget();
    }
  }
}

void DroneSquadron::FixedUpdate() {
  if (owner) lastOwnerPosition = owner->position();
  std::vector<DroneSystems*> drones;
  for (const Ref<DroneSystems>& d : squadronDrones)
    if (d && d->rb) drones.push_back(d.get());
  if (drones.empty()) return;
  Vector3 goal;
  if (squadronPositionTarget) {
    goal = squadronPositionTarget->position();
  } else {
    // With nothing to follow, the goal is the flight's own centre, which keeps it together.
    for (DroneSystems* d : drones) goal += d->transform().position();
    goal = goal / static_cast<float>(drones.size());
  }
  desiredPosition = goal;
  Vector3 sum;
  const float t = Time::time();
  for (DroneSystems* d : drones) {
    const Vector3 p = d->transform().position();
    Vector3 separation;
    for (DroneSystems* e : drones) {
      if (e == d) continue;
      Vector3 o = p - e->transform().position();
      o.y = 0;
      const float s = o.sqrMagnitude();
      if (s < 1e-10f) continue;
      // The push is 3 when almost touching and fades to 0 at 4 units: 2 units apart, s is 4 and
      // the push is 2.25.
      separation += o.normalized() * (3 * (1 - std::min(s / 16, 1.0f)));
    }
    const float wobble = std::sin(t + separation.x / 5);
    // The height is measured from world zero and ignores the goal's own: a flightHeight of 4 keeps
    // the drones aiming for 3 to 5 as they bob.
    const Vector3 v(goal.x - p.x, static_cast<float>(flightHeight) + wobble - p.y, goal.z - p.z);
    sum += v;
    const Vector3 orbit = v.magnitude() < 0.00001f ? Vector3::zero() : rightRotation * v.normalized();
    // The pull grows with distance: 10 units away it is 30 towards the goal, plus 3 sideways.
    d->rb->AddForce(separation + (v + orbit) * 3, ForceMode::Force);
    const Vector3 vel = d->rb->velocity();
    // The nose dips with speed: at 5 units a second flat is 0.25 and the look direction's y is
    // -1.025; from 10 on it is -5.
    const float flat = std::min((vel.x * vel.x + vel.z * vel.z) / 100, 1.0f);
    const Vector3 look(vel.x, 0.3f - 5.3f * flat, vel.z);
    if (look.sqrMagnitude() > 1e-8f)
      d->rb->SetRotation(Quaternion::RotateTowards(d->rb->rotation(), Quaternion::LookRotation(look), 7.2f));
  }
  averageSquadronPosition = sum / static_cast<float>(std::max(1, squadronSize));
}

// Reached from the timer or from the hero's death; the leaving flag makes a second call do
// nothing.
void DroneSquadron::DespawnDrones() {
  if (leaving) return;
  leaving = true;
  CancelInvoke("DespawnDrones");
  // This also ends a running damage sequence, so StopShooting has to follow to put out the beams.
  StopAllSequences();
  StopShooting();
  squadronTarget = nullptr;
  if (BattleEvents* ev = BattleEvents::Find(gameObject().engine())) ev->heroDeaths.Unsubscribe(heroDown_.token);
  Vector3 from = owner ? owner->position() : lastOwnerPosition;
  despawnPoint = gameObject().engine().CreateObject("droneDespawnPoint");
  despawnPoint->transform().SetPosition(from + Vector3(-30, 20, 0));
  // FixedUpdate goes on steering, so moving the goal is enough to make the drones fly off.
  squadronPositionTarget = &despawnPoint->transform();
  for (const Ref<DroneSystems>& d : squadronDrones)
    if (d) {
      // The weapon was detached from the drone and needs its own removal.
      if (d->weapon) Destroy(&d->weapon->gameObject(), 2);
      Destroy(&d->gameObject(), 2);
    }
  Destroy(despawnPoint.get(), 2);
  Destroy(&gameObject(), 2);
}

// ------------------------------------------------------------------ laser squadron

void LaserDroneSquadron::StartShooting() {
  Invoke("StopShooting", laserDuration, [this] { StopShooting(); });
  float koef = 1;
  if (HeroTank* hero = owner ? owner->gameObject().GetComponent<HeroTank>() : nullptr)
    if (HeroParams* p = hero->Params()) koef = p->koefAttackDamage;
  // The fraction is dropped: a factor of 1.5 on 5 damage gives 7.
  modifiedDamagePerDrone = static_cast<int>(koef * static_cast<float>(damagePerDrone));
  StartSequence("DamageSequence", DamageSequence());
  for (const Ref<DroneSystems>& d : squadronDrones) {
    if (!d) continue;
    d->AimWeapon();
    if (d->trigger) d->trigger->ActivateLaser();
  }
}

// Keeps its own reference to the target, so a new choice of target does not redirect a running
// burst. With the default rate of 0.2 the first ticks come 0.1 and 0.3 seconds in.
Sequence LaserDroneSquadron::DamageSequence() {
  Ref<Transform> target = squadronTarget;
  for (;;) {
    if (!target) {
      // A leftover stop timer could cut the next burst short.
      CancelInvoke("StopShooting");
      co_return;
    }
    co_await Wait(laserDamageRate / 2);
    if (target) {
      if (BaseTank* tank = target->gameObject().GetComponentInParent<BaseTank>()) {
        // One hit carries the whole squadron's damage: 3 drones at 7 take 21 per tick.
        tank->TakeDamage(squadronSize * modifiedDamagePerDrone, nullptr);
        ++ticks;
      }
    }
    co_await Wait(laserDamageRate / 2);
  }
}

void LaserDroneSquadron::StopShooting() {
  StopSequence("DamageSequence");
  for (const Ref<DroneSystems>& d : squadronDrones)
    if (d && d->trigger) d->trigger->DeactivateLaser();
}

// ------------------------------------------------------------------ drone

void DroneSystems::Start() {
  PlayWeaponSound(appearanceSound, 1);
  if (!rb) rb = gameObject().GetComponent<Rigidbody>();
  if (weapon) {
    // Must be read before detaching, since the local position is relative to the drone only while
    // it is the parent.
    weaponOffset = weapon->localPosition();
    weapon->SetParent(nullptr, true);
  }
}

void DroneSystems::AimWeapon() {
  if (!weapon) return;
  // The offset is not turned with the hull, so the weapon hangs at the same side whichever way the
  // drone faces.
  weapon->SetPosition(transform().position() + weaponOffset);
  Transform* target = squadron ? squadron->squadronTarget.get() : nullptr;
  if (!target) return;
  Vector3 aim(target->position().x, 1, target->position().z);
  Vector3 to = aim - weapon->position();
  if (to.sqrMagnitude() > 1e-8f) weapon->SetRotation(Quaternion::LookRotation(to));
}

void DroneSystems::Update() {
  if (!weapon) return;
  if (squadron && squadron->squadronTarget) {
    AimWeapon();
    return;
  }
  if (trigger) trigger->DeactivateLaser();
  weapon->SetPosition(transform().position() + weaponOffset);
  weapon->SetRotation(Quaternion::RotateTowards(weapon->rotation(), transform().rotation(), 1));
}

void DroneSystems::OnDestroy() {
  if (weapon) Destroy(&weapon->gameObject());
}

// ------------------------------------------------------------------ skill

void LaserDronesSkill::SkillMain(Vector3 /*distance*/) {
  PlaySkillSound();
  if (!scriptPrefab) return;
  GameObject* copy = Instantiate(*scriptPrefab, transform().position(), Quaternion::identity());
  auto* squad = copy ? copy->GetComponent<LaserDroneSquadron>() : nullptr;
  if (!squad) return;
  squad->despawnTime = timeDuration;
  squad->owner = &transform();
  lastSquadron = squad;
}

}  // namespace ts
