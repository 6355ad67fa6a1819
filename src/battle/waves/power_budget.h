#pragma once
// The arithmetic of the power-based wave generator over one catalogue of enemy types,
// without the scene: each wave gets a budget that grows with the level and the wave
// number, every type a limit by its share of that budget, and a weighted draw spends the
// budget. The generator's components (enemies_manager.h, waves_manager.h) run it on the
// scene's catalogue; the debug panel runs it on a copy.
#include <string>
#include <vector>

#include "battle/enemies/enemy_info.h"

namespace ts {

class Rng;

/// No type may take more than this many places in one wave, and no wave more in all,
/// whatever a tiny `powerTank` or a huge budget would allow.
inline constexpr int kMaxPowerWaveEnemies = 200;

/// `accessOnLevel` < level, or the first level from `accessOnWaveInLevel` on.
bool IsAvailableTank(const EnemyInfo& enemy, int levelNumber, int waveNumber);
/// The catalogue's one-time scaling by each record's `levelTank`, and its `powerTank`.
void ScaleCatalogue(std::vector<EnemyInfo>& enemies);
/// Sets `levelTank` of every record; the scaling is not repeated.
void SetLevelTanks(std::vector<EnemyInfo>& enemies, float value);
/// The limits of the types available on (level, wave): whole part of
/// `weightLimit` × `powerWave` ÷ `powerTank`, at most kMaxPowerWaveEnemies, 0 for a
/// record without a positive `powerTank`. Types not available keep their limits.
void CalculateTankLimits(std::vector<EnemyInfo>& enemies, float powerWave, int levelNumber, int waveNumber);
/// Budget of wave 1 of a level: entry level − 1, 0 beyond the list.
float LevelPower(const std::vector<float>& powerLevels, int levelNumber);
/// Budget of a wave: the level's power × `constUpPowerWave`^(wave − 1).
float WavePower(const std::vector<float>& powerLevels, float constUpPowerWave, int levelNumber, int waveNumber);
/// Indices (catalogue order) of the types available on (level, wave) with a limit left.
std::vector<int> AvailableEnemies(const std::vector<EnemyInfo>& enemies, int levelNumber, int waveNumber);
/// The weighted draw: picks among `candidates` by whole `weightForSample` (the sum taken
/// over the candidates still in the list at each pick, so every draw picks), spends
/// `powerWave`, lowers the limits, drops a candidate whose limit is used up or which no
/// longer fits the budget. Returns the picks (catalogue indices) in draw order; ends
/// when the budget is spent, no candidate is left, or the wave is full.
std::vector<int> DrawWave(std::vector<EnemyInfo>& enemies, std::vector<int>& candidates, float& powerWave, Rng& rng);

/// A catalogue's fault the generator cannot run with (a weight below 1 makes a draw that
/// never ends, a `powerTank` of 0 or less an unlimited type), or "" when it is sound.
std::string CheckCatalogueRecord(const EnemyInfo& scaled);

}  // namespace ts
