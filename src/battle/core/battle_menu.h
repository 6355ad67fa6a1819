#pragma once
// The in-battle menu as the battle code sees it. The menu lives in a scene of its own
// ("InGameMenu", loaded beside the level) and in the screens library, which is built on
// the battle; so the battle calls it through this interface. The menu sets `instance`
// on creation; without one (a battle built without its menu) nothing is shown and the
// battle goes on, its end still readable from the session and the wave spawner.
#include "platform/engine_value.h"

namespace ts {

enum class BattleOutcome { None, Win, Lose };

class BattleMenu {
 public:
  static inline EngineSlot<BattleMenu> instance;

  /// The waves are cleared: the win screen.
  virtual void ShowWin() = 0;
  /// The hero was destroyed: the game-over screen, after a short delay.
  virtual void ShowGameOver() = 0;
  /// The number of live enemies changed.
  virtual void SetTextCountEnemies(int value) = 0;
  /// A result screen is up (or coming): what a player sees, so a bot lets go of the hero.
  virtual bool BattleOver() const = 0;

 protected:
  ~BattleMenu() = default;
};

}  // namespace ts
