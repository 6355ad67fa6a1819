#pragma once
// The preset wave spawner of a level scene. Each wave is a container of alternative
// presets and a duration; each preset an ordered list of groups; each group a list of
// enemy templates with counts and a pause after it. For each wave the spawner picks one
// preset, spawns its groups one after another at random points of one navmesh area,
// scales every enemy by the level's multipliers and counts the enemies alive. A wave
// ends when the field is clear, or when its groups are all out and its duration has
// passed; after the last wave the win follows once the field is clear.
//
// The counters that must outlive a scene reload (a continuation after the hero's death
// resumes at the wave where it fell) are per-battle values; BeginBattle starts a fresh battle.
#include <cstdint>
#include <string>
#include <vector>

#include "battle/core/battle_events.h"
#include "battle/core/battle_state.h"
#include "platform/engine.h"
#include "platform/nav/nav_mesh.h"

namespace ts {

class EnemyTank;

struct PresetSlot {
  Ref<EnemyTank> tank;  // an enemy template
  int count = 1;
};

struct PresetGroup {
  float groupSpawnPauseTime = 5;  // seconds after this group before the next one
  std::vector<PresetSlot> presetGroup;
};

/// One preset on its own object (the object's name appears in the log).
class WavePreset : public Behaviour<WavePreset> {
 public:
  /// Sum over all slots of the template's weight × count; only logged.
  int waveWeight = 0;
  std::vector<PresetGroup> presetGroups;
  void RecomputeWeight();
};

struct WavesRandomizerContainer {
  float waveDuration = 1;
  std::vector<Ref<WavePreset>> randomWavesContainer;  // at least one
};

class SuperWaveSpawner : public Behaviour<SuperWaveSpawner> {
 public:
  float hpMultiplier = 1;
  float damageMultiplier = 1;
  float expMultiplier = 1;
  std::vector<WavesRandomizerContainer> waves;
  int lastWaveIndex = -1;
  bool waitForGroupSpawner = false;
  bool startOnTrigger = false;
  bool canCallWin = false;
  uint8_t spawnArea = 3;
  Ref<GameObject> spawnFX;
  NavMeshTriangulation navMeshData;
  std::vector<int> spawnAreaTrianglesIndexes;
  std::vector<float> spawnAreaTrianglesWeight;
  float timeSpent = 0;
  int percentageDropChest1 = 10;
  int numberWaveAccessDropChest1 = 3;

  static inline EngineSlot<SuperWaveSpawner> instance;
  static inline EngineValue<int> activeEnemies{0};
  static inline BattleValue<int> startWaveIndex{0};
  static inline EngineValue<int> currentWaveIndex{0};
  static inline BattleValue<bool> isGenerateFirstChest{false};
  static inline BattleValue<bool> isGenerateSecondChest{false};
  static inline BattleValue<int> numberTryRepair{0};
  static inline BattleValue<int> killedEnemies{0};

  /// The waves are all cleared (the win, whether or not a win screen is opened).
  bool allWavesCleared = false;
  /// Waves started so far in this scene (for run reports).
  int wavesStarted = 0;

  /// One enemy fewer (the running spawner's reaction to a kill); true when the kill at
  /// `position` earns a battle chest (the rewards place it).
  static bool DecreaseActiveEnemiesCounter(Vector3 position);
  static int GetCountChestDroped();
  /// The battle time the win screen shows: this spawner's, or on a level without one the
  /// power generator's or the survival timetable's; 0 without any.
  static float BattleTimeSpent();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnTriggerEnter(Collider& other) override;

  void NavMeshTriangulateAndExcludeSpawnArea();
  Vector3 RandomSpawnPoint();

  static constexpr MethodEntry<SuperWaveSpawner> kMethods[] = {
      {"NavMeshTriangulateAndExcludeSpawnArea", &SuperWaveSpawner::NavMeshTriangulateAndExcludeSpawnArea},
  };

 private:
  static bool TryDropChest(Vector3 position);
  EventSubscription kills_;
  Sequence SpawnAllWaves(float startWait);
  Sequence Timer();
  Sequence GroupsSpawner(Ref<WavePreset> preset);
  Sequence Spawn(Ref<EnemyTank> tmpl, Vector3 point);
  void SpawnTanksFromWaveGroup(const PresetGroup& group);
};

}  // namespace ts
