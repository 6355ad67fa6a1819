/*
 * Creates an engine's BattleEvents system on first use and returns it afterwards.
 */
#include "battle/core/battle_events.h"

#include <memory>

namespace ts {

BattleEvents& BattleEvents::Of(Engine& engine) {
  if (BattleEvents* e = Find(engine)) return *e;
  return engine.AddSystem(std::make_unique<BattleEvents>());
}

}  // namespace ts
