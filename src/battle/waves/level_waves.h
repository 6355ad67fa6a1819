#pragma once
// The wave spawners of every level: each level file's "waves" member read against the
// level's arena, the enemy templates and the weapons' effects. A level without one, or
// with a broken one, is a ContentError naming the file and JSON path.
#include <filesystem>
#include <map>
#include <string>

#include "battle/core/level_def.h"
#include "battle/waves/wave_content.h"

namespace ts {

struct LevelWaves {
  std::vector<EnemyDef> enemies;
  std::map<std::string, WaveSpawnerDef> byScene;  // by the level's nameScene
  const WaveSpawnerDef* Find(const std::string& nameScene) const;
};

LevelWaves ParseLevelWaves(const LevelScenes& levels, std::vector<EnemyDef> enemies,
                           const std::vector<std::string>& effects);
LevelWaves LoadLevelWaves(const std::filesystem::path& contentDir, const LevelScenes& levels);
LevelWaves LoadLevelWaves(const std::filesystem::path& contentDir);

/// Registers the "waves" level build hook: the level's wave spawner goes into every level
/// scene (phase waves: first after the session). The waves must outlive the scenes' use.
void AddWaveSpawnersToLevelScenes(LevelScenes& levels, const LevelWaves& waves);

}  // namespace ts
