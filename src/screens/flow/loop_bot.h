#pragma once
// The loop bot: plays the whole game by itself, as a player would, by pressing the
// screens' widgets by their object names: from the main menu it opens the pre-battle
// panel and starts the current level; in battle it hands the hero to the battle bot;
// on the win screen it opens the chests and goes on to the next level; after a loss it
// goes back to the menu, where it opens its chests and upgrades before the next fight.
// Long-lived (it survives scene loads).
#include <cstdint>
#include <string>

#include "battle/pilot/pilot.h"
#include "battle/rewards/rewards_content.h"
#include "platform/engine.h"

namespace ts {

class LoopBot : public Behaviour<LoopBot> {
 public:
  static inline EngineSlot<LoopBot> instance;
  /// Bot: plays everything. Idle: presses nothing and puts the idle pilot in every
  /// battle (the hero does not shoot by itself; keys and scripts still drive it), so a
  /// scripted run decides everything itself.
  PilotKind pilot = PilotKind::Bot;
  uint64_t seed = 1;
  const RewardsContent* rewards = nullptr;  // the battle bot's perk choices
  /// Unscaled seconds between two presses (screens fade in and out).
  float pressInterval = 0.4f;

  // What it has done (the game's summary line).
  int levelsWon = 0;
  int levelsLost = 0;
  int chestsOpened = 0;
  int battlesStarted = 0;
  int upgradesPressed = 0;

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

 private:
  /// Presses `name` unless a press was made too recently; true when it was pressed.
  bool TryPress(const std::string& name);
  void OnBattleEnd(bool won);
  // Between battles it spends as a free player would: opens every chest it holds, buys
  // a tank its cards pay for and raises the tank it plays (then the others it owns) while
  // cards and gold last; it never spends gems.
  bool HasChests() const;
  std::string TankToBuy() const;
  std::string TankToUpgrade() const;
  bool WantsGarage() const;
  void SpendInInventory();
  void SpendInGarage();
  uint64_t battleId_ = 0;       // the battle session the pilot was installed in
  bool outcomeSeen_ = false;
  float nextPress_ = 0;
  float endSeen_ = -1;          // unscaled time the battle's end was noticed
  bool chestsDone_ = false;
};

LoopBot* InstallLoopBot(Engine& engine, PilotKind pilot, uint64_t seed, const RewardsContent& rewards);

/// The outcome of the battle on screen: 1 won, -1 lost, 0 none (yet, or no battle).
int ShownBattleOutcome();

}  // namespace ts
