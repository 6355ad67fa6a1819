#pragma once
// The self-contained hero skills: repair, absorbing shield, double damage, enrage,
// invisibility with a decoy, teleport and the electromagnetic pulse; and two small
// components of shield effects, the bullet-turning barrier and the hex-hit effect.
//
// Timed skills change hero values at use and undo them by the reciprocal or the
// difference at the end, through a delayed call in game time. Nothing keeps a "running"
// flag: a second use while the first still runs stacks a second change, and each end
// undoes one.
#include <memory>

#include "battle/skills/base_skill.h"
#include "platform/render/material.h"

namespace ts {

class BaseBullet;
class FakeHeroTank;
class Collider;

class RepairSkill : public Behaviour<RepairSkill, BaseSkill> {
 public:
  int healthPercentage = 15;   // of maximum health, per tick
  float timeDuration = 0.5f;   // number of one-second ticks (whole part; at least one)
  int countTimes = 0;          // ticks left
  Ref<GameObject> effectRepairPrefab;
  Ref<GameObject> healFX;

  void Start() override;
  void SkillMain(Vector3 distance) override;
  void IncHealth();
};

class AbsorbShieldSkill : public Behaviour<AbsorbShieldSkill, BaseSkill> {
 public:
  Ref<GameObject> fxPrefab;
  Ref<GameObject> fx;
  float healthKoef = 0;        // shield points as a fraction of maximum health
  float timeDuration = 0;
  int energyShieldBonus = 0;   // granted by the last use

  void SkillMain(Vector3 distance) override;
  /// Takes back `bonus` points (whatever part of them was used up).
  void DisableAbsorbShield(int bonus);

 private:
  Sequence WatchShield(Ref<GameObject> effect, float duration);
};

class DamageX2Skill : public Behaviour<DamageX2Skill, BaseSkill> {
 public:
  float timeDuration = 0;
  std::shared_ptr<Material> doubleDamageMat;
  Ref<GameObject> doubleDamageAura;
  Ref<GameObject> doubleDamageGunFX;

  void SkillMain(Vector3 distance) override;
};

class EnrageSkill : public Behaviour<EnrageSkill, BaseSkill> {
 public:
  float timeDuration = 10;
  float damageMultiplier = 1.5f;
  float incomeDamageMultiplier = 1.25f;
  float attackSpeedMultiplier = 1.25f;
  Ref<GameObject> berserkerAura;

  void SkillMain(Vector3 distance) override;
  void DisableBerserkMode();
};

class InvisibilitySkill : public Behaviour<InvisibilitySkill, BaseSkill> {
 public:
  float timeDuration = 6;
  float moveSpeedMultiplier = 1.25f;
  /// Decoy template: a FakeHeroTank with a navigation agent; dressed as the hero at use.
  Ref<GameObject> clonePrefab;
  Ref<FakeHeroTank> fakeHero;

  void SkillMain(Vector3 distance) override;
  void DisableInvisibility();

 private:
  void DressDecoy(GameObject& decoy, HeroTank& hero) const;
};

class TeleportSkill : public Behaviour<TeleportSkill, BaseSkill> {
 public:
  Ref<GameObject> teleportationPlaceFX;
  Ref<GameObject> teleportationTrailFX;
  int teleportDistance = 10;

  void SkillMain(Vector3 distance) override;
  /// The landing point for a jump along `direction` from `from`, or false when no
  /// candidate has walkable ground within 2 units.
  bool FindDestination(Vector3 from, Vector3 direction, Vector3& destination) const;
};

class EMPSkill : public Behaviour<EMPSkill, BaseSkill> {
 public:
  int radius = 10;
  float duration = 5;
  /// Enemies stunned and missiles stopped by the last pulse (for tests and the bot).
  int lastEnemiesHit = 0;
  int lastMissilesStopped = 0;

  void SkillMain(Vector3 distance) override;
};

/// On a shield effect: turns enemy bullets back as the hero's own (missiles pass).
class ReflectBarrier : public Behaviour<ReflectBarrier> {
 public:
  Ref<BaseBullet> reflectedBulletPrefab;

  void OnTriggerEnter(Collider& other) override;
  /// The direction a bullet moving along `v` leaves in after touching the barrier at
  /// `p`, with the barrier's centre at `c` (horizontal plane).
  static Vector3 Reflect(Vector3 v, Vector3 p, Vector3 c);
};

/// On a shield effect: a small hex flash where something touches it.
class DefenseHexesFXGenerator : public Behaviour<DefenseHexesFXGenerator> {
 public:
  Ref<GameObject> fxPrefab;

  void OnTriggerEnter(Collider& other) override;
};

/// Keeps an effect on its target's position; the effect goes when the target does.
class FollowTarget : public Behaviour<FollowTarget> {
 public:
  Ref<Transform> target;
  void LateUpdate() override;
};

}  // namespace ts
