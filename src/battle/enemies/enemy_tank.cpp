/*
 * Runs what enemy kinds share: set-up, damage, death, status effects, aiming helpers and a guard
 * against driving into the target. A status application raises a counter and starts a timed
 * sequence that lowers it again; after both steps CheckStatusEffects turns the counters into
 * flags, stops or resumes driving and calls the kind's Disorient. The random sequences for a
 * blinded enemy poll those flags and end by themselves. SetParams must run before BaseStart, which
 * copies startHealth into the current health. Projectiles made through SpawnFrom carry the damage
 * multiplier.
 */
#include "battle/enemies/enemy_tank.h"

#include "platform/audio/sound_manager.h"

#include <algorithm>
#include <cmath>

#include "battle/core/battle_events.h"
#include "battle/core/boss_mark.h"
#include "battle/core/game_manager.h"
#include "battle/enemies/enemy_info.h"
#include "battle/weapons/base_bullet.h"
#include "platform/log.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"

namespace ts {

const char* StatusEffectName(EnemyTank::StatusEffect e) {
  switch (e) {
    case EnemyTank::StatusEffect::emp: return "emp";
    case EnemyTank::StatusEffect::freeze: return "freeze";
    case EnemyTank::StatusEffect::blind: return "blind";
  }
  return "unknown";
}

Quaternion TurnTowards(Quaternion from, Quaternion to, float degreesPerSecond, float dt) {
  return Quaternion::RotateTowards(from, to, degreesPerSecond * dt);
}

void EnemyTank::BaseStart() {
  if (GameManager::instance) {
    GameManager::instance->AddEnemies(this);
    registered_ = true;
  } else {
    Log::Error("GameManager.instance not found");
  }
  // With the game's effects off the engine sound is switched off for good.
  if (EffectsMuted() && movement) movement->SetEnabled(false);
  // Taken again here because startHealth may have been scaled by SetParams since construction; a
  // boss mark gets the same figure.
  currentHealth = startHealth;
  if (BossMark* boss = gameObject().GetComponent<BossMark>()) boss->startHealth = startHealth;
  agent = gameObject().GetComponent<NavMeshAgent>();
  body_ = gameObject().GetComponent<BoxCollider>();
  // Seeds the step measurement, so the first KeepOffTarget does not take the distance from the
  // origin for a move.
  lastPosition_ = transform().position();
  GetMeshRenders();
  // The health bar keeps its own look under EMP and freeze skins.
  if (HPBar) {
    std::vector<MeshRenderer*> bar = HPBar->gameObject().GetComponentsInChildren<MeshRenderer>(true);
    if (Transform* frame = HPBar->parent())
      for (MeshRenderer* r : frame->gameObject().GetComponentsInChildren<MeshRenderer>(true)) bar.push_back(r);
    // The renderers under the bar and its parent leave the list, so a material swap over meshRends
    // passes them by.
    std::erase_if(meshRends, [&](const Ref<MeshRenderer>& r) {
      return std::find(bar.begin(), bar.end(), r.get()) != bar.end();
    });
  }
}

// Fractions are cut off, not rounded: a damage of 12.9 becomes 12. Four shots per second give a
// reload of 0.25 s, while a rate of zero or less keeps the authored reload and avoids the
// division.
void EnemyTank::SetParams(const EnemyInfo& info) {
  if (bulletPrefab) bulletPrefab->damage = static_cast<int>(info.damage);
  startHealth = static_cast<int>(info.health);
  currentHealth = startHealth;
  if (info.shootPerSecond > 0) reloadDuration = 1.0f / info.shootPerSecond;
}

void EnemyTank::AddStatusEffect(float duration, StatusEffect effect) {
  switch (effect) {
    case StatusEffect::blind: ++blind; break;
    case StatusEffect::freeze: ++freeze; break;
    case StatusEffect::emp:
      // The skin changes on the first EMP only; further ones just raise the counter.
      if (emp == 0 && GameManager::instance && GameManager::instance->empMat)
        ReplaceTankMaterial(GameManager::instance->empMat);
      ++emp;
      break;
    default: Log::Error(std::string("Unknown StatusEffect ") + std::to_string(static_cast<int>(effect))); break;
  }
  CheckStatusEffects();
  // Applications overlap freely: EMPs of 2 s and 5 s started together make the counter 2, then 1
  // after two seconds and 0 after five, and only then does the tank recover.
  StartSequence("TakeOfStatusEffect", TakeOfStatusEffect(duration, effect));
}

Sequence EnemyTank::TakeOfStatusEffect(float duration, StatusEffect effect) {
  co_await Wait(duration);
  switch (effect) {
    case StatusEffect::blind:
      if (blind > 0) --blind;
      break;
    case StatusEffect::freeze:
      if (freeze > 0) --freeze;
      break;
    case StatusEffect::emp:
      if (emp > 0) {
        --emp;
        if (emp == 0) RestoreOwnMaterials();
      }
      break;
    default: Log::Error(std::string("Unknown StatusEffect ") + std::to_string(static_cast<int>(effect))); break;
  }
  CheckStatusEffects();
}

// Compares the new flags with the previous ones so that each reaction runs once per change. EMP
// both silences and roots, freeze only roots; a freeze that ends under a running EMP therefore
// leaves the tank standing. Call it after every change of a counter.
void EnemyTank::CheckStatusEffects() {
  isRootedBefore = isRooted;
  isSilincedBefore = isSilinced;
  isDisorientedBefore = isDisoriented;
  isSilinced = emp > 0;
  isRooted = emp > 0 || freeze > 0;
  isDisoriented = blind > 0;
  if (isRooted && !isRootedBefore) StopMovement();
  if (!isRooted && isRootedBefore) ContinueMovement();
  if (isDisoriented != isDisorientedBefore) Disorient();
}

void EnemyTank::StopMovement() {
  if (movement) movement->mute = true;
  if (agent) agent->SetIsStopped(true);
}

void EnemyTank::ContinueMovement() {
  if (movement) movement->mute = false;
  if (agent) agent->SetIsStopped(false);
}

// Ends at the first check after blindness is over, which may come up to two seconds late because
// of the wait. A rooted tank picks no goals but keeps polling.
Sequence EnemyTank::RandomDisorientMovement() {
  while (isDisoriented) {
    if (isRooted) {
      co_await NextPhysicsStep();
      continue;
    }
    // The stopping distance is added because a goal inside it would count as reached at once.
    float reach = (agent ? agent->stoppingDistance : 0) + 10;
    SetDestination(transform().position() + Random::onUnitSphere() * reach);
    co_await Wait(Random::Range(0.2f, 2.0f));
  }
}

// Fires without aiming whenever the reload allows. The pointer leads to a field of the enemy, so
// the reload time outlives this sequence, and the field must exist as long as the sequence runs.
// After each wait the loop tests blindness and silence again before firing.
Sequence EnemyTank::RandomDisorientShooting(float* nextShootTime, std::function<void()> shot) {
  while (isDisoriented) {
    if (isSilinced) {
      co_await NextPhysicsStep();
    } else if (Time::time() > *nextShootTime) {
      *nextShootTime = Time::time() + reloadDuration;
      shot();
      co_await Wait(reloadDuration);
    } else {
      const float* t = nextShootTime;
      co_await Until([t] { return Time::time() > *t; });
    }
  }
}

void EnemyTank::TakeDamage(int damage, BaseBullet* bullet) {
  BaseTank::TakeDamage(damage, bullet);
  if (HPBar) {
    Vector3 s = HPBar->localScale();
    // Health 30 of 120 gives a bar scale of 0.25. Overkill is held at 0, since a negative scale
    // would mirror the bar.
    float f = startHealth > 0 ? static_cast<float>(std::max(currentHealth, 0)) / static_cast<float>(startHealth) : 0;
    HPBar->SetLocalScale({f, s.y, s.z});
  }
}

void EnemyTank::Dead() {
  Log::Info("destroy " + gameObject().name);
  TankKilled kill{.tank = this, .position = transform().position(), .experience = deadExpirience};
  // Sent before the base class handles the death, because the event hands listeners a pointer to
  // this tank.
  BattleEvents::Of(gameObject().engine()).kills.Emit(kill);
  BaseTank::Dead();
}

namespace {
// Half the diagonal of a box collider's footprint: the farthest its body reaches.
float Reach(const BoxCollider* box) {
  if (!box) return 1;
  // World scale is included; a footprint of 3 by 4 units yields 2.5.
  Vector3 s = Vector3::Scale(box->size(), box->transform().lossyScale());
  return 0.5f * std::sqrt(s.x * s.x + s.z * s.z);
}
}  // namespace

bool EnemyTank::KeepOffTarget() {
  Vector3 pos = transform().position();
  const Vector3 moved = pos - lastPosition_;
  // Updated before any early return, so the measured move covers one step even when the target was
  // far away or missing.
  lastPosition_ = pos;
  BaseTank* target = Target();
  if (!agent || !target || !agent->isOnNavMesh()) return false;
  Vector3 to = target->transform().position() - pos;
  to.y = 0;
  // Height is ignored; contact is judged on the ground plane.
  const float d = to.magnitude();
  // Far off (the common case) costs one distance; the target's collider is looked up only near it.
  if (d > 8) return false;
  // The cut-off above presumes that the two reaches add up to no more than 8 units.
  const float reach = Reach(body_.get()) + Reach(target->gameObject().GetComponent<BoxCollider>());
  if (d >= reach) return false;
  bool held = false;
  Vector3 v = agent->velocity();
  if (d <= 1e-4f) {
    // On top of the target no direction is "towards"; stopping is all that is left.
    if (v.sqrMagnitude() > 1e-6f) {
      agent->SetVelocity(Vector3::zero());
      ClearPath();
      held = true;
    }
    return held;
  }
  const Vector3 towards = to / d;
  const float along = Vector3::Dot(v, towards);
  if (along > 1e-3f) {
    // Only the part aimed at the target is removed, so sliding past still works: velocity (3, 0,
    // 4) with the target along z leaves (3, 0, 0).
    agent->SetVelocity(v - towards * along);
    ClearPath();
    held = true;
  }
  // Steering and the pushes of the agents around move the body too.
  const float closer = Vector3::Dot(Vector3(moved.x, 0, moved.z), towards);
  // Moves of a whole contact distance or more in one step are not undone.
  if (closer > 1e-4f && closer < reach) {
    pos -= towards * closer;
    transform().SetPosition(pos);
    // Stores the corrected place; otherwise the nudge itself would appear as movement in the next
    // step.
    lastPosition_ = pos;
    held = true;
  }
  return held;
}

void EnemyTank::FixedUpdate() { KeepOffTarget(); }

void EnemyTank::LateUpdate() {
  // The bar reads the same from every side: it does not turn with the hull.
  if (HPBar)
    if (Transform* frame = HPBar->parent()) frame->SetRotation(Quaternion::identity());
}

void EnemyTank::PlayShootSound() {
  if (soundSource && shootSound && !soundSource->mute && !EffectsMuted()) soundSource->PlayOneShot(shootSound, soundVolume);
}

BaseBullet* EnemyTank::SpawnProjectile(Vector3 position, Quaternion rotation) {
  return SpawnFrom(bulletPrefab.get(), position, rotation);
}

BaseTank* EnemyTank::Target() {
  GameManager* gm = GameManager::instance;
  if (!gm) return nullptr;
  return gm->enemyTarget.get();
}

// The heading is written even when the target is out of range, but stays untouched without a
// target. Its y part brings the ray to height 1 at the target. Squared lengths spare a root, and a
// target exactly at attackRadius is out of range.
bool EnemyTank::StandardSight(Vector3& heading) const {
  BaseTank* target = Target();
  if (!target) return false;
  Vector3 me = transform().position();
  Vector3 t = target->transform().position();
  heading = Vector3(t.x - me.x, 1 - me.y, t.z - me.z);
  if (heading.sqrMagnitude() >= attackRadius * attackRadius) return false;
  return SightRay(heading);
}

bool AlignedWithin(Vector3 a, Vector3 b, float degrees) {
  // A zero vector has no direction to compare, so it counts as aligned.
  if (a.sqrMagnitude() < 1e-12f || b.sqrMagnitude() < 1e-12f) return true;
  return Vector3::Angle(a, b) < degrees;
}

bool EnemyTank::TargetMotion(Vector3& position, Vector3& velocity) {
  BaseTank* target = Target();
  if (!target) return false;
  if (Rigidbody* rb = target->gameObject().GetComponent<Rigidbody>()) {
    position = rb->position();
    velocity = rb->velocity();
  } else {
    position = target->transform().position();
    velocity = Vector3::zero();
  }
  return true;
}

BaseBullet* EnemyTank::SpawnFrom(BaseBullet* prefab, Vector3 position, Quaternion rotation) {
  if (!prefab) return nullptr;
  BaseBullet* b = Instantiate(*prefab, position, rotation);
  // Scales the copy, never the template, so repeated shots do not compound. The result is
  // truncated: 5 times 1.5 gives 7.
  if (b) b->damage = static_cast<int>(damageMultiplier * static_cast<float>(b->damage));
  return b;
}

bool EnemyTank::SightRay(Vector3 heading) const {
  Vector3 me = transform().position();
  RaycastHit hit;
  // Sensors (the hero's shield bubble, pickups, wave triggers) do not block the view.
  if (!Physics::Raycast(me, heading, hit, attackRadius, GameManager::maskEnemyAimRaycast, QueryTriggerInteraction::Ignore))
    return false;
  return hit.collider->gameObject().CompareTag("Hero");
}

// Six units left at speed 4 wait 1.5 s; twenty units would take 5 s and are cut to 2, so a moving
// target is followed by fresh paths. A missing agent or zero speed returns the minimum before the
// division.
float EnemyTank::ChaseWait() const {
  if (!agent || !agent->speed) return 0.1f;
  float d = agent->remainingDistance();
  // An unknown path length can be reported as infinite; it then gives the shortest wait.
  if (!std::isfinite(d)) d = 0;
  return std::clamp(d / agent->speed, 0.1f, 2.0f);
}

void EnemyTank::ClearPath() {
  if (agent && agent->hasPath()) agent->ResetPath();
}

void EnemyTank::SetDestination(Vector3 p) {
  if (agent && agent->isOnNavMesh()) agent->SetDestination(p);
}

}  // namespace ts
