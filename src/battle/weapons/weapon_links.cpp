/*
 * Answers the weapons' questions about the battle by asking GameManager afresh on each call;
 * nothing is cached, so an answer changes as soon as the hero dies or the session ends. Hero
 * queries go through LiveHeroTank and give a neutral result when it returns null. Queries about a
 * gun search its own hierarchy first and fall back to the hero.
 */
#include "battle/weapons/weapon_links.h"

#include "battle/core/base_tank.h"
#include "battle/core/game_manager.h"
#include "platform/audio/sound_manager.h"
#include "platform/physics/layers.h"
#include "platform/physics/rigidbody.h"

namespace ts {

namespace {

BaseTank* LiveHeroTank() {
  GameManager* gm = GameManager::instance;
  if (!gm || !GameManager::isHeroAlive) return nullptr;
  return gm->hero.get();
}

// A cast across to an interface that BaseTank need not implement: the result is null for a missing
// tank and for a tank that is no carrier.
GunCarrier* LiveHero() { return dynamic_cast<GunCarrier*>(LiveHeroTank()); }

}  // namespace

namespace WeaponLinks {

// A mask of 0 counts as not set and also falls back to the layer names.
uint32_t EnemyMask() {
  return GameManager::instance && GameManager::enemyLayer ? GameManager::enemyLayer
                                                           : static_cast<uint32_t>(LayerMask::GetMask({"Enemies"}));
}

uint32_t HeroMask() {
  return GameManager::instance && GameManager::heroLayer ? GameManager::heroLayer
                                                          : static_cast<uint32_t>(LayerMask::GetMask({"Hero", "Invisible"}));
}

// The two asked most (by every homing shot each frame) need no carrier: the tank will do.
bool HeroAlive() { return LiveHeroTank() != nullptr; }

Transform* HeroTransform() {
  BaseTank* h = LiveHeroTank();
  return h ? &h->transform() : nullptr;
}

bool HeroReflects() {
  GunCarrier* h = LiveHero();
  return h && h->ReflectsEnemyShots();
}

int HeroDamage(int damage) {
  GunCarrier* h = LiveHero();
  GunDamageRule* rule = h ? h->DamageRule() : nullptr;
  return rule ? rule->CalculateDamage(damage) : damage;
}

Transform* HeroTarget() {
  GunCarrier* h = LiveHero();
  return h ? h->GunTarget() : nullptr;
}

// The first rule found is applied once and ends the search, since each call makes its own critical
// roll. A carrier without a rule falls through to the hero's.
int GunDamage(const Component& gun, int damage) {
  if (GunDamageRule* p = gun.gameObject().GetComponentInParent<GunDamageRule>()) return p->CalculateDamage(damage);
  if (GunCarrier* h = gun.gameObject().GetComponentInParent<GunCarrier>()) {
    if (GunDamageRule* p = h->DamageRule()) return p->CalculateDamage(damage);
  }
  return HeroDamage(damage);
}

// The two positions are written only when the result is true. A carrier that has no target ends
// the search; the hero's target is not used in its place.
bool GunOwnerAndTarget(const Component& gun, Vector3& ownerPosition, Vector3& targetPosition) {
  GunCarrier* owner = gun.gameObject().GetComponentInParent<GunCarrier>();
  if (!owner) {
    // The gun sits on the template's root beside the tank's child object, or anywhere
    // else: the battle's hero is the one shooting.
    owner = gun.gameObject().GetComponentInChildren<GunCarrier>();
    if (!owner) owner = LiveHero();
  }
  if (!owner) return false;
  Transform* target = owner->GunTarget();
  if (!target) return false;
  ownerPosition = owner->CarrierTransform().position();
  targetPosition = target->position();
  return true;
}

}  // namespace WeaponLinks

BaseTank* TankBodyOf(const Collider& c) {
  if (BaseTank* t = c.gameObject().GetComponentInParent<BaseTank>()) return t;
  if (Rigidbody* rb = c.attachedRigidbody()) return rb->gameObject().GetComponentInChildren<BaseTank>();
  return nullptr;
}

void PlayWeaponSound(const std::shared_ptr<const AudioClip>& clip, float volume) {
  PlayManagedSound(clip, volume);
}

}  // namespace ts
