#pragma once
// The catalogue record of an enemy type as the power-based wave generator keeps it and
// hands it to `EnemyTank::SetParams`, with its values already scaled for the level.
#include <string>

#include "platform/object.h"

namespace ts {

class EnemyTank;

struct EnemyInfo {
  std::string name;
  float health = 0;
  float damage = 0;
  float shootPerSecond = 1;  // [Limit: > 0]

  // --- the generator's figures (battle/waves/enemies_manager.h)
  Ref<EnemyTank> prefab;            // what is spawned; may be missing (logged, skipped)
  float specialAbilityEffects = 1;  // strength factor beyond plain shooting
  float constHealth1 = 1, constHealth2 = 0;  // health growth per tank level: factor, addend
  float constDamage1 = 1, constDamage2 = 0;  // damage growth per tank level: factor, addend
  float weightForSample = 1;        // draw weight, whole part used  [Limit: >= 1]
  float accessOnLevel = 1;          // first level the type may appear on
  float accessOnWaveInLevel = 1;    // on that level, the first wave
  float weightLimit = 1;            // share of a wave's power the type may take
  float levelTank = 1;              // tank level used by the scaling
  float baseDamage = 0;             // `damage` as authored, before the scaling
  float powerTank = 0;              // strength of one enemy, computed  [Limit: > 0]
  int tankLimit = 0;                // how many more the current wave may take
};

}  // namespace ts
