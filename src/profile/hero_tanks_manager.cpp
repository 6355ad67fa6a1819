/*
 * Answers questions about the tank catalogue from tables that SetContent copies in: lookups by id,
 * health and power at a level, and upgrade prices. Lookups that find nothing return nullptr or 0
 * and do not fail, so callers must tell a missing entry from a real one. The current tank comes
 * from PlayerManager's garage, and templates come from the engine.
 */
#include "profile/hero_tanks_manager.h"

#include <algorithm>
#include <cmath>

#include "platform/singleton.h"
#include "profile/player_manager.h"

namespace ts {


void HeroTanksManager::SetContent(const TankCatalogue& catalogue, const UpgradePrices& prices,
                                  const std::vector<ChestInfo>& chestDefs) {
  tanks = catalogue.tanks;
  hpScale1 = catalogue.hpScale1;
  hpScale2 = catalogue.hpScale2;
  powerScale1 = catalogue.powerScale1;
  powerScale2 = catalogue.powerScale2;
  prefabPellickRagdoll = catalogue.prefabPellickRagdoll;
  countCardsForUpgrade = prices.countCardsForUpgrade;
  tanksTypePriceForUpgrades = prices.tanksTypePriceForUpgrades;
  chests = chestDefs;
}

void HeroTanksManager::Awake() { ClaimPersistentInstance(instance, *this); }

void HeroTanksManager::OnDestroy() { ReleaseInstance(instance, *this); }

const TankInfo* HeroTanksManager::GetTankInfo(const std::string& id) const {
  // The result points into `tanks`, so a later SetContent or any change to the vector can leave it
  // dangling.
  for (const auto& t : tanks)
    if (t.id == id) return &t;
  return nullptr;
}

GameObject* HeroTanksManager::GetPrefabCurrentTank() const {
  if (!PlayerManager::instance) return nullptr;
  const auto& sel = PlayerManager::instance->garage.selectedPlayTankId;
  // No selection, an id missing from the catalogue and an empty prefab name all end in nullptr.
  if (!sel) return nullptr;
  const TankInfo* t = GetTankInfo(*sel);
  if (!t || t->prefab.empty()) return nullptr;
  return gameObject().engine().GetTemplate(t->prefab);
}

const ChestInfo* HeroTanksManager::GetChestInfo(const std::string& type) const {
  if (type == "Drop" && !chests.empty()) return &chests.front();
  return nullptr;
}

namespace {
float Grow(float scale1, float scale2, int32_t base, int level) {
  // Level 1 and anything below it give n = 0, which returns the base value unchanged. With scales
  // 1.02 and 15, base 100 at level 3 has n = 2 and gives 1.0404 * 100 + 30, about 134.04.
  int n = level >= 2 ? level - 1 : 0;
  // Single precision, as the game computes it: the power in double, then float maths.
  auto factor = static_cast<float>(std::pow(static_cast<double>(scale1), static_cast<double>(n)));
  return factor * static_cast<float>(base) + scale2 * static_cast<float>(n);
}
}  // namespace

float HeroTanksManager::GetTankHealth(const TankInfo& tank, int level) const {
  return Grow(hpScale1, hpScale2, tank.health, level);
}

float HeroTanksManager::GetTankPower(const TankInfo& tank, int level) const {
  return Grow(powerScale1, powerScale2, tank.powerInPercentage, level);
}

float HeroTanksManager::GetMaxHealthAllTanks() const {
  float m = 0;
  // Each tank is measured at its own maxLevel; an empty catalogue gives 0.
  for (const auto& t : tanks) m = std::max(m, GetTankHealth(t, t.maxLevel));
  return m;
}

float HeroTanksManager::GetMaxPowerAllTanks() const {
  float m = 0;
  for (const auto& t : tanks) m = std::max(m, GetTankPower(t, t.maxLevel));
  return m;
}

int32_t HeroTanksManager::GetCountCardsForUpgrade(int level) const {
  int i = level - 1;
  // Level 1 reads element 0. A level outside the table costs 0, the same answer as a free upgrade.
  if (i < 0 || static_cast<size_t>(i) >= countCardsForUpgrade.size()) return 0;
  return countCardsForUpgrade[static_cast<size_t>(i)];
}

int32_t HeroTanksManager::GetCountGoldForUpgrade(Rarity rarity, int level) const {
  int i = level - 1;
  if (i < 0) return 0;
  // A matching row that is too short does not end the search, so a later row of the same rarity
  // can still answer.
  for (const auto& e : tanksTypePriceForUpgrades)
    if (e.rarity == rarity && static_cast<size_t>(i) < e.prices.size()) return e.prices[static_cast<size_t>(i)];
  return 0;
}

int32_t HeroTanksManager::GetPriceCardInGems(Rarity rarity) const {
  for (const auto& e : tanksTypePriceForUpgrades)
    if (e.rarity == rarity) return e.priceCardInGems;
  return 0;
}

void HeroTanksManager::AddPellickRagdoll(Vector3 position) const {
  if (prefabPellickRagdoll.empty()) return;
  GameObject* tmpl = gameObject().engine().GetTemplate(prefabPellickRagdoll);
  if (!tmpl) return;
  gameObject().engine().Instantiate(*tmpl, position + Vector3{0, 1, 0}, Quaternion::identity());
}

}  // namespace ts
