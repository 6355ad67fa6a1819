/*
 * Both kinds wait on a delayed call and then blast once, guarded by the base's `ended_` flag. The
 * grenade's timer, an enemy collision and DestroyBullet all meet in ExplodeAoE. The mine's delayed
 * call only enables its collider; a touch then deals the damage, and GoOff ends it through the
 * base DestroyBullet.
 */
#include "battle/weapons/grenades.h"

#include "battle/weapons/weapon_links.h"
#include "platform/physics/layers.h"

namespace ts {

// ------------------------------------------------------------------ TimeDelayGrenade

void TimeDelayGrenade::Start() { Invoke("ExplodeAoE", timer); }

void TimeDelayGrenade::OnCollisionEnter(const Collision& c) {
  if (c.gameObject().CompareTag("Enemy")) ExplodeAoE();
}

void TimeDelayGrenade::ExplodeAoE() {
  if (!BeginEnd()) return;
  // After an early enemy hit the timer's call is still pending, so it is dropped here.
  CancelInvoke();
  if (explosionSound) PlayWeaponSound(explosionSound, 1);
  Vector3 p = transform().position();
  const int dmg = damage;
  AreaDamage(p, aoeRadius, WeaponLinks::EnemyMask(), [dmg] { return dmg; });
  SpawnEffect(explosionFX, p, Quaternion::identity(), aoeRadius);
  DetachTrails(gameObject());
  Destroy(&gameObject());
}

// ------------------------------------------------------------------ Mine

void Mine::Start() {
  // The base Start does not run, so a mine has no range timer and lies there until something sets
  // it off.
  if (auto* c = gameObject().GetComponent<Collider>()) c->SetEnabled(false);
  Invoke("ActivateMine", kArmDelay);
}

void Mine::ActivateMine() {
  if (auto* c = gameObject().GetComponent<Collider>()) c->SetEnabled(true);
}

void Mine::OnTriggerEnter(Collider& other) {
  if (ended_) return;
  const Vector3 p = transform().position();
  if (other.gameObject().CompareTag("Enemy")) {
    const int base = damage;
    AreaDamage(p, aoeRadius, WeaponLinks::EnemyMask(), [base] { return WeaponLinks::HeroDamage(base); });
    GoOff();
  } else if (other.gameObject().layer() == LayerMask::NameToLayer("Hero")) {
    if (!WeaponLinks::HeroReflects()) {
      const int plain = damage;
      AreaDamage(p, aoeRadius, WeaponLinks::HeroMask(), [plain] { return plain; });
    }
    GoOff();
  }
}

void Mine::GoOff() {
  if (explosionSound) PlayWeaponSound(explosionSound, 1);
  // This sets `ended_`, which turns away a second touch arriving before the object is gone.
  DestroyBullet();
}

}  // namespace ts
