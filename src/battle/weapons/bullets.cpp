/*
 * Each variant replaces a part of the base bullet's life: its launch, its reaction to contact, its
 * movement or its ending. The beam does all its damage in Start, while the blast bullet keeps the
 * base flight and changes only the end. The falling shell and the bolt move by their rigid body;
 * the two seekers set their position every frame instead. The base's `ended_` flag still guards
 * the endings, so a late contact does nothing.
 */
#include "battle/weapons/bullets.h"

#include <algorithm>
#include <string>

#include "battle/core/base_tank.h"
#include "battle/weapons/weapon_links.h"
#include "platform/log.h"
#include "platform/physics/layers.h"
#include "platform/physics/physics.h"

namespace ts {

// ------------------------------------------------------------------ ExplosionBullet

void ExplosionBullet::DestroyBullet() {
  if (!BeginEnd()) return;
  Vector3 p = transform().position();
  const int dmg = damage;
  AreaDamage(p, explosionRadius, WeaponLinks::EnemyMask(), [dmg] { return dmg; });
  // The effect is placed at height 0 beneath the bullet, while the damage sphere above stays
  // centred at the bullet's own height.
  SpawnEffect(explosionFX, {p.x, 0, p.z}, Quaternion::identity(), explosionRadius);
  if (explosionSound) PlayWeaponSound(explosionSound, soundVolume);
  DetachTrails(gameObject());
  Destroy(&gameObject());
}

// ------------------------------------------------------------------ GaussBullet

void GaussBullet::Start() {
  ended_ = true;  // the beam acts once, here; nothing later ends it again
  bornAt_ = Time::time();
  const Vector3 origin = m_rb ? m_rb->position() : transform().position();
  const Vector3 dir = transform().forward();
  const Quaternion rot = transform().rotation();
  RaycastHit wall;
  if (Physics::Raycast(origin, dir, wall, radiusAttack, rayHitLayer, QueryTriggerInteraction::Ignore)) {
    // Shortening the range here limits both the drawn line and the enemy search below: a range of
    // 50 with a wall at 12 leaves 12 for both.
    radiusAttack = wall.distance;
    SpawnEffect(explosionFX, wall.point, rot);
  }
  if (lineRenderer) {
    // In local space the far end is simply radiusAttack along z, so the line follows the object's
    // own rotation.
    lineRenderer->useWorldSpace = false;
    if (lineRenderer->positions.size() < 2) lineRenderer->positions.resize(2);
    lineRenderer->positions[1] = {0, 0, radiusAttack};
    startWidth_ = lineRenderer->startWidth;
  }
  // A wall at distance 0 leaves no beam to search.
  if (radiusAttack > 0) {
    std::vector<BaseTank*> struck;
    for (const RaycastHit& h : Physics::RaycastAll(origin, dir, radiusAttack, WeaponLinks::EnemyMask(),
                                                   QueryTriggerInteraction::Ignore)) {
      BaseTank* tank = TankBodyOf(*h.collider);
      if (!tank) {
        Log::Warning("wtf i just hitted? " + h.collider->gameObject().name);
        continue;
      }
      // A tank with several colliders on the line is struck once.
      if (std::find(struck.begin(), struck.end(), tank) != struck.end()) continue;
      struck.push_back(tank);
      tank->TakeDamage(damage, nullptr);
      SpawnEffect(explosionFX, h.point, rot);
    }
  }
  Destroy(&gameObject(), kLifetime);
}

void GaussBullet::Update() {
  if (!lineRenderer) return;
  float t = std::clamp((Time::time() - bornAt_) / kLifetime, 0.0f, 1.0f);
  // The width falls slowly at first and then faster: halfway through, t = 0.5 leaves 75 % of it,
  // so a start width of 1 becomes 0.75 at the muzzle and 0.45 at the far end.
  float w = startWidth_ * (1 - t * t);
  lineRenderer->startWidth = w;
  lineRenderer->endWidth = w * 0.6f;
}

// ------------------------------------------------------------------ GravityBullet

void GravityBullet::Start() {
  if (m_rb) m_rb->SetVelocity(transform().forward() * startSpeed);
  // The range time starts the fall here instead of removing the object; the defaults give 0.5 s of
  // flight without the downward force.
  Invoke("EnableGravity", RangeTime());
  Destroy(&gameObject(), kLifetime);
}

void GravityBullet::FixedUpdate() {
  if (gravity && m_rb) m_rb->AddForce({0, -kFallForce, 0});
}

// ------------------------------------------------------------------ PiercerBullet

void PiercerBullet::OnTriggerEnter(Collider& other) {
  if (ended_) return;
  const GameObject& o = other.gameObject();
  if (o.CompareTag("Hero")) {
    if (WeaponLinks::HeroReflects()) return;
    BaseTank* hero = TankBodyOf(other);
    if (hero) {
      hero->TakeDamage(damage, nullptr);
      SpawnEffect(explosionFX, hero->transform().position() + Vector3{0, 1, 0}, transform().rotation());
    }
    // `ended_` stays false after hurting the hero, so the bolt flies on and can still be stopped
    // by an obstacle.
    return;
  }
  if (o.CompareTag("ReflectBarrier") || IsHeroShieldBubble(other)) return;
  // Unlike in ContactOf, an enemy counts as an obstacle here: it stops the bolt and takes no
  // damage.
  DisableBullet();
}

// Freezes the bolt in place without destroying it. The object stays until the timer set by the
// inherited BaseBullet::Start removes it, so an override of Start would have to keep that timer.
void PiercerBullet::DisableBullet() {
  if (!BeginEnd()) return;
  SpawnEffect(explosionFX, transform().position(), transform().rotation());
  if (m_rb) {
    m_rb->SetVelocity(Vector3::zero());
    m_rb->SetIsKinematic(true);
  }
  if (col) col->SetEnabled(false);
}

// ------------------------------------------------------------------ ground seekers

Vector3 StepOnGround(Vector3 pos, Vector3 goal, float maxStep) {
  // Giving the goal the height of `pos` keeps the whole step horizontal: from (0, 2, 0) towards
  // (3, 7, 4) with a maxStep of 1 the result is (0.6, 2, 0.8).
  Vector3 flatGoal{goal.x, pos.y, goal.z};
  return Vector3::MoveTowards(pos, flatGoal, maxStep);
}

void TargetBullet::Update() {
  const float step = startSpeed * Time::deltaTime();
  Vector3 p = transform().position();
  if (target) {
    transform().SetPosition(StepOnGround(p, target->position(), step));
  } else {
    // The forward is not levelled, so its tilt shortens the ground step: pitched by 60 degrees, it
    // covers half of `step`.
    Vector3 f = transform().forward();
    transform().SetPosition({p.x + f.x * step, p.y, p.z + f.z * step});
  }
}

void BulletTarget::Start() {
  // A target set before the first frame is dropped here; Update then looks for one again.
  target.reset();
  Destroy(&gameObject(), lifeDuration);
}

void BulletTarget::LookForTarget() {
  // The hero's own seeker gets no target from this lookup, and Update moves nothing without one.
  if (gameObject().layer() == LayerMask::NameToLayer("BulletHero")) return;
  if (!WeaponLinks::HeroAlive()) return;
  if (Transform* hero = WeaponLinks::HeroTransform()) target = hero;
}

void BulletTarget::Shoot() { LookForTarget(); }

void BulletTarget::Update() {
  if (!target) LookForTarget();
  if (target) transform().SetPosition(StepOnGround(transform().position(), target->position(), startSpeed * Time::deltaTime()));
}

void BulletTarget::OnCollisionEnter(const Collision& c) {
  if (ended_) return;
  const GameObject& o = c.gameObject();
  if (o.CompareTag("Enemy") || o.CompareTag("Hero"))
    if (BaseTank* tank = TankBodyOf(*c.collider)) tank->TakeDamage(damage, this);
  ended_ = true;
  SpawnEffect(explosionFX, transform().position(), Quaternion::identity());
  DetachTrails(gameObject());
  Destroy(&gameObject());
}

}  // namespace ts
