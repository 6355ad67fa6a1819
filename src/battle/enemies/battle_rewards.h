#pragma once
// What an enemy's death hands on to the battle's rewards: experience for the hero, the
// roll of a drop bonus and the battle-chest template the wave spawner places. The
// rewards manager of the battle registers itself as `instance`; without one the enemy
// and the spawner carry on and nothing is given.
#include "platform/engine.h"

namespace ts {

class BattleRewards {
 public:
  static inline EngineSlot<BattleRewards> instance;

  virtual ~BattleRewards() = default;
  virtual void AddExp(int experience) = 0;
  virtual void GenerateDropBonus(Vector3 position) = 0;
  /// The battle chest placed on the field, or nullptr when there is none.
  virtual const GameObject* chestInGamePrefab() const = 0;
};

}  // namespace ts
