#pragma once
// The wave spawners of every level: each level file's "waves" member read against the
// level's arena, the enemy templates and the weapons' effects. A level without one, or
// with a broken one, is a ContentError naming the file and JSON path. Every level keeps
// its preset waves; a level whose "spawner" is "power" or "timetable" runs those instead
// (spawner_content.h: data/waves/power.json and data/waves/levels/<nameScene>.json).
#include <filesystem>
#include <map>
#include <string>

#include "battle/core/level_def.h"
#include "battle/waves/spawner_content.h"
#include "battle/waves/wave_content.h"

namespace ts {

struct LevelWaves {
  std::vector<EnemyDef> enemies;
  std::map<std::string, WaveSpawnerDef> byScene;  // by the level's nameScene
  /// The generator's settings and catalogue (data/waves/power.json).
  PowerWavesDef power;
  /// The scene objects of the levels that have a file in data/waves/levels.
  std::map<std::string, LevelSpawnersDef> spawners;
  /// How each level's enemies come ("preset", "power", "timetable"), by nameScene.
  std::map<std::string, std::string> kinds;
  const WaveSpawnerDef* Find(const std::string& nameScene) const;
  const LevelSpawnersDef* FindSpawners(const std::string& nameScene) const;
  std::string KindOf(const std::string& nameScene) const;
};

/// Reads data/waves: the generator's file and each level's spawner file, checked
/// against the levels (a level of kind "power" or "timetable" needs its file; a file
/// names a level of levels.json).
void LoadLevelSpawners(LevelWaves& out, const std::filesystem::path& contentDir, const LevelScenes& levels,
                       const std::vector<std::string>& effects);

LevelWaves ParseLevelWaves(const LevelScenes& levels, std::vector<EnemyDef> enemies,
                           const std::vector<std::string>& effects);
LevelWaves LoadLevelWaves(const std::filesystem::path& contentDir, const LevelScenes& levels);
LevelWaves LoadLevelWaves(const std::filesystem::path& contentDir);

/// Registers the "waves" level build hook: the level's wave spawner goes into every level
/// scene (phase waves: first after the session). The waves must outlive the scenes' use.
void AddWaveSpawnersToLevelScenes(LevelScenes& levels, const LevelWaves& waves);

}  // namespace ts
