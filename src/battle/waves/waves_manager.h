#pragma once
// The power-based wave generator of a level scene. `EnemiesManager` holds the catalogue
// of enemy types with their strength figures and the level and wave from which each may
// appear; `WavesManager` gives every wave a budget (power_budget.h), draws enemy types by
// weight until it is spent and brings them in one after another at the scene's respawn
// points (`NewRespawnEnemies`). It hears every kill through the battle's kill event,
// after the battle session has dropped the enemy from its list: a cleared field brings the
// next wave early, and once the last wave has spawned everything a clear field is the win
// ("END LEVEL", the in-battle menu's win screen). A last wave that spawns nothing ends
// the battle when its spawning ends. The running wave is the battle's wave index (the
// game-over screen's), so a repair resumes at it.
#include <vector>

#include "battle/core/battle_events.h"
#include "battle/enemies/enemy_info.h"
#include "platform/engine.h"

namespace ts {

class Animator;
class Text;

class EnemiesManager : public Behaviour<EnemiesManager> {
 public:
  static inline EngineSlot<EnemiesManager> instance;
  /// The catalogue, authored; scaled once on the first frame.
  std::vector<EnemyInfo> enemies;
  bool scaled = false;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  /// Scales the catalogue unless it already is (the first frame does it; the wave
  /// manager asks for it in case its own first wave comes first).
  void EnsureScaled();
  void CalculateTankLimits(float powerWave, int levelNumber, int waveNumber);
  void SetLevelTanks(float value);
  static bool IsAvailableTank(const EnemyInfo& enemy, int levelNumber, int waveNumber);
};

/// A respawn point: its own position is where an enemy starts.
class NewRespawnEnemies : public Behaviour<NewRespawnEnemies> {
 public:
  /// A point the spawned enemy may head for; may be missing.
  Ref<Transform> moveToPosition;
  Vector3 GetStartPosition() const;
  /// The point to head for, or the start position when none is set.
  Vector3 GetMoveToPosition() const;
};

class WavesManager : public Behaviour<WavesManager> {
 public:
  static inline EngineSlot<WavesManager> instance;

  // --- authored
  std::vector<float> powerLevels;  // budget of wave 1 of level n at n − 1
  float delayNextWaveAfterLastEnemySpawn = 30;
  float delayNextWaveAfterLastEnemyDead = 5;
  float intervalBetweenTanks = 0.2f;
  float constUpPowerWave = 1.5f;
  Ref<Animator> currentWaveAnimator;
  Ref<Text> currentWaveText;

  // --- state
  int levelNumber = 1;
  int waveNumber = 1;  // the current or next wave, 1-based
  int maxWaves = 1;
  float powerWave = 0;
  std::vector<Ref<NewRespawnEnemies>> respawnes;
  /// The current wave's enemies still to come, in draw order.
  std::vector<EnemyInfo> generateEnemies;
  int indexRespawn = 0;
  /// "END LEVEL" was reached (once per scene).
  bool levelEnded = false;
  /// Enemies spawned in this scene (for run reports).
  int spawnedEnemies = 0;
  /// Game seconds from the first wave to the end of the level (the win screen's time).
  float timeSpent = 0;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void GenerateWave(int lvl, int wave);
  float GetLevelPower() const;
  float GetPowerWave() const { return powerWave; }
  std::vector<EnemyInfo*> GetAvailableEnemies();
  /// Draws the wave from `list` (spends `powerWave`, lowers the limits, empties `list`
  /// of what no longer fits); copies of the drawn records in draw order.
  std::vector<EnemyInfo> GetWaveEnemies(std::vector<EnemyInfo*>& list);
  void StartWave();
  void AddEnemy();
  void CheckEndWaveEnemies(int count);
  bool EndAddedEnemiesToThisLevel() const;

  static constexpr MethodEntry<WavesManager> kMethods[] = {
      {"StartWave", &WavesManager::StartWave},
      {"AddEnemy", &WavesManager::AddEnemy},
  };

 private:
  /// The session's live enemies; -1 without a session.
  static int LiveEnemies();
  /// The win once everything has spawned and the field is clear.
  void TryEndLevel(int count);
  EventSubscription kills_;
};

}  // namespace ts
