/*
 * Shows a won battle's numbers, turns its dropped chests into inventory entries and buttons, and
 * leads on to the next level or the menu. The chests are stored first and taken out again when
 * opened, both at `chestLevelIndex`, so unopened ones are kept. A tap on one ButtonChest opens the
 * other shown ones too, then hands over to WinUI, whose loot view presents the content.
 * `chestLevelIndex`, `killedEnemies` and `timeSpent` must be filled in before the methods here
 * read them.
 */
#include "screens/ingame/win_ui.h"

#include <cmath>
#include <cstdio>

#include "battle/core/game_manager.h"
#include "battle/waves/super_wave_spawner.h"
#include "loot/chest_loot.h"
#include "loot/loot_services.h"
#include "platform/audio/audio_system.h"
#include "platform/log.h"
#include "platform/ui/input_system.h"
#include "profile/player_manager.h"
#include "screens/common/loading_screen_manager.h"
#include "screens/ingame/in_game_menu.h"
#include "screens/ingame/ingame_services.h"

namespace ts {

// Infinite, not-a-number, zero and negative times give "00:00:00". 3725.2 s is rounded up to 3726:
// 3726 / 3600 = 1, 3726 / 60 % 60 = 2 and 3726 % 60 = 6, so "01:02:06".
std::string FormatBattleTime(float seconds) {
  double s = std::isfinite(seconds) && seconds > 0 ? std::ceil(static_cast<double>(seconds)) : 0;
  if (s > 359999) s = 359999;  // 99:59:59 keeps the two-digit fields
  const long t = static_cast<long>(s);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", t / 3600, t / 60 % 60, t % 60);
  return buf;
}

void WinUI::Start() { ShowStats(); }

void WinUI::Update() {
  if ((Input::backPressed() || Input::GetButtonDown("b")) && !LoadingScreenManager::IsLoading()) ClickMenu();
}

void WinUI::ShowStats() {
  if (chestsContentObject) chestsContentObject->SetActive(false);
  GameManager* gm = GameManager::instance;
  if (damageText) damageText->text = std::to_string(gm ? gm->damageGiven : 0);
  if (timeText) timeText->text = FormatBattleTime(timeSpent);
  if (killedEnemiesText) killedEnemiesText->text = std::to_string(killedEnemies);
}

// Call it once per win, because the call itself stores the chests. Two dropped chests and the
// booster's one are stored as 2 + 1, and the hint offers to open all 3.
void WinUI::RefreshChestsButtons() {
  PlayerManager* pm = PlayerManager::instance;
  if (buttonChest1) buttonChest1->SetActive(SuperWaveSpawner::isGenerateFirstChest);
  if (buttonChest2) buttonChest2->SetActive(SuperWaveSpawner::isGenerateSecondChest);
  const int dropped = SuperWaveSpawner::GetCountChestDroped();
  if (pm && dropped > 0) pm->AddChestToInventory(TypeChest::Drop, dropped, chestLevelIndex);
  const bool extra = pm && pm->boosters.extraChest;
  if (buttonChest3) buttonChest3->SetActive(extra);
  if (extra) pm->AddChestToInventory(TypeChest::Drop, 1, chestLevelIndex);
  const int shown = dropped + (extra ? 1 : 0);
  if (chestsHint)
    chestsHint->text = shown == 0 ? "NO CHESTS DROPPED IN THIS BATTLE"
                       : shown == 1 ? "TAP THE CHEST TO OPEN IT"
                                    : "TAP A CHEST TO OPEN ALL " + std::to_string(shown);
}

void WinUI::ShowChestsContent() {
  if (chestsContentObject) chestsContentObject->SetActive(true);
  if (chestsHint) chestsHint->text = "";
  if (chestLoot) {
    chestLoot->typeChest = TypeChest::Drop;
    // The table of the level the chests were won at (the profile has moved on).
    chestLoot->RefreshGenerateLoot(chestLevelIndex);
  }
}

bool WinUI::Rewarded() const { return chestLoot && chestLoot->rewarded; }

void WinUI::ClickNextLevel() {
  // RefreshChestsButtons reads `boosters.extraChest`, so it has to run before this reset.
  if (PlayerManager* pm = PlayerManager::instance) pm->ResetBoosters();
  // The won level already moved the profile on, so the current level is the next one
  // (or the last level again once every level is won). The next battle starts once the
  // interstitial is over, so that no advertisement ever plays over a battle.
  auto next = [] { LoadGameScenes(CurrentLevelSceneName(), "InGameMenu"); };
  if (Rewarded()) next();
  else ShowInterstitial("WinUI", "NextLevel", next);
}

void WinUI::ClickMenu() {
  // The load is requested first and does not wait for the interstitial, which gets no callback
  // here.
  LoadGameScene("MainScene");
  if (!Rewarded()) ShowInterstitial("WinUI", "Menu");
  if (GameManager* gm = GameManager::instance) gm->ResumeGame();
}

// ------------------------------------------------------------------ chests

bool ButtonChest::IsShown() const {
  const Transform* parent = transform().parent();
  return gameObject().activeInHierarchy() && (!parent || parent->gameObject().activeInHierarchy());
}

void ButtonChest::Click() {
  if (isOpen || !IsShown()) return;
  if (chestSound)
    if (auto* source = gameObject().GetComponent<AudioSource>()) source->PlayOneShot(chestSound);
  ChestLoot* view = winUI ? winUI->chestLoot.get() : nullptr;
  // Counts the chests this tap opens: 1 for this one and 1 more for each other shown, unopened
  // one. With three shown it ends at 3, and 3 are taken out of the inventory below.
  if (view) view->multiplier = 1;
  OpenAnim();
  for (const Ref<ButtonChest>& other : otherChests) {
    if (!other || other.get() == this || !other->IsShown() || other->isOpen) continue;
    if (view) view->multiplier += 1;
    other->OpenAnim();
  }
  PlayerManager* pm = PlayerManager::instance;
  {
    // The loot drawn and the chests taken out again are one change of the save files.
    std::optional<PlayerManager::Change> change;
    if (pm) change.emplace(*pm);
    if (winUI) winUI->ShowChestsContent();
    if (pm) pm->AddChestToInventory(TypeChest::Drop, -(view ? view->multiplier : 1), winUI ? winUI->chestLevelIndex : 0);
  }
}

void ButtonChest::OpenAnim() {
  // Set at once, so a second tap during the animation finds the chest open and does nothing.
  isOpen = true;
  if (animator) animator->SetTrigger("Open");
  if (ps) ps->SetActive(true);
  StartSequence("Shrink", Shrink());
}

Sequence ButtonChest::Shrink() {
  co_await Wait(2);
  if (rTrans) {
    // The factor applies per frame, not per second: from scale 1 it takes 44 frames to get below
    // 0.01. `rTrans` is checked again after each wait because the picture may be gone by then.
    while (rTrans && rTrans->transform().localScale().x > 0.01f) {
      rTrans->transform().SetLocalScale(rTrans->transform().localScale() * 0.9f);
      co_await NextFrame();
    }
  }
  if (Transform* parent = transform().parent()) parent->gameObject().SetActive(false);
}

}  // namespace ts
