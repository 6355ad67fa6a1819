/*
 * Takes the hero's starting numbers from the profile, then changes them as perks arrive. Awake
 * fixes maximum health and the damage factor, and Start derives the speed and starts a healing
 * tick that runs once a second. CalculateDamage reads the factors when it is called, so a damage
 * perk counts from the next call on. Current health belongs to HeroTank, so healing goes through
 * its IncCurrentHealth.
 */
#include "battle/hero/hero_params.h"

#include <algorithm>
#include <charconv>

#include "battle/hero/hero_tank.h"
#include "platform/log.h"
#include "profile/hero_tanks_manager.h"
#include "profile/player_manager.h"

namespace ts {

std::string FloatText(float v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

void HeroParams::Awake() {
  PlayerManager* profile = PlayerManager::instance;
  if (!profile) {
    LogNoPlayerManager("HeroParams");
    return;
  }
  tankId = profile->garage.selectedPlayTankId.value_or("");
  HeroTanksManager* catalogue = profile->Catalogue();
  const TankInfo* tank = catalogue ? catalogue->GetTankInfo(tankId) : nullptr;
  const TankSavedData* saved = profile->GetTankData(tankId);
  if (!tank || !saved) {
    Log::Error("HeroParams: tank '" + tankId + "' has no catalogue or saved record; the template's numbers are used");
    return;
  }
  health = static_cast<int>(catalogue->GetTankHealth(*tank, saved->level));
  // The bonus is cut to a whole number: 55 becomes 71.5 and is stored as 71.
  if (profile->boosters.extraHP) health = static_cast<int>(static_cast<float>(health) * 1.3f);
  koefAttackDamage = catalogue->GetTankPower(*tank, saved->level) / 100.0f;
}

void HeroParams::Start() {
  moveSpeed = startMoveSpeed * koefMoveSpeed;
  InvokeRepeating("CallEverySecond", 1, 1);
}

HeroTank* HeroParams::Hero() const { return gameObject().GetComponent<HeroTank>(); }

void HeroParams::CallEverySecond() {
  if (regenerationInSecond <= 0) return;
  if (HeroTank* hero = Hero()) hero->IncCurrentHealth(regenerationInSecond * static_cast<float>(health));
}

int HeroParams::CalculateDamage(int damage) {
  float v = koefAttackDamage * static_cast<float>(damage);
  if (Random::Range(0.0f, 1.0f) < chanceCritical) v *= koefCriticalDamage;
  return static_cast<int>(v);
}

void HeroParams::IncreaseParam(const std::string& name, float value) {
  Log::Info("IncreaseParam = " + name + "    value = " + FloatText(value));
  if (name == "MoreDamage") {
    float old = moreDamagePerkValue;
    moreDamagePerkValue = old + value;
    // The old perk sum is divided out before the new one goes in, so steps add up instead of
    // compounding: a factor of 1.5 with two steps of 0.5 goes to 2.25, then 3.
    koefAttackDamage = koefAttackDamage / old * (old + value);
  } else if (name == "CriticalChance") {
    chanceCritical += value / 100.0f;
  } else if (name == "Regeneration") {
    regenerationInSecond += value;
  } else if (name == "Armor") {
    armor += value;
  } else if (name == "AttackSpeed") {
    koefAttackSpeed -= value / 100.0f;
  } else if (name == "MoveSpeed") {
    koefMoveSpeed += value / 100.0f;
    moveSpeed = startMoveSpeed * koefMoveSpeed;
  } else if (name == "MoreHealth") {
    float old = koefHealthPerkValue;
    float now = old + value;
    koefHealthPerkValue = now;
    int before = health;
    // Rescaled like the damage factor: 100 with two steps of 0.5 gives 150, then 200. The new
    // maximum must be stored before the healing below, which is clamped to it.
    health = static_cast<int>(static_cast<float>(health) / (old * 100.0f) * now * 100.0f);
    if (HeroTank* hero = Hero()) hero->IncCurrentHealth(static_cast<float>(health - before));
  } else if (name == "Drone") {
    if (droneHeroPrefab) {
      // The drone appears at the hero's x and z but keeps its template's height and rotation.
      Vector3 at = transform().position();
      Vector3 own = droneHeroPrefab->transform().localPosition();
      Instantiate(*droneHeroPrefab, Vector3(at.x, own.y, at.z), droneHeroPrefab->transform().localRotation());
    }
  } else if (name == "Magnet") {
    magnetRadius += value;
  } else if (name == "DecreaseEnemyBulletSpeed") {
    koefSpeedEnemyBullets = std::max(0.1f, koefSpeedEnemyBullets - value / 100.0f);
  } else if (name == "RadiusBoom") {
    koefRadiusBoom += value / 100.0f;
  }
}

}  // namespace ts
