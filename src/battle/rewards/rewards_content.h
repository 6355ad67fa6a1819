#pragma once
// The authored tables of the in-battle rewards, "rewards/rewards.json":
//
//   {
//     "experience": [40, 75, ...],                 // experience for each next level
//     "perks": [{"name": "MoreDamage", "icon": "perk_damage",
//                "options": [{"name": "...", "description": "...", "value": 0.1}, ...]}],
//     "botPerkPreference": ["MoreDamage", ...],    // the bot pilot's choice, best first
//     "drops": {"percentageDropBonus": 10, "weightDropBonuses": 4, "weightDropWeapons": 1,
//               "bonuses": [{"kind": "Repair", "weight": 10, "duration": 0, ...}],
//               "weapons": [{"gun": "TwinCannon", "weight": 10}]},
//     "levels": {"Level3": {"weapons": [...], "percentageDropBonus": 12}},  // per level
//     "chest": {"idleDuration": 1.2, "destroyAfterOpenDuration": 4},
//     "drone": {"attackSpeed": 1, "damage": 1, ...}
//   }
//
// Every value is checked on load; errors name the file and the JSON path.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "content/json_reader.h"
#include "platform/color.h"
#include "platform/random.h"

namespace ts {

struct PerkOptionDef {
  std::string name;
  std::string description;
  float value = 0;
};

struct PerkDef {
  std::string name;
  std::string icon;  // "#rrggbb": the colour of the perk's badge
  Color iconColor = Color::white();
  std::vector<PerkOptionDef> options;
};

/// The ten kinds of pickup, in their authored order.
enum class TypeDropBonus : int {
  Freeze = 0,
  FireBullets = 1,
  SlowTime = 2,
  ReturnBullets = 3,
  Expirience = 4,
  AttackSpeed = 5,
  FireRain = 6,
  Repair = 7,
  ShieldImmortal = 8,
  Gun = 9,
};
const char* TypeDropBonusName(TypeDropBonus t);
std::optional<TypeDropBonus> ParseTypeDropBonus(const std::string& name);

/// One row of a bonus table. `kind` is the pickup class's name; "DoubleDamage" is the
/// damage bonus (which lists under the attack-speed kind).
struct BonusDef {
  std::string kind;
  int weight = 0;
  float duration = 0;
  int countExp = 0;            // Expirience
  float koefRepair = 0;        // Repair: share of maximum health
  float koefSlowTime = 1;      // SlowTime
  int damage = 0;              // FireRain
  float dotDuration = 0, dotInterval = 1;
  float radius = 100;          // Freeze and FireRain reach
};

struct WeaponDropDef {
  std::string gun;
  int weight = 0;
};

struct DropTablesDef {
  int percentageDropBonus = 10;
  int weightDropBonuses = 1;
  int weightDropWeapons = 0;
  std::vector<BonusDef> bonuses;
  std::vector<WeaponDropDef> weapons;
};

struct ChestDef {
  float idleDuration = 1;
  float destroyAfterOpenDuration = 4;
};

struct DroneDef {
  float distanceLostTarget = 7;
  float minDistanceRadius = 2, maxDistanceRadius = 4;
  float attackSpeed = 1;
  int damage = 1;
  float attackRadius = 5;
  float height = 1.6f;
};

struct RewardsContent {
  std::vector<int> expsPlus;
  std::vector<PerkDef> perks;
  std::vector<std::string> botPerkPreference;
  DropTablesDef drops;
  /// Per level scene name: the tables that level uses (the defaults with its overrides).
  std::map<std::string, DropTablesDef> levels;
  ChestDef chest;
  DroneDef drone;
  /// The tables of a level: its own, else the defaults.
  const DropTablesDef& DropsFor(const std::string& nameScene) const;
};

/// The random source of the rewards (offers, drop rolls, the drone's orbit, the chest's
/// gold), apart from the battle's own so that rewards never shift what the enemies do.
/// Seeded from the engine's seed when a battle's rewards are built.
Rng& RewardsRandom();
void SeedRewardsRandom(uint64_t engineSeed);

/// The perk names the hero's numbers understand.
const std::vector<std::string>& KnownPerkNames();

/// Parses the file's root; `guns` are the weapon ids a weapon row may name, `levelNames`
/// the level scenes a per-level table may name (empty: any).
RewardsContent ParseRewardsContent(const JsonNode& root, const std::vector<std::string>& guns,
                                   const std::vector<std::string>& levelNames = {});
/// "rewards/rewards.json" of the content folder, checked against the weapon content.
RewardsContent LoadRewardsContent(const std::filesystem::path& contentDir);

}  // namespace ts
