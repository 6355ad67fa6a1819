/*
 * Plays the whole game loop unattended by pressing the named buttons a player would. Each Update
 * takes at most one step, chosen from what is on the screen: during a battle it installs the
 * pilot, waits for the outcome and leaves; in the menu it opens chests, spends in the garage and
 * starts the next battle. Presses go through TryPress, whose shared timer spaces them out. A
 * refused or early press needs no special handling, because the next Update looks at the screen
 * afresh.
 */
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
#include "profile/hero_tanks_manager.h"
#include "profile/player_manager.h"
#include "screens/menu/garage.h"
#include "screens/menu/inventory_page.h"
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

// False means too early, no UI, no such object, or a press that was refused. Only a real attempt
// restarts the timer, refused or not: with an interval of 0.5, a press at 10.0 blocks the next
// until 10.5, while a missing object costs no wait.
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
    // The object id tells one battle's manager from the next. The bot waits for the hero too,
    // since the pilot needs it, and the per-battle flags are reset just once.
    if (id != battleId_ && gm->hero) {
      battleId_ = id;
      outcomeSeen_ = false;
      chestsDone_ = false;
      endSeen_ = -1;
      ++battlesStarted;
      // Each battle gets its own repeatable seed: with seed 7 the first battle uses 8 and the
      // third 10.
      InstallPilot(engine, pilot, seed + static_cast<uint64_t>(battlesStarted));
      if (rewards && pilot == PilotKind::Bot) InstallRewardsBot(engine, *rewards);
    }
    int outcome = ShownBattleOutcome();
    if (outcome == 0) return;
    // The outcome stays up for many frames; this flag counts it once and fixes the time the waits
    // below are measured from.
    if (!outcomeSeen_) {
      outcomeSeen_ = true;
      endSeen_ = now;
      OnBattleEnd(outcome > 0);
    }
    // Other pilot kinds still get installed and counted, but the end screen and the menus are left
    // alone.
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
          // Also leaves when the press was held back or refused, so the same chest is tried again
          // on a later frame.
          return;
        }
        // No chest on the screen: nothing to open once the screen has settled.
        if (now - endSeen_ > 1.5f) chestsDone_ = true;
        return;
      }
      // Time to see the loot, then on.
      // Back to the menu when the winnings buy something there, else straight on.
      if (now - endSeen_ > 3) TryPress(WantsGarage() || HasChests() ? std::string(InGameNames::kMenu) : "ButtonNextLevel");
      return;
    }
    // After a loss there are no chests to wait for, so it heads for the menu as soon as a press is
    // allowed.
    TryPress(InGameNames::kMenu);
    return;
  }
  // The menu: spend what the battles earned, then open the pre-battle panel and fight.
  if (pilot != PilotKind::Bot) return;
  if (!BaseMainMenu::isDoneLoading) return;
  const std::string page = engine.scenes().GetActiveScene().name;
  if (page == "Inventory") {
    SpendInInventory();
    return;
  }
  if (page == "Garage") {
    SpendInGarage();
    return;
  }
  if (page == "Shop") {
    TryPress("TabMainMenu");
    return;
  }
  if (page != "MainMenu" || !NewMainMenu::instance) return;
  // What is already open comes first: the pre-battle panel, then the chest view. Only then does it
  // look for chests to open, garage spending and at last a new battle.
  if (engine.Find("ButtonPlay")) {
    TryPress("ButtonPlay");
    return;
  }
  if (engine.Find("MenuChestView")) {
    TryPress("ButtonCloseMenuChest");
    return;
  }
  // The free chests count on the wall clock, which a bot's run (and its replay) leaves
  // alone: its choices depend only on the game.
  if (HasChests()) {
    TryPress("TabInventory");
    return;
  }
  if (WantsGarage()) {
    TryPress("TabGarage");
    return;
  }
  TryPress("ButtonBattle");
}

bool LoopBot::HasChests() const {
  PlayerManager* pm = PlayerManager::instance;
  if (!pm || !pm->inventory.chests) return false;
  for (const auto& c : *pm->inventory.chests)
    if (c && c->count > 0) return true;
  return false;
}

std::string LoopBot::TankToBuy() const {
  PlayerManager* pm = PlayerManager::instance;
  HeroTanksManager* cat = HeroTanksManager::instance;
  if (!pm || !cat || !pm->garage.tanks) return "";
  // Only with cards: a free player keeps the gems.
  for (const auto& t : *pm->garage.tanks) {
    // Level 0 means not owned yet. If a tank needs 10 cards, 9 pass it over and 10 return it; the
    // first match in list order wins.
    if (!t || t->level > 0) continue;
    const std::string id = t->id.value_or("");
    const TankInfo* info = cat->GetTankInfo(id);
    if (info && pm->GetCountCardsForTank(id) >= info->countCardsForBuy) return id;
  }
  return "";
}

// Returns an empty string when nothing can be upgraded, which WantsGarage and SpendInGarage take
// as "nothing to do".
std::string LoopBot::TankToUpgrade() const {
  PlayerManager* pm = PlayerManager::instance;
  if (!pm) return "";
  // The tank it plays first, then any other it owns.
  const std::string played = pm->garage.selectedPlayTankId.value_or("");
  if (!played.empty() && pm->IsAvailableUpgradeTank(played)) return played;
  if (pm->garage.tanks)
    for (const auto& t : *pm->garage.tanks)
      if (t && t->level > 0 && pm->IsAvailableUpgradeTank(t->id.value_or(""))) return t->id.value_or("");
  return "";
}

bool LoopBot::WantsGarage() const { return !TankToUpgrade().empty() || !TankToBuy().empty(); }

void LoopBot::SpendInInventory() {
  Engine& engine = gameObject().engine();
  if (engine.Find("InventoryChestView")) {
    TryPress("ButtonCloseChest");
    return;
  }
  for (ButtonInventoryCell* cell : engine.FindObjectsOfType<ButtonInventoryCell>())
    if (cell->type == ButtonInventoryCell::TYPE::Chest && cell->count > 0) {
      if (TryPress(cell->gameObject().name)) ++chestsOpened;
      // One cell per call: the cells are searched again next time, so a count changed by the press
      // is seen.
      return;
    }
  TryPress("TabMainMenu");
}

void LoopBot::SpendInGarage() {
  Engine& engine = gameObject().engine();
  Garage* garage = Garage::instance;
  PlayerManager* pm = PlayerManager::instance;
  if (!garage || !pm) return;
  if (engine.Find("SkillPopup")) {
    TryPress("ButtonSkillPopupClose");
    return;
  }
  // Buying goes before upgrading. Once neither is possible the empty id sends the bot back to the
  // main menu, which ends the visit.
  std::string id = TankToBuy();
  const bool buying = !id.empty();
  if (!buying) id = TankToUpgrade();
  if (id.empty()) {
    TryPress("TabMainMenu");
    return;
  }
  // The buy and upgrade buttons are pressed only once this tank is the selected one, so a purchase
  // takes at least two presses: select, then buy.
  if (pm->garage.selectedGarageTankId.value_or("") != id) {
    TryPress("GarageTank_" + id);
    return;
  }
  if (TryPress(buying ? "ButtonBuyTank" : "ButtonUpgrade") && !buying) ++upgradesPressed;
}

LoopBot* InstallLoopBot(Engine& engine, PilotKind pilot, uint64_t seed, const RewardsContent& rewards) {
  // An existing bot is returned as it is; the arguments of this call are then ignored.
  if (LoopBot::instance) return LoopBot::instance;
  GameObject* go = engine.CreateObject("LoopBot");
  auto* bot = go->AddComponent<LoopBot>();
  bot->pilot = pilot;
  bot->seed = seed;
  // Only the address is kept, so `rewards` must outlive the bot, which uses it at the start of
  // battles.
  bot->rewards = &rewards;
  return bot;
}

}  // namespace ts
