#pragma once
// What the weapons need to know about the battle and the tank that carries a gun, in one
// place: the battle-wide masks, whether the hero's bullet-reflecting bonus runs, the
// hero's damage rule and its current target. The weapons name only the two interfaces
// below; the hero layer implements them (the hero's parameters are its damage rule, its
// tank the gun carrier). Every function works without a battle session (tests,
// benchmarks, a gun fired outside a level): masks then come from the layer names, there
// is no hero, no reflection, and damage is the template's.
#include <cstdint>
#include <memory>

#include "platform/audio/audio_clip.h"
#include "platform/engine.h"
#include "platform/physics/collider.h"

namespace ts {

class BaseTank;

/// The damage rule of whoever fires (on the carrier's object or up its hierarchy).
class GunDamageRule {
 public:
  virtual ~GunDamageRule() = default;
  /// The rule on a template's damage (a critical roll of its own on every call).
  virtual int CalculateDamage(int damage) = 0;
};

/// A tank that aims the guns it carries.
class GunCarrier {
 public:
  virtual ~GunCarrier() = default;
  /// What its guns aim at, or nullptr.
  virtual Transform* GunTarget() const { return nullptr; }
  /// Its damage rule, or nullptr for none.
  virtual GunDamageRule* DamageRule() const { return nullptr; }
  /// Its bullet-reflecting barrier runs: enemy bullets pass it harmlessly.
  virtual bool ReflectsEnemyShots() const { return false; }
  virtual Transform& CarrierTransform() const = 0;
};

namespace WeaponLinks {
/// Layer mask of what counts as an enemy / as the hero in area searches.
uint32_t EnemyMask();
uint32_t HeroMask();
/// The hero exists and is alive.
bool HeroAlive();
/// The live hero tank's transform, or nullptr.
Transform* HeroTransform();
/// The hero's reflecting barrier runs: enemy bullets pass the hero harmlessly.
bool HeroReflects();
/// The hero's damage rule on a template's damage (a critical roll of its own on every
/// call); without a hero, the damage itself.
int HeroDamage(int damage);
/// The enemy the hero's turret aims at, or nullptr.
Transform* HeroTarget();
/// The damage rule over `gun` (a rule up the gun's hierarchy, else the rule of the
/// carrier up its hierarchy, else the battle's hero's); `damage` itself without one.
int GunDamage(const Component& gun, int damage);
/// The tank that carries `gun` (up its hierarchy, else below it, else the battle's
/// hero) and its current target; false when either is missing.
bool GunOwnerAndTarget(const Component& gun, Vector3& ownerPosition, Vector3& targetPosition);
}  // namespace WeaponLinks

/// The tank body a collider belongs to: on its object or up its hierarchy, else on its
/// rigid body's object or below it (a tank whose body sits on a child); nullptr when none.
BaseTank* TankBodyOf(const Collider& c);

/// Plays a one-shot effect sound through the game's audio (nothing headless or muted).
void PlayWeaponSound(const std::shared_ptr<const AudioClip>& clip, float volume);

}  // namespace ts
