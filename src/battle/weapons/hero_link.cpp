/*
 * Answers what guns and projectiles ask about the battle: which layers to hit, what the hero aims
 * at and how much a shot hurts. Hero queries go through LiveHero on each call, so once the hero is
 * dead or no battle exists they fall back to null, false or unmodified damage.
 */
#include "battle/weapons/hero_link.h"

#include "battle/core/base_tank.h"
#include "battle/core/game_manager.h"
#include "battle/hero/hero_params.h"
#include "battle/hero/hero_tank.h"
#include "platform/audio/audio_system.h"
#include "platform/physics/layers.h"
#include "platform/physics/rigidbody.h"

namespace ts {

namespace {

HeroTank* LiveHero() {
  GameManager* gm = GameManager::instance;
  if (!gm || !GameManager::isHeroAlive) return nullptr;
  return gm->hero.get();
}

HeroParams* ParamsOf(HeroTank* hero) {
  if (!hero) return nullptr;
  if (hero->heroParams) return hero->heroParams.get();
  return hero->gameObject().GetComponent<HeroParams>();
}

}  // namespace

namespace WeaponLinks {

uint32_t EnemyMask() {
  // A stored mask of 0 counts as unset, so the named layers serve both without a manager and with
  // one that has no mask yet.
  return GameManager::instance && GameManager::enemyLayer ? GameManager::enemyLayer
                                                           : static_cast<uint32_t>(LayerMask::GetMask({"Enemies"}));
}

uint32_t HeroMask() {
  return GameManager::instance && GameManager::heroLayer ? GameManager::heroLayer
                                                          : static_cast<uint32_t>(LayerMask::GetMask({"Hero", "Invisible"}));
}

bool HeroAlive() { return LiveHero() != nullptr; }

Transform* HeroTransform() {
  HeroTank* h = LiveHero();
  return h ? &h->transform() : nullptr;
}

bool HeroReflects() {
  HeroParams* p = ParamsOf(LiveHero());
  return p && p->isReflectBarrier;
}

int HeroDamage(int damage) {
  HeroParams* p = ParamsOf(LiveHero());
  return p ? p->CalculateDamage(damage) : damage;
}

Transform* HeroTarget() {
  HeroTank* h = LiveHero();
  return h ? h->GetClosestTarget() : nullptr;
}

// Searches upwards from the gun for parameters, then for a hero tank that leads to them; failing
// both, the gun counts as the live hero's.
int GunDamage(const Component& gun, int damage) {
  if (HeroParams* p = gun.gameObject().GetComponentInParent<HeroParams>()) return p->CalculateDamage(damage);
  if (HeroTank* h = gun.gameObject().GetComponentInParent<HeroTank>()) {
    if (HeroParams* p = ParamsOf(h)) return p->CalculateDamage(damage);
  }
  return HeroDamage(damage);
}

bool GunOwnerAndTarget(const Component& gun, Vector3& ownerPosition, Vector3& targetPosition) {
  AutoAim* owner = gun.gameObject().GetComponentInParent<AutoAim>();
  if (!owner) {
    // The gun sits on the template's root beside the tank's child object, or anywhere
    // else: the battle's hero is the one shooting.
    owner = gun.gameObject().GetComponentInChildren<AutoAim>();
    if (!owner) owner = LiveHero();
  }
  if (!owner) return false;
  Transform* target = nullptr;
  if (auto* hero = dynamic_cast<HeroTank*>(owner)) target = hero->GetClosestTarget();
  // On false both output positions stay as the caller passed them. An owner that is not a HeroTank
  // also ends here, since only that type supplies a target.
  if (!target) return false;
  ownerPosition = owner->transform().position();
  targetPosition = target->position();
  return true;
}

}  // namespace WeaponLinks

BaseTank* TankBodyOf(const Collider& c) {
  // The tank may sit above the collider or elsewhere under the same rigid body, so the body's
  // children are searched second.
  if (BaseTank* t = c.gameObject().GetComponentInParent<BaseTank>()) return t;
  if (Rigidbody* rb = c.attachedRigidbody()) return rb->gameObject().GetComponentInChildren<BaseTank>();
  return nullptr;
}

void PlayWeaponSound(const std::shared_ptr<const AudioClip>& clip, float volume) {
  if (!clip) return;
  AudioSystem* audio = AudioSystem::Current();
  if (!audio || audio->muted()) return;
  audio->mixer().Start(clip, volume, false);
}

}  // namespace ts
