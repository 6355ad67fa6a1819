#pragma once
// The wave spawner of a level as authored in its level file (the "waves" member):
//
//   "waves": {
//     "canCallWin": true, "startOnTrigger": false,
//     "trigger": {"center": [x, z], "size": [sx, sz]},   // with startOnTrigger
//     "spawnArea": "Spawn", "spawnFX": "SpawnPortal",
//     "percentageDropChest1": 10, "numberWaveAccessDropChest1": 3,
//     "waves": [
//       {"waveDuration": 40, "randomWavesContainer": [
//         {"name": "pincer", "presetGroups": [
//           {"groupSpawnPauseTime": 6, "presetGroup": [{"tank": "LineTank", "count": 2}]}
//         ]}
//       ]}
//     ]
//   }
//
// Every reference is checked (enemy templates, the spawn effect, the spawn area on the
// level's arena); problems are ContentErrors naming the file and JSON path. The spawner
// object is built in wave_builders.h.
#include <string>
#include <vector>

#include "battle/enemies/enemy_content.h"
#include "content/arena.h"
#include "content/json_reader.h"

namespace ts {

/// What a level may bring: one wave's heaviest preset (the enemies of one wave on the
/// field together) and all its waves. The shipped levels bring at most 11 and 43.
inline constexpr int kMaxEnemiesPerWave = 200;
inline constexpr int kMaxEnemiesPerLevel = 1000;

struct PresetSlotDef {
  std::string tank;
  int count = 1;
};
struct PresetGroupDef {
  float groupSpawnPauseTime = 5;
  std::vector<PresetSlotDef> slots;
};
struct WavePresetDef {
  std::string name;
  int waveWeight = 0;  // from the templates' weights
  std::vector<PresetGroupDef> groups;
};
struct WaveDef {
  float waveDuration = 1;
  std::vector<WavePresetDef> presets;
};
struct WaveSpawnerDef {
  std::string file;
  bool canCallWin = true;
  bool startOnTrigger = false;
  Vector2 triggerCenter, triggerSize{6, 6};
  int spawnArea = 3;
  std::string spawnFX;
  int percentageDropChest1 = 10;
  int numberWaveAccessDropChest1 = 3;
  std::vector<WaveDef> waves;

  /// Enemies over all waves when each wave runs its heaviest preset, for reports.
  int MaxEnemies() const;
};

/// `effects`: the effect template ids the spawn effect may name.
WaveSpawnerDef ParseWaveSpawner(const JsonNode& node, const std::vector<EnemyDef>& enemies, const Arena& arena,
                                const std::vector<std::string>& effects);

}  // namespace ts
