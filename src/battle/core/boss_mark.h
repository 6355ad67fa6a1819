#pragma once
// Marks a tank as a boss of the battle: the interface shows its health in the boss bar
// with its name, and its off-screen arrow apart from the others. The enemy sets
// `startHealth` on its first frame (after any scaling of the wave spawner).
#include <string>

#include "platform/engine.h"

namespace ts {

class BossMark : public Behaviour<BossMark> {
 public:
  std::string displayName;
  int startHealth = 1;
};

}  // namespace ts
