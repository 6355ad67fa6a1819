#pragma once
// Every number of the hero in battle: health, energy and its refill, speed, damage and
// critical factors, armour, shields, flags set by bonuses and the perk bookkeeping. It
// sits beside HeroTank; other battle code reads and writes the fields directly.
//
// On creation the health and damage factor come from the profile and the catalogue (the
// tank selected for play at its saved level); speed, energy and the critical factor are
// the template's.
#include <string>

#include "battle/weapons/weapon_links.h"
#include "platform/engine.h"

namespace ts {

class HeroTank;

class HeroParams : public Behaviour<HeroParams>, public GunDamageRule {
 public:
  std::string tankId;
  float energyRecoveryInSecond = 100;  // energy per second
  float currentEnergy = 100;
  float maxEnergy = 200;
  float koefAttackDamage = 1;          // factor on every hero projectile's damage
  float attackSpeed = 1;               // divisor of the gun's reload time
  float startMoveSpeed = 7.5f;         // units per second
  float moveSpeed = 7.5f;              // startMoveSpeed × koefMoveSpeed, from the first frame
  int health = 50;                     // maximum health
  int energyShield = 0;                // damage absorbed before health
  int rapidFire = 1;                   // running attack-speed bonuses + 1; >= 2 halves the reload
  Ref<GameObject> droneHeroPrefab;     // granted by the "Drone" perk
  bool isImmortal = false;
  bool isReflectBarrier = false;
  float koefCriticalDamage = 1;
  float regenerationInSecond = 0;      // fraction of maximum health healed each second
  float armor = 0;                     // subtracted from the incoming-damage factor
  float chanceCritical = 0;            // 0..1
  float koefMoveSpeed = 1;
  float koefAttackSpeed = 1;           // factor on the shot period when shooting starts
  float koefHealthPerkValue = 1;
  float moreDamagePerkValue = 1;
  float magnetRadius = 0;
  float koefSpeedEnemyBullets = 1;     // never below 0.1
  float koefRadiusBoom = 1;

  void Awake() override;
  void Start() override;

  /// One step of a perk; an unknown name changes nothing.
  void IncreaseParam(const std::string& name, float value);
  /// Damage of one hero projectile from its template's base damage, with a critical roll.
  int CalculateDamage(int damage) override;
  void CallEverySecond();

  static constexpr MethodEntry<HeroParams> kMethods[] = {
      {"CallEverySecond", &HeroParams::CallEverySecond},
  };

 private:
  HeroTank* Hero() const;
};

/// Shortest decimal text of a float ("0.2", "10", "1.5"), as log lines show values.
std::string FloatText(float v);

}  // namespace ts
