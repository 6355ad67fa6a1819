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
//     "chest": {"idleDuration": 1.2, "destroyAfterOpenDuration": 4, "dropSound": "coin"},
//     "drone": {"attackSpeed": 1, "damage": 1, ...},
//     "effects": {"FrostNova": {...}},             // particle effects, as in weapons/effects.json
//     "looks": {"Freeze": {"icon": "snowflake", "color": "#b8ecff", "burst": "FrostNova", ...}},
//     "levelUp": {"effect": "LevelUpBurst", "sound": "coin"}
//   }
//
// Every value is checked on load; errors name the file and the JSON path.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "battle/weapons/weapon_content.h"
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
  std::string icon;  // an icon sprite, drawn over a badge of `iconColor`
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
  std::string dropSound;
};

struct DroneDef {
  float distanceLostTarget = 7;
  float minDistanceRadius = 2, maxDistanceRadius = 4;
  float attackSpeed = 1;
  int damage = 1;
  float attackRadius = 5;
  float height = 1.6f;
};

/// A translucent solid of a bonus's look (a dome round the hero, ice round an enemy).
struct BonusShellDef {
  std::string mesh = "sphere";  // "sphere", "cylinder", "box"
  Color color = Color(1, 1, 1, 0.3f);
  Vector3 size{3, 3, 3};
  float y = 0.8f;     // centre above the feet of what it surrounds
  float pulse = 0;    // share of its size it breathes by, twice a second
  float spin = 0;     // degrees per second about the vertical
};

/// A sprite flat on the ground under a bonus's look.
struct BonusRingDef {
  std::string sprite = "ring";
  Color color = Color(1, 1, 1, 0.5f);
  float size = 4;     // across, in world units
  float spin = 0;     // degrees per second
};

/// The falling shells of the fire rain.
struct FireShellDef {
  Color color = Color::Hex(0xff7a30);
  Color trail = Color(1, 0.5f, 0.1f, 0.8f);
  float size = 0.35f;
  float fallHeight = 14;
  float fallSpeed = 26;
  std::string impact;  // effect id
  std::string sound;   // clip at each impact
  float volume = 0.2f;
  int passes = 3;
  int attempts = 20;
};

/// How one bonus kind shows: its pickup and indicator icon, its sound and what it shows
/// while it acts. Keys of "looks" are the bonus kinds of the tables plus "GunBox".
struct BonusLookDef {
  std::string kind;
  std::string icon = "marker";  // an icon sprite
  Color color = Color::white();
  std::string sound = "pickup";
  float volume = 1;
  std::string burst;            // effect id played once on the hero (or the pickup) at the pickup
  bool burstAtPickup = false;
  std::string aura;             // effect id looping while the bonus runs
  bool onMuzzle = false;        // the aura sits on the hero's muzzle instead of the hero
  std::optional<BonusShellDef> shell;
  std::optional<BonusRingDef> ring;
  std::optional<Color> tint;    // the hero's material while the bonus runs
  // Freeze: the ring running out to the bonus's reach, and the frost on each enemy.
  std::optional<BonusRingDef> nova;
  float novaSeconds = 0.6f;
  std::string enemyEffect;
  std::optional<BonusShellDef> enemyShell;
  std::optional<Color> enemyTint;
  // FireRain
  std::optional<FireShellDef> fireShell;
};

struct LevelUpLookDef {
  std::string effect;  // effect id on the hero
  std::string sound;
  float volume = 1;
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
  std::vector<EffectDef> effects;
  std::map<std::string, BonusLookDef> looks;
  LevelUpLookDef levelUp;
  const EffectDef* FindEffect(const std::string& id) const;
  /// The look of a kind, or nullptr.
  const BonusLookDef* LookOf(const std::string& kind) const;
  /// The tables of a level: its own, else the defaults.
  const DropTablesDef& DropsFor(const std::string& nameScene) const;
};

/// The random source of the rewards (offers, drop rolls, the drone's orbit, the chest's
/// gold), apart from the battle's own so that rewards never shift what the enemies do.
/// Seeded from the engine's seed when a battle's rewards are built.
Rng& RewardsRandom();
/// The random source of what the rewards only show (the frost's turn, where fire-rain
/// shells land), so the looks never shift a drop roll or an offer. Seeded with it.
Rng& EffectsRandom();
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
