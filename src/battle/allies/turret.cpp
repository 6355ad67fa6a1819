/*
 * Runs an automatic gun through two repeating calls: LookForTarget picks the closest visible
 * opponent and starts or cancels Shoot, while Update only turns the head. Which side it fights for
 * is set by isHero, which selects the search mask, the opponents and the damage factor.
 * TurretSkill makes the copy and, for an enemy tank, converts it before its Start picks the mask.
 */
#include "battle/allies/turret.h"

#include "battle/core/game_manager.h"
#include "battle/enemies/simple_tank_enemy.h"
#include "battle/hero/hero_params.h"
#include "battle/hero/hero_tank.h"
#include "battle/weapons/base_bullet.h"
#include "battle/weapons/weapon_catalogue.h"
#include "battle/weapons/weapon_links.h"
#include "platform/log.h"
#include "platform/physics/layers.h"

namespace ts {

void Turret::Start() {
  if (!isHero) reloadDuration = 2;
  // A mask of 0 means that the side decides; MakeEnemyTurret resets it to 0 for this reason.
  if (maskAutoAimRaycast == 0)
    maskAutoAimRaycast = isHero ? static_cast<uint32_t>(GameManager::maskAutoAimRaycast)
                                : static_cast<uint32_t>(GameManager::maskEnemyAimRaycast);
  InvokeRepeating("LookForTarget", 0.2f, targetRefreshRate);
  if (lifetime > 0) Destroy(&gameObject(), lifetime);
}

// Shoot is started only when it is not already running, so a change of target does not restart the
// reload. The first shot comes without delay.
void Turret::LookForTarget() {
  // The hero's side looks for enemies and the enemies' side for the hero's.
  closestTarget = FindClosesVisible(static_cast<float>(autoAimRadius), !isHero);
  if (!closestTarget) {
    if (IsInvoking("Shoot")) CancelInvoke("Shoot");
  } else if (!IsInvoking("Shoot")) {
    InvokeRepeating("Shoot", 0, reloadDuration);
  }
}

float Turret::DamageFactor() const {
  if (!isHero) return SimpleTankEnemy::dmgMulti;
  HeroTank* hero = BattleHero();
  HeroParams* p = hero ? hero->Params() : nullptr;
  return p ? p->koefAttackDamage : 1.0f;
}

void Turret::Shoot() {
  if (!closestTarget) {
    // The target vanished between two searches, so the search restarts at once instead of waiting
    // out its period.
    CancelInvoke("LookForTarget");
    InvokeRepeating("LookForTarget", 0, targetRefreshRate);
    return;
  }
  if (!bulletPrefab || !spawnerBulletTransform) return;
  PlayWeaponSound(shootSound, 1);
  const Transform& muzzle = *spawnerBulletTransform;
  GameObject* shot = Instantiate(*bulletPrefab, muzzle.position(), Quaternion::LookRotation(muzzle.forward()));
  BaseBullet* bullet = shot ? shot->GetComponent<BaseBullet>() : nullptr;
  const BaseBullet* proto = bulletPrefab->GetComponent<BaseBullet>();
  const int base = damage > 0 ? damage : proto ? proto->damage : 0;
  // The fraction is dropped: a factor of 1.5 on 15 gives 22.
  if (bullet) bullet->damage = static_cast<int>(DamageFactor() * static_cast<float>(base));
  ++shotsFired;
}

void Turret::Update() {
  if (!turret) return;
  const float dt = Time::deltaTime();
  Quaternion now = turret->rotation();
  if (closestTarget) {
    Vector3 to = closestTarget->position() - turret->position();
    // The head turns only about the vertical, whatever the target's height.
    to.y = 0;
    if (to.sqrMagnitude() > 1e-6f)
      turret->SetRotation(Quaternion::RotateTowards(now, Quaternion::LookRotation(to), turretRotationSpeed * dt));
  } else {
    turret->SetRotation(Quaternion::AngleAxis(kIdleTurnSpeed * dt, Vector3::up()) * now);
  }
}

void MakeEnemyTurret(Turret& t) {
  t.isHero = false;
  GameObject& o = t.gameObject();
  o.SetLayer(std::max(0, LayerMask::NameToLayer("Enemies")));
  o.tag = "Enemy";
  t.maskAutoAimRaycast = 0;
  if (GameObject* b = Engine::Get().GetTemplate(WeaponTemplateName("EnemyBullet"))) t.bulletPrefab = b;
}

void TurretSkill::SkillMain(Vector3 /*distance*/) {
  PlaySkillSound();
  if (!turrel) return;
  const Transform& at = transform();
  GameObject* copy = Instantiate(*turrel, at.position(), at.rotation());
  Turret* t = copy ? copy->GetComponent<Turret>() : nullptr;
  if (t && isEnemy) MakeEnemyTurret(*t);
  lastTurret = t;
}

}  // namespace ts
