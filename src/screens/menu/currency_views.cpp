/*
 * Copies the gold and gem balances from the player's inventory into text widgets and lights the
 * availability badge. Each refresh reads PlayerManager::instance anew; without a manager the
 * counters keep their old text, while the badge goes dark.
 */
#include "screens/menu/currency_views.h"

#include "profile/player_manager.h"

namespace ts {

void GoldText::Start() {
  txt = gameObject().GetComponent<Text>();
  RefreshProfileView();
}

void GoldText::RefreshProfileView() {
  if (txt && PlayerManager::instance) txt->text = std::to_string(PlayerManager::instance->inventory.gold);
}

void GemsText::Start() {
  txt = gameObject().GetComponent<Text>();
  RefreshProfileView();
}

void GemsText::RefreshProfileView() {
  if (txt && PlayerManager::instance) txt->text = std::to_string(PlayerManager::instance->inventory.gems);
}

void TopPanelGoldGems::RefreshProfileView() {
  PlayerManager* pm = PlayerManager::instance;
  if (!pm) return;
  if (Text* t = textCountGold.get()) t->text = std::to_string(pm->inventory.gold);
  if (Text* t = textCountGems.get()) t->text = std::to_string(pm->inventory.gems);
}

void AvailableSomething::Refresh() {
  // All three views go dark first, so a check that fails below leaves no stale light from an
  // earlier refresh.
  for (GameObject* v : {viewAvailableUpgradeTank.get(), viewAvailableBuyChest.get(), viewAvailableInventory.get()})
    if (v) v->SetActive(false);
  PlayerManager* pm = PlayerManager::instance;
  if (!pm) {
    LogNoPlayerManager("AvailableSomething");
    return;
  }
  // The checks exclude one another in this order: with checkUpgradeTank set, the inventory is not
  // counted even when no tank can be upgraded.
  if (checkUpgradeTank) {
    if (pm->IsAvailableUpgradeAnyTank())
      if (GameObject* v = viewAvailableUpgradeTank.get()) v->SetActive(true);
    return;
  }
  if (checkBuyChest) return;
  if (checkInventory) {
    int32_t n = pm->GetCountInventorySlots();
    if (n > 0) {
      if (GameObject* v = viewAvailableInventory.get()) v->SetActive(true);
      if (Text* t = textInventoryCount.get()) t->text = std::to_string(n);
    }
  }
}

}  // namespace ts
