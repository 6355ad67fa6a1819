#pragma once
// The catalogue record of an enemy type as the power-based wave generator hands it to
// `EnemyTank::SetParams`, with its values already scaled for the level and wave.
#include <string>

namespace ts {

struct EnemyInfo {
  std::string name;
  float health = 0;
  float damage = 0;
  float shootPerSecond = 1;  // [Limit: > 0]
};

}  // namespace ts
