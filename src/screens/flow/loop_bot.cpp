#include "screens/flow/loop_bot.h"

#include "battle/core/game_manager.h"
#include "battle/hero/hero_tank.h"
#include "battle/pilot/pilot.h"
#include "battle/rewards/rewards_scene.h"
#include "platform/log.h"
#include "platform/scene_manager.h"
#include "platform/singleton.h"
#include "platform/ui/ui_system.h"
#include "screens/common/loading_screen_manager.h"
#include "screens/menu/base_main_menu.h"
#include "screens/menu/new_main_menu.h"
#include "screens/ingame/in_game_menu.h"

namespace ts {


void LoopBot::Awake() { ClaimPersistentInstance(instance, *this); }
void LoopBot::OnDestroy() { ReleaseInstance(instance, *this); }

int ShownBattleOutcome() {
  switch (CurrentOutcome()) {
    case BattleOutcome::Win: return 1;
    case BattleOutcome::Lose: return -1;
    default: return 0;
  }
}

bool LoopBot::TryPress(const std::string& name) {
  Engine& engine = gameObject().engine();
  const float now = engine.unscaledTime();
  if (now < nextPress_) return false;
  UiSystem* ui = engine.GetSystem<UiSystem>();
  if (!ui) return false;
  GameObject* go = engine.Find(name);
  if (!go) return false;
  std::string why = ui->Press(name);
  nextPress_ = now + pressInterval;
  if (!why.empty()) {
    Log::Info("LoopBot: " + name + ": " + why);
    return false;
  }
  return true;
}

void LoopBot::OnBattleEnd(bool won) {
  if (won) ++levelsWon;
  else ++levelsLost;
}

void LoopBot::Update() {
  Engine& engine = gameObject().engine();
  if (LoadingScreenManager::IsLoading()) return;
  const float now = engine.unscaledTime();
  GameManager* gm = GameManager::instance;
  if (gm) {
    // A new battle: the battle bot takes the hero.
    uint64_t id = static_cast<const Object*>(gm)->id().packed();
    if (id != battleId_ && gm->hero) {
      battleId_ = id;
      outcomeSeen_ = false;
      chestsDone_ = false;
      endSeen_ = -1;
      ++battlesStarted;
      InstallPilot(engine, pilot, seed + static_cast<uint64_t>(battlesStarted));
      if (rewards && pilot == PilotKind::Bot) InstallRewardsBot(engine, *rewards);
    }
    int outcome = ShownBattleOutcome();
    if (outcome == 0) return;
    if (!outcomeSeen_) {
      outcomeSeen_ = true;
      endSeen_ = now;
      OnBattleEnd(outcome > 0);
    }
    if (pilot != PilotKind::Bot) return;
    if (outcome > 0) {
      if (!chestsDone_) {
        for (const char* name : {"ButtonChest1", "ButtonChest2", "ButtonChest3"}) {
          GameObject* chest = engine.Find(name);
          if (!chest) continue;
          if (TryPress(name)) {
            // Opening one opens every chest shown with it.
            for (const char* n : {"ButtonChest1", "ButtonChest2", "ButtonChest3"})
              if (engine.Find(n)) ++chestsOpened;
            chestsDone_ = true;
          }
          return;
        }
        // No chest on the screen: nothing to open once the screen has settled.
        if (now - endSeen_ > 1.5f) chestsDone_ = true;
        return;
      }
      // Time to see the loot, then on.
      if (now - endSeen_ > 3) TryPress("ButtonNextLevel");
      return;
    }
    TryPress(InGameNames::kMenu);
    return;
  }
  // The menu: open the pre-battle panel, then fight.
  if (pilot != PilotKind::Bot) return;
  if (!NewMainMenu::instance || !BaseMainMenu::isDoneLoading) return;
  if (engine.scenes().GetActiveScene().name != "MainMenu") return;
  if (engine.Find("ButtonPlay")) TryPress("ButtonPlay");
  else TryPress("ButtonBattle");
}

LoopBot* InstallLoopBot(Engine& engine, PilotKind pilot, uint64_t seed, const RewardsContent& rewards) {
  if (LoopBot::instance) return LoopBot::instance;
  GameObject* go = engine.CreateObject("LoopBot");
  auto* bot = go->AddComponent<LoopBot>();
  bot->pilot = pilot;
  bot->seed = seed;
  bot->rewards = &rewards;
  return bot;
}

}  // namespace ts
