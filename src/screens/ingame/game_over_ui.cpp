/*
 * Runs the game-over screen: it names the wave reached, offers the battle's chests for a rewarded
 * video and sells a repair for gems. The chest offer leads through the video's callback to the
 * loot view. The repair takes the gems, requests the level again and moves the spawner's start
 * wave to the one reached. Both halves read SuperWaveSpawner's static battle state, and its count
 * of repairs sets the next price.
 */
#include "screens/ingame/game_over_ui.h"

#include <algorithm>

#include "battle/core/game_manager.h"
#include "battle/waves/super_wave_spawner.h"
#include "loot/chest_loot.h"
#include "loot/loot_services.h"
#include "platform/log.h"
#include "platform/ui/input_system.h"
#include "profile/player_manager.h"
#include "screens/common/loading_screen_manager.h"
#include "screens/ingame/in_game_menu.h"
#include "platform/analytics.h"
#include "screens/ingame/ingame_services.h"

namespace ts {


namespace {

bool ExtraChest() { return PlayerManager::instance && PlayerManager::instance->boosters.extraChest; }

}  // namespace

void GameOverUI::Start() {
  // The wave index counts from 0 and the player's waves from 1: index 4 reads "wave 5".
  if (subtitle)
    subtitle->text = "Your tank was destroyed in wave " + std::to_string(SuperWaveSpawner::currentWaveIndex + 1);
  if (chestLoot) chestLoot->gameObject().SetActive(false);
  const bool anyChest = SuperWaveSpawner::GetCountChestDroped() > 0 || ExtraChest();
  if (chestLoose) chestLoose->SetActive(anyChest && developmentRun);
}

void GameOverUI::Update() {
  // The back key closes the chest view.
  if ((Input::backPressed() || Input::GetButtonDown("b")) && chestLoot && chestLoot->gameObject().activeSelf())
    chestLoot->gameObject().SetActive(false);
}

void GameOverUI::TryOpenChests() {
  // The screen may be gone by the time the video ends, so the callback keeps a Ref and tests it
  // before opening anything.
  Ref<GameOverUI> self = this;
  ShowRewardVideo("GameOverUI", "TryOpenChests", [self] {
    if (self) self->OpenChests();
  });
}

void GameOverUI::OpenChests() {
  LogAnalyticsEvent("Rewarded", {{"SaveLoot", "DropChest"}});
  if (chestLoot) {
    chestLoot->gameObject().SetActive(true);
    chestLoot->typeChest = TypeChest::Drop;
    // One is added for each chest the battle produced and one for the booster: the first chest
    // plus the booster gives 1 + 0 + 1 = 2.
    chestLoot->multiplier = (SuperWaveSpawner::isGenerateFirstChest ? 1 : 0) +
                            (SuperWaveSpawner::isGenerateSecondChest ? 1 : 0) + (ExtraChest() ? 1 : 0);
    chestLoot->RefreshGenerateLoot(-1);
  }
  if (chestLoose) chestLoose->SetActive(false);
}

// ------------------------------------------------------------------ repair

int32_t RepairPrice(int32_t repairsBought, bool halfPrice) {
  static constexpr int32_t kPrices[] = {20, 32, 50, 80, 130};
  // The clamp keeps the index inside the table: after 7 repairs k is 4 and the price 130, or 65 at
  // half price; a negative count costs 20.
  const int32_t k = std::clamp(repairsBought, 0, 4);
  const int32_t p = kPrices[k];
  return halfPrice ? p / 2 : p;
}

void ButtonRepair::Start() { Refresh(); }

void ButtonRepair::Refresh() {
  PlayerManager* pm = PlayerManager::instance;
  // Click charges this stored price, so Refresh must run again whenever the repair count or the
  // booster changes. Without a profile the full price is shown and the button stays passive.
  price = RepairPrice(SuperWaveSpawner::numberTryRepair, pm && pm->boosters.HalfRepairPrice);
  if (textPrice) textPrice->text = std::to_string(price);
  SetActiveLook(pm && pm->inventory.gems >= price);
}

void ButtonRepair::SetActiveLook(bool active) {
  const Look& bkg = active ? spriteBkgActive : spriteBkgPassive;
  const Look& icon = active ? spriteIconActive : spriteIconPassive;
  if (imageBkg) {
    imageBkg->sprite = bkg.sprite;
    imageBkg->color = bkg.color;
  }
  if (imageIcon) {
    imageIcon->sprite = icon.sprite;
    imageIcon->color = icon.color;
  }
  const Color text = active ? Color::white() : Color(180.0f / 255.0f, 180.0f / 255.0f, 180.0f / 255.0f, 1);
  if (textPrice) textPrice->color = text;
  if (textName) textName->color = text;
  if (btn) btn->interactable = active;
}

void ButtonRepair::Click() {
  // Once paid, the battle is already on its way back: a second tap must not pay again.
  if (LoadingScreenManager::IsLoading()) return;
  PlayerManager* pm = PlayerManager::instance;
  // The gems are compared again at the press, as they may have changed since the look was last
  // refreshed.
  if (!pm || pm->inventory.gems < price) {
    SetActiveLook(false);
    return;
  }
  const std::string level = CurrentLevelSceneName();
  LogAnalyticsEvent("Repair", {{"Level", level}, {"Price", std::to_string(price)}});
  {
    // The change object lives only in this block, so the payment's change is closed before the
    // scenes are requested.
    PlayerManager::Change change(*pm);
    pm->IncGems(-price);
  }
  LoadGameScenes(level, "InGameMenu");
  // Counted after the payment, so this repair keeps its price and the next one moves up a step: 20
  // for the first, 32 for the second.
  SuperWaveSpawner::numberTryRepair += 1;
  // The reloaded battle starts at the wave in which the hero fell; the chest flags stay.
  SuperWaveSpawner::startWaveIndex = SuperWaveSpawner::currentWaveIndex;
  // The game-over panel comes up with the battle paused; the reloaded battle needs time to run at
  // normal speed.
  Time::SetTimeScale(1);
}

}  // namespace ts
