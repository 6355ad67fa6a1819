// The earning and spending operations of the profile, and the refresh of the counters
// and badges that show them.
#include <algorithm>

#include "platform/log.h"
#include "profile/hero_tanks_manager.h"
#include "profile/player_manager.h"
#include "profile/profile_views.h"

namespace ts {

// The balance changes first, so both the save and the refreshed views see the new amount.
void PlayerManager::IncGold(int32_t value) {
  inventory.gold = SaturatingAdd(inventory.gold, value);
  SaveInventory();
  RefreshView();
}

void PlayerManager::IncGems(int32_t value) {
  inventory.gems = SaturatingAdd(inventory.gems, value);
  SaveInventory();
  RefreshView();
}

void PlayerManager::IncDropChest(const std::string& name, int32_t value, int32_t chestLevel) {
  if (!inventory.chests) inventory.chests.emplace();
  bool found = false;
  for (auto& c : *inventory.chests) {
    // Null slots and stacks with a count of zero or less are passed over; when nothing matches, a
    // new stack is appended below.
    if (c && c->level == chestLevel && c->name == name && c->count > 0) {
      c->count = SaturatingAdd(c->count, value);
      found = true;
    }
  }
  if (!found) inventory.chests->push_back(MakeBox(ChestData{name, value, chestLevel}));
  SaveInventory();
  RefreshView();
}

// Any type other than Drop changes nothing and saves nothing.
void PlayerManager::AddChestToInventory(TypeChest typeChest, int32_t count, int32_t level) {
  if (typeChest == TypeChest::Drop) IncDropChest("Drop", count, level);
}

// The keys "gold" and "gems" go to the balances; any other key is taken as a card id, and its
// count is created on first sight.
void PlayerManager::AddLootToInventory(const LootMap& loot) {
  for (const auto& [key, amount] : loot.entries()) {
    if (key == "gold") {
      IncGold(amount);
    } else if (key == "gems") {
      IncGems(amount);
    } else {
      if (!inventory.cards) inventory.cards.emplace();
      if (int32_t* c = inventory.cards->Find(key)) *c = SaturatingAdd(*c, amount);
      else inventory.cards->Set(key, amount);
    }
  }
  // Needed for the card counts, which the loop changes only in memory; IncGold and IncGems have
  // already saved their own part.
  SaveInventory();
}

int32_t PlayerManager::GetCountCardsForTank(const std::string& tankId) const {
  if (!inventory.cards) return 0;
  const int32_t* c = inventory.cards->Find(tankId);
  return c ? *c : 0;
}

void PlayerManager::IncCountCards(const std::string& tankId, int32_t count) {
  if (inventory.cards)
    if (int32_t* c = inventory.cards->Find(tankId)) *c = SaturatingAdd(*c, count);
  SaveInventory();
  RefreshView();
}

void PlayerManager::ActivateBooster(BoosterType boosterType) {
  switch (boosterType) {
    case BoosterType::HalfRepairPrice: boosters.HalfRepairPrice = true; break;
    case BoosterType::ExtraCash: boosters.extraCash = true; break;
    case BoosterType::ExtraChest: boosters.extraChest = true; break;
    default: boosters.extraHP = true; break;
  }
}

// Assigning a fresh BoostersData puts every flag back to its default at once.
void PlayerManager::ResetBoosters() { boosters = BoostersData{}; }

bool PlayerManager::IsAvailableUpgradeTank(const std::string& tankId) const {
  HeroTanksManager* cat = Catalogue();
  // A missing catalogue leaves info null too, so the check below also guards the later calls
  // through cat.
  const TankInfo* info = cat ? cat->GetTankInfo(tankId) : nullptr;
  const TankSavedData* data = GetTankData(tankId);
  if (!info || !data) {
    Log::Error("ERROR tankId = " + tankId + "   tankInfo = " + (info ? ToString(*info) : "") +
               "   tankData = " + (data ? ToString(*data) : ""));
    return false;
  }
  // The prices are asked for level + 1, so that level must exist: with maxLevel 10, levels 1 to 9
  // go on and 10 stops here.
  if (data->level <= 0 || data->level >= info->maxLevel) return false;
  int32_t gold = cat->GetCountGoldForUpgrade(info->rarity, data->level + 1);
  int32_t cards = cat->GetCountCardsForUpgrade(data->level + 1);
  return GetCountCardsForTank(tankId) >= cards && inventory.gold >= gold;
}

bool PlayerManager::IsAvailableUpgradeAnyTank() const {
  HeroTanksManager* cat = Catalogue();
  if (!cat) return false;
  return std::any_of(cat->tanks.begin(), cat->tanks.end(), [this](const TankInfo& t) { return IsAvailableUpgradeTank(t.id); });
}

// Raises the level by one, capped at maxLevel (9 of 10 gives 10, 10 stays 10), and returns the
// resulting level, or 0 without a garage entry. It neither checks nor charges the price in gold
// and cards.
int32_t PlayerManager::IncreaseTankLevel(const std::string& id) {
  TankSavedData* data = GetTankData(id);
  HeroTanksManager* cat = Catalogue();
  const TankInfo* info = cat ? cat->GetTankInfo(id) : nullptr;
  int32_t level = 0;
  if (data) {
    // Without a catalogue entry there is no maximum to respect: the level stays.
    if (info) data->level = std::min(SaturatingAdd(data->level, 1), info->maxLevel);
    // Read before SortTanks runs, so the result does not depend on `data` still pointing at this
    // tank afterwards.
    level = data->level;
  } else {
    Log::Error("IncreaseTankLevel: no garage entry for tank " + id);
  }
  RefreshGarage();
  SortTanks();
  SaveGarage();
  return level;
}

// Counts the kinds of card held, not the cards: counts of 3, 0 and 1 give 2.
int32_t PlayerManager::GetCountInventorySlots() const {
  if (!inventory.cards) return 0;
  int32_t n = 0;
  for (const auto& e : inventory.cards->entries())
    if (e.second > 0) ++n;
  return n;
}

void PlayerManager::RefreshView() {
  std::vector<ProfileView*> views = gameObject().engine().FindObjectsOfType<ProfileView>();
  // Views refresh in the order of their kind's enum value, whatever order the engine finds them
  // in; the stable sort keeps the found order within a kind. Badges come after all views.
  std::stable_sort(views.begin(), views.end(), [](ProfileView* a, ProfileView* b) {
    return static_cast<int>(a->profileViewKind()) < static_cast<int>(b->profileViewKind());
  });
  for (ProfileView* v : views) v->RefreshProfileView();
  RefreshAllAvailablesBadges();
}

void PlayerManager::RefreshAllAvailablesBadges() {
  for (AvailabilityBadge* b : gameObject().engine().FindObjectsOfType<AvailabilityBadge>()) b->Refresh();
}

void PlayerManager::RefreshGarage() {
  if (GarageScreenView* g = gameObject().engine().FindObjectOfType<GarageScreenView>()) g->RefreshParams();
}

// Credits a transaction id once: a repeated call finds it in `purchases`, adds no gems and returns
// false.
bool PlayerManager::CreditPurchase(const std::string& transactionId, int32_t gems) {
  if (purchases.Has(transactionId)) {
    Log::Info("the purchase " + transactionId + " was credited before");
    return false;
  }
  // Lives until the function returns, so its scope spans both the recorded id and the gems; keep
  // both steps inside it.
  Change change(*this);
  // The id is recorded ahead of the gems, so it is already known when IncGems saves and refreshes
  // the views.
  purchases.credited.push_back(transactionId);
  SaveFiles(kPurchasesFile);
  IncGems(gems);
  return true;
}

// Empties an existing list but does not create an absent one; IncDropChest does that when needed.
void PlayerManager::ResetChestData() {
  if (inventory.chests) inventory.chests->clear();
  SaveInventory();
  RefreshView();
}

}  // namespace ts
