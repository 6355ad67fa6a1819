#pragma once
// The catalogue of hero tanks: the authored tank list, the upgrade price tables, the
// chest definitions and the growth curves of health and power. A long-lived singleton:
// it survives scene loads and a second copy destroys itself.
#include <string>
#include <vector>

#include "platform/engine.h"
#include "profile/profile_content.h"
#include "profile/tank_info.h"

namespace ts {

class HeroTanksManager : public Behaviour<HeroTanksManager> {
 public:
  static inline EngineSlot<HeroTanksManager> instance;

  std::vector<TankInfo> tanks;
  std::vector<int32_t> countCardsForUpgrade;  // element i = cards to reach level i + 1
  std::vector<TypeTankUpgradePriceInfo> tanksTypePriceForUpgrades;
  std::vector<ChestInfo> chests;
  float hpScale1 = 1.02f;
  float hpScale2 = 15;
  float powerScale1 = 1.02f;
  float powerScale2 = 1;
  std::string prefabPellickRagdoll;  // template name of the crew figure

  /// Fills the authored fields.
  void SetContent(const TankCatalogue& catalogue, const UpgradePrices& prices, const std::vector<ChestInfo>& chestDefs);

  void Awake() override;
  void OnDestroy() override;

  const TankInfo* GetTankInfo(const std::string& id) const;
  /// The template of the tank selected for play, or nullptr.
  GameObject* GetPrefabCurrentTank() const;
  /// The "Drop" chest definition (the first of `chests`); nullptr for other names.
  const ChestInfo* GetChestInfo(const std::string& type) const;
  /// health(L) = hpScale1^n * health + hpScale2 * n, n = max(L - 1, 0); single precision.
  float GetTankHealth(const TankInfo& tank, int level) const;
  float GetTankPower(const TankInfo& tank, int level) const;
  float GetMaxHealthAllTanks() const;
  float GetMaxPowerAllTanks() const;
  int32_t GetCountCardsForUpgrade(int level) const;
  int32_t GetCountGoldForUpgrade(Rarity rarity, int level) const;
  int32_t GetPriceCardInGems(Rarity rarity) const;
  /// Spawns the crew figure 1 unit above `position`.
  void AddPellickRagdoll(Vector3 position) const;
};

}  // namespace ts
