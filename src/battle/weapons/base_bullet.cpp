/*
 * Carries a straight shot from launch to end and supplies the helpers other projectiles share:
 * contact sorting, scaled effects, area damage and trail release. Start sets the velocity once and
 * queues the removal. A trigger contact is sorted by ContactOf, and one that ends the shot goes
 * through BeginEnd, whose flag lets only the first ending act.
 */
#include "battle/weapons/base_bullet.h"

#include <algorithm>
#include <vector>

#include "battle/core/base_tank.h"
#include "battle/weapons/weapon_links.h"
#include "platform/physics/physics.h"
#include "platform/render/effects.h"

namespace ts {

void BaseBullet::Start() {
  if (m_rb) m_rb->SetVelocity(transform().forward() * startSpeed);
  // The defaults give 10 ÷ 20 = 0.5 s. This timer bypasses DestroyBullet, so a shot that runs out
  // of range shows no impact effect and its trails are not detached.
  Destroy(&gameObject(), RangeTime());
}

void BaseBullet::OnTriggerEnter(Collider& other) { HitAsStraightBullet(other); }

void BaseBullet::HitAsStraightBullet(Collider& other) {
  if (ended_) return;
  switch (ContactOf(other)) {
    case BulletContact::Damage:
      // A tagged collider with no tank behind it hurts nobody but still ends the bullet.
      if (BaseTank* tank = TankBodyOf(other)) tank->TakeDamage(damage, nullptr);
      DestroyBullet();
      break;
    case BulletContact::FlyOn: break;
    case BulletContact::Obstacle: DestroyBullet(); break;
  }
}

bool BaseBullet::BeginEnd() {
  if (ended_) return false;
  ended_ = true;
  return true;
}

void BaseBullet::DestroyBullet() {
  if (!BeginEnd()) return;
  SpawnEffect(explosionFX, transform().position(), Quaternion::identity());
  // The trails must leave before the destruction, which would otherwise take them along as
  // children.
  DetachTrails(gameObject());
  Destroy(&gameObject());
}

bool IsHeroShieldBubble(const Collider& c) {
  // The shift brings the bit of the collider's layer down to bit 0: layer 8 against a mask of
  // 0x100 gives 1.
  return c.isTrigger() && !c.gameObject().CompareTag("Hero") &&
         ((WeaponLinks::HeroMask() >> c.gameObject().layer()) & 1u) != 0;
}

BulletContact ContactOf(const Collider& c) {
  const GameObject& o = c.gameObject();
  if (o.CompareTag("Enemy")) return BulletContact::Damage;
  if (o.CompareTag("Hero")) return WeaponLinks::HeroReflects() ? BulletContact::FlyOn : BulletContact::Damage;
  if (o.CompareTag("ReflectBarrier")) return BulletContact::FlyOn;
  if (IsHeroShieldBubble(c)) return BulletContact::FlyOn;
  return BulletContact::Obstacle;
}

GameObject* SpawnEffect(const Ref<GameObject>& fx, Vector3 position, Quaternion rotation, float scale) {
  if (!fx) return nullptr;
  GameObject* e = Instantiate(*fx, position, rotation);
  if (scale != 1) {
    e->transform().SetLocalScale(e->transform().localScale() * scale);
    for (ParticleSystem* ps : e->GetComponentsInChildren<ParticleSystem>(true)) {
      ps->shapeRadius *= scale;
      ps->startSpeed *= scale;
      ps->startSize *= scale;
    }
  }
  return e;
}

int AreaDamage(Vector3 centre, float radius, uint32_t mask, const std::function<int()>& damageFor) {
  int hits = 0;
  // A tank whose hull and turret both reach into the sphere is still hit once; the
  // colliders come in a fixed order, so the first one of each tank counts.
  std::vector<const BaseTank*> hit;
  for (Collider* c : Physics::OverlapSphere(centre, radius, mask)) {
    BaseTank* tank = TankBodyOf(*c);
    if (!tank || std::find(hit.begin(), hit.end(), tank) != hit.end()) continue;
    hit.push_back(tank);
    tank->TakeDamage(damageFor(), nullptr);
    ++hits;
  }
  return hits;
}

void DetachTrails(GameObject& projectile) {
  for (TrailRenderer* t : projectile.GetComponentsInChildren<TrailRenderer>()) {
    GameObject& o = t->gameObject();
    if (&o == &projectile) continue;  // a trail on the root goes with it
    // The position is read before the trail leaves its parent and written back after, so the
    // ribbon's end stays where the projectile was.
    Vector3 p = o.transform().position();
    o.transform().SetParent(nullptr);
    o.transform().SetPosition(p);
    t->emitting = false;
    Destroy(&o, t->time);
  }
}

}  // namespace ts
