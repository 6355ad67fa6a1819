#pragma once
// The authored enemy templates (data/enemies/*.json, one template per file) as typed
// records (enemy_builders.h turns each into an engine template registered under its
// id). Loading checks every value and reference (the kind, the projectile, the sound)
// and throws ContentError naming the file and JSON path.
//
//   {
//     "id": "LineTank", "kind": "SimpleTankEnemy",
//     "startHealth": 60, "damageMultiplier": 1, "reloadDuration": 1.6, "attackRadius": 14,
//     "deadExpirience": 20, "weight": 10, "turretRotationSpeed": 120,
//     "bullet": "EnemyShell", "shootSound": "shot", "soundVolume": 0.6,
//     "agent": {"speed": 3.5, "acceleration": 8, "angularSpeed": 160, "stoppingDistance": 1},
//     "body": {"size": [2, 1.4, 2.8]},
//     "model": {"body": "#a8432f", "tracks": "#2b2b2b", "gun": "#3a3f44", "scale": 1,
//               "gunLength": 1.6, "barrels": 1, "armour": false},
//     // kind values, only for their kind:
//     "chargeTime": 1.6,                                       // SniperTankEnemy
//     "burstBulletsQuantity": 4, "burstBulletsInterval": 0.08,  // FastAndSmallEnemyTank
//     "laserDamage": 6, "shootTime": 0.6, "laserColor": "#4df0ff", // MeleeEnemyTank
//     "shotgunBullet": "EnemyPellet",            // DamageDealerEnemyTank(Arena)
//     "mainGunBullet": "EnemyShell", "mainGunCD": 2.5, "maxSlaves": 3,  // GeneralEnemyTank(Arena)
//     "smallGunShot": "shot",                    // GeneralEnemyTankArena
//     "displayName": "Field Marshal",            // the boss-like kinds: the boss bar's name
//     "chargeSkill": "BossPowerChargeSkill", "minesSkill": "BossMineSkill",   // ChargeBoss
//     "chargeInRowCount": 3, "artBullet": "BossArtilleryShell", "artilleryCooldown": 20,
//     "gunDeploymentTime": 1.5, "minAttackRaduis": 8, "runawaySpeed": 6   // ArtemisTankEnemy
//   }
// The Artemis's "bullet" is an artillery shell.
// The charging boss also takes "shotgunBullet"; its skills are named from the skill
// library and checked against it where the skills are known.
// The missile tank fires "bullet" as its missiles, the dynamite truck's "bullet" is its
// blast.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/vector.h"

namespace ts {

enum class EnemyKind {
  SimpleTank, SniperTank, FastAndSmall, Melee,
  Missile, DamageDealer, DamageDealerArena, DynamiteTruck, General, GeneralArena,
  ChargeBoss, Artemis,
};

struct EnemyModelDef {
  Color body = Color::Hex(0xa8432f);
  Color tracks = Color::Hex(0x2b2b2b);
  Color gun = Color::Hex(0x3a3f44);
  Color accent = Color::Hex(0xf2c14e);
  float scale = 1;
  float gunLength = 1.6f;
  int barrels = 1;
  bool armour = false;  // side skirts and a front plate: the heavy tunings
};

struct EnemyDef {
  std::string id;
  std::string file;  // for messages
  EnemyKind kind = EnemyKind::SimpleTank;
  int startHealth = 1;
  float damageMultiplier = 1;
  float reloadDuration = 1;
  float attackRadius = 10;
  int deadExpirience = 20;
  int weight = 1;
  float turretRotationSpeed = 360;
  float koefIncomeDamage = 1;
  std::string bullet;  // projectile template id; the melee tank has none
  std::string shootSound;
  float soundVolume = 1;
  float agentSpeed = 3.5f, agentAcceleration = 8, agentAngularSpeed = 120, agentStoppingDistance = 1;
  Vector3 bodySize{2, 1.4f, 2.8f};
  EnemyModelDef model;
  float chargeTime = 1.5f;
  float burstBulletsQuantity = 3;
  float burstBulletsInterval = 0.1f;
  int laserDamage = 5;
  float shootTime = 0.6f;
  Color laserColor = Color::Hex(0x4df0ff);
  std::string shotgunBullet;  // pellet projectile id
  std::string mainGunBullet;  // shell of the general's main gun
  float mainGunCD = 2;
  int maxSlaves = 0;
  std::string smallGunShot;   // sound name
  std::string displayName;    // bosses: the name on the boss bar (default: the id)
  std::string chargeSkill, minesSkill;  // skill names of the skill library
  int chargeInRowCount = 3;
  std::string artBullet;                // one strike of the barrage
  float artilleryCooldown = 20;
  float gunDeploymentTime = 1.5f;
  float minAttackRaduis = 8;
  float runawaySpeed = 6;
};

/// Every kind a template may name, in the order of EnemyKind.
const std::vector<EnemyKind>& AllEnemyKinds();

const char* EnemyKindName(EnemyKind k);

/// Every template under contentDir/enemies, sorted by file name. `projectileIds` are the
/// projectile templates a template may fire, `soundNames` the clips it may play.
std::vector<EnemyDef> LoadEnemyTemplates(const std::filesystem::path& contentDir,
                                         const std::vector<std::string>& projectileIds,
                                         const std::vector<std::string>& soundNames);

/// The templates with their references checked against data/weapons and the built-in
/// sounds of the same content folder.
std::vector<EnemyDef> LoadEnemyContent(const std::filesystem::path& contentDir);

}  // namespace ts
