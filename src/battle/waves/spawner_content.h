#pragma once
// The authored data of the levels whose enemies do not come from preset waves (the level
// file's "spawner" says which kind a level is):
//
// data/waves/power.json, the power-based generator's settings and its catalogue:
//   {"powerLevels": [120, 150, ...],            // budget of wave 1 of level n at n - 1
//    "constUpPowerWave": 1.5, "delayNextWaveAfterLastEnemySpawn": 30,
//    "delayNextWaveAfterLastEnemyDead": 5, "intervalBetweenTanks": 0.2,
//    "enemies": [{"name": "line", "prefab": "LineTank", "health": 90, "damage": 10,
//                 "shootPerSecond": 0.67, "specialAbilityEffects": 1,
//                 "constHealth1": 1, "constHealth2": 0, "constDamage1": 1, "constDamage2": 0,
//                 "weightForSample": 10, "accessOnLevel": 1, "accessOnWaveInLevel": 1,
//                 "weightLimit": 0.6, "levelTank": 1}]}
//
// data/waves/levels/<nameScene>.json, what one level's scene carries:
//   {"respawns": [{"at": [x, z], "moveTo": [x, z]}],          // the generator's points
//    "timetable": {"kind": "tankSpawner" | "TankSpawnerTevrin", "spawnFX": "SpawnPortal",
//                  "enemies": ["Scout", "LineTank", "Burner", "Sniper", "HeavyLineTank"]},
//    "respawnEnemies": [{"enemy": "Sniper", "durationTimeRespawn": 2, "points": [[x, z]]}],
//    "bonusSpots": [{"at": [x, z], "bonus": "Repair", "spawnDelay": 1}]}
//
// A "power" level needs respawn points, a "timetable" level its timetable. Problems are
// ContentErrors naming the file and JSON path.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "battle/core/level_def.h"
#include "battle/enemies/enemy_content.h"
#include "battle/enemies/enemy_info.h"

namespace ts {

struct PowerEnemyDef {
  std::string prefab;  // enemy template id
  EnemyInfo info;      // as authored (unscaled), without its template
};

struct PowerWavesDef {
  std::string file;
  std::vector<float> powerLevels;
  float constUpPowerWave = 1.5f;
  float delayNextWaveAfterLastEnemySpawn = 30;
  float delayNextWaveAfterLastEnemyDead = 5;
  float intervalBetweenTanks = 0.2f;
  std::vector<PowerEnemyDef> enemies;
  /// The catalogue as the generator holds it after its first frame (no templates).
  std::vector<EnemyInfo> ScaledCatalogue() const;
};

struct RespawnPointDef {
  Vector2 at, moveTo;
  bool hasMoveTo = false;
};
struct TimetableDef {
  std::string kind = "tankSpawner";
  std::string spawnFX;
  std::vector<std::string> enemies;  // five slots, "" for none
};
struct RespawnEnemiesDef {
  std::string enemy;
  float durationTimeRespawn = 2;
  std::vector<Vector2> points;
};
struct BonusSpotDef {
  Vector2 at;
  std::string bonus;  // a drop bonus kind of rewards.json
  float spawnDelay = 1;
};
struct LevelSpawnersDef {
  std::string file;
  std::vector<RespawnPointDef> respawns;
  std::optional<TimetableDef> timetable;
  std::vector<RespawnEnemiesDef> respawnEnemies;
  std::vector<BonusSpotDef> bonusSpots;
};

/// `bonusKinds`: the drop bonus kinds a bonus spot may name.
PowerWavesDef ParsePowerWaves(const JsonNode& root, const std::vector<EnemyDef>& enemies);
LevelSpawnersDef ParseLevelSpawners(const JsonNode& root, const LevelSceneDef& level, const Arena& arena,
                                    const std::vector<EnemyDef>& enemies, const std::vector<std::string>& effects,
                                    const std::vector<std::string>& bonusKinds);

}  // namespace ts
