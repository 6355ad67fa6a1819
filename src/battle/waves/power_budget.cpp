/*
 * Works out which enemy types a wave gets and how many of each. ScaleCatalogue runs first and
 * once, as it gives each record the powerTank the rest divides by and spends. For each wave
 * CalculateTankLimits then sets the limits, AvailableEnemies lists the types with a limit left,
 * and DrawWave uses up the budget, those limits and that list in place.
 */
#include "battle/waves/power_budget.h"

#include <cmath>

#include "platform/random.h"

namespace ts {

bool IsAvailableTank(const EnemyInfo& enemy, int levelNumber, int waveNumber) {
  const float level = static_cast<float>(levelNumber);
  // With access from level 3, wave 2, a type is out on level 3 wave 1, in on level 3 wave 2, and
  // in on every wave of level 4.
  return enemy.accessOnLevel < level ||
         (enemy.accessOnLevel == level && enemy.accessOnWaveInLevel <= static_cast<float>(waveNumber));
}

void ScaleCatalogue(std::vector<EnemyInfo>& enemies) {
  for (EnemyInfo& e : enemies) {
    // At levelTank 1 the exponent is 0 and the values stay as authored. At levelTank 3, health 100
    // with factors 1.1 and 5 becomes 100 * 1.21 + 2 * 5 = 131. A second call would scale the
    // scaled values and overwrite baseDamage.
    const float p = e.levelTank - 1;
    e.baseDamage = e.damage;
    e.health = e.health * std::pow(e.constHealth1, p) + p * e.constHealth2;
    e.damage = e.damage * std::pow(e.constDamage1, p) + p * e.constDamage2;
    e.powerTank = e.specialAbilityEffects * e.shootPerSecond * e.health * e.damage;
  }
}

void SetLevelTanks(std::vector<EnemyInfo>& enemies, float value) {
  for (EnemyInfo& e : enemies) e.levelTank = value;
}

void CalculateTankLimits(std::vector<EnemyInfo>& enemies, float powerWave, int levelNumber, int waveNumber) {
  for (EnemyInfo& e : enemies) {
    if (!IsAvailableTank(e, levelNumber, waveNumber)) continue;
    // Written as a negation so that NaN is caught along with zero and negative values.
    if (!(e.powerTank > 0)) {
      e.tankLimit = 0;
      continue;
    }
    // Weight limit 0.5, budget 1000 and power 120 give 4.17, so 4 places. The cap is applied in
    // double, before the conversion, because a value beyond int's range must not be converted.
    const double limit = std::trunc(double(e.weightLimit) * powerWave / e.powerTank);
    e.tankLimit = limit <= 0 ? 0 : limit >= kMaxPowerWaveEnemies ? kMaxPowerWaveEnemies : static_cast<int>(limit);
  }
}

float LevelPower(const std::vector<float>& powerLevels, int levelNumber) {
  if (levelNumber < 1 || size_t(levelNumber) > powerLevels.size()) return 0;
  return powerLevels[size_t(levelNumber) - 1];
}

float WavePower(const std::vector<float>& powerLevels, float constUpPowerWave, int levelNumber, int waveNumber) {
  // The exponent is 0 on wave 1. A level power of 100 with a factor of 1.2 gives 144 on wave 3.
  return LevelPower(powerLevels, levelNumber) * std::pow(constUpPowerWave, static_cast<float>(waveNumber - 1));
}

std::vector<int> AvailableEnemies(const std::vector<EnemyInfo>& enemies, int levelNumber, int waveNumber) {
  std::vector<int> out;
  for (size_t i = 0; i < enemies.size(); ++i)
    if (IsAvailableTank(enemies[i], levelNumber, waveNumber) && enemies[i].tankLimit > 0) out.push_back(int(i));
  return out;
}

namespace {
int WholeWeight(const EnemyInfo& e) {
  // A weight is authored small; anything huge is clamped before the conversion.
  return e.weightForSample >= 1e6f ? 1000000 : e.weightForSample < 1 ? 0 : static_cast<int>(e.weightForSample);
}
}  // namespace

std::vector<int> DrawWave(std::vector<EnemyInfo>& enemies, std::vector<int>& candidates, float& powerWave, Rng& rng) {
  std::vector<int> wave;
  while (!candidates.empty() && powerWave > 0 && int(wave.size()) < kMaxPowerWaveEnemies) {
    int sum = 0;
    for (int c : candidates) sum += WholeWeight(enemies[size_t(c)]);
    if (sum <= 0) break;  // refused by the content check; never loop on it
    const int r = rng.Range(0, sum);
    size_t pick = 0;
    // Walks the running sum until it passes r. With weights 3, 1 and 2, r from 0 to 2 picks the
    // first, 3 the second, 4 and 5 the third. A weight of 0 is never picked.
    for (int run = 0; pick < candidates.size(); ++pick) {
      run += WholeWeight(enemies[size_t(candidates[pick])]);
      if (r < run) break;
    }
    EnemyInfo& e = enemies[size_t(candidates[pick])];
    // An exact fit is allowed. Each pass either spends or drops a candidate, so the loop ends.
    // Dropping is final because the budget only shrinks: with 10 to spend on types of 6 and 3,
    // taking both leaves 1, which stays unspent.
    if (e.powerTank > 0 && powerWave - e.powerTank >= 0 && e.tankLimit > 0) {
      powerWave -= e.powerTank;
      --e.tankLimit;
      wave.push_back(candidates[pick]);
      if (e.tankLimit <= 0) candidates.erase(candidates.begin() + std::ptrdiff_t(pick));
    } else {
      candidates.erase(candidates.begin() + std::ptrdiff_t(pick));
    }
  }
  return wave;
}

std::string CheckCatalogueRecord(const EnemyInfo& e) {
  // The text returned names what was expected, not what was found. The negated comparisons refuse
  // NaN too.
  if (!(e.weightForSample >= 1)) return "weightForSample of at least 1 (a smaller weight is never drawn)";
  if (!(e.shootPerSecond > 0)) return "shootPerSecond above 0";
  if (!(e.powerTank > 0) || !std::isfinite(e.powerTank))
    return "a positive powerTank (specialAbilityEffects x shootPerSecond x health x damage)";
  return "";
}

}  // namespace ts
