#pragma once
// The profile: inventory, garage, level progress, boosters and the authored level list.
// A long-lived singleton (it survives scene loads; a second copy destroys itself). It
// loads its three save files on creation and writes a file after every change that
// touches it. The economy operations never refuse a change: callers check prices first.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "profile/purchase_record.h"
#include "profile/save_records.h"
#include "profile/save_slot.h"
#include "profile/tank_info.h"

namespace ts {

class HeroTanksManager;

class PlayerManager : public Behaviour<PlayerManager> {
 public:
  static inline EngineSlot<PlayerManager> instance;

  /// Zero-based index of the level last looked up by GetLevelInfo (also a failed one).
  int32_t CurrentLevelIndex = 0;
  /// Authored: what a new player starts with when "/Inventory.gd" is missing.
  InventoryData inventory;
  BoostersData boosters;
  /// Authored: a new player's garage when "/Garage.gd" is missing.
  GarageData garage;
  GameProgressData gameProgress;
  /// The store purchases credited so far ("Purchases.gd").
  PurchaseRecord purchases;
  std::vector<LevelInfo> levels;
  /// Ends the application (set by the app shell); used by ClickResetData.
  std::function<void()> quitApplication;

  PlayerManager() = default;
  PlayerManager(const PlayerManager&) = default;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void Init();
  std::string GetSavedFilenameInventory() const;
  std::string GetSavedFilenameGarage() const;
  std::string GetSavedFilenameGameProgress() const;
  void LoadInventory();
  void SaveInventory();
  /// Reads the file, then CheckNewTanks and the default garage selection; saves nothing.
  void LoadGarage();
  void SaveGarage();
  void LoadGameProgress();
  void SaveGameProgress();

  void CheckNewTanks();
  TankSavedData* GetTankData(const std::string& id) const;
  void SortTanks();
  TankSavedData* GetBestTank(const std::vector<Box<TankSavedData>>& list) const;
  float CalculateTankPowerForGarageSort(const TankSavedData& data) const;
  void ClickResetData();

  const LevelInfo* GetLevelInfo(int number);
  int32_t GetCurrentLevel() const { return gameProgress.currentLevel; }
  void SetCurrentLevel(int32_t level);
  const LevelInfo* GetCurrentLevelInfo();
  const LevelInfo* GetNextLevelInfo();
  int32_t GetCountLevels() const { return static_cast<int32_t>(levels.size()); }
  int32_t GetCountCompleteLevels() const { return gameProgress.countCompleteLevels; }
  void CompleteLevel(int32_t levelNumber);
  void TestCompleteCurrentLevel();
  int32_t GetCountWavesInLevel(int32_t /*levelNumber*/) const { return 5; }

  // --- economy (amounts are held at the int32 limits rather than wrapping round)
  void IncGold(int32_t value);
  void IncGems(int32_t value);
  void IncDropChest(const std::string& name, int32_t value, int32_t chestLevel);
  void AddChestToInventory(TypeChest typeChest, int32_t count, int32_t level);
  void AddLootToInventory(const LootMap& loot);
  int32_t GetCountCardsForTank(const std::string& tankId) const;
  void IncCountCards(const std::string& tankId, int32_t count);
  void ActivateBooster(BoosterType boosterType);
  void ActivateBooster(int32_t boosterType) { ActivateBooster(static_cast<BoosterType>(boosterType)); }
  void ResetBoosters();
  bool IsAvailableUpgradeTank(const std::string& tankId) const;
  bool IsAvailableUpgradeAnyTank() const;
  int32_t IncreaseTankLevel(const std::string& id);
  int32_t GetCountInventorySlots() const;
  void RefreshView();
  void RefreshAllAvailablesBadges();
  void RefreshGarage();
  void ResetChestData();
  /// Credits `gems` for the store transaction `transactionId` once: the gems and the
  /// transaction reach the disk in one change. False (nothing changed) when that
  /// transaction was credited before.
  bool CreditPurchase(const std::string& transactionId, int32_t gems);

  /// Groups the saves of the operations made while it lives into one change of the files,
  /// all or nothing (a purchase spends cards or gold in the inventory and raises a level
  /// in the garage: a crash between the two must neither lose nor duplicate value).
  /// Scopes nest; the outermost one writes, when it ends.
  class Change {
   public:
    explicit Change(PlayerManager& pm);
    ~Change();
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;

   private:
    PlayerManager& pm_;
  };

  /// Why the profile is not on disk as it is in memory: the last save failed (the files
  /// it could not write stay due and go with the next save, as one change). Empty when
  /// every change so far is saved. While it is set a warning stays on screen.
  const std::string& saveError() const { return saveError_; }
  bool HasUnsavedChanges() const { return dirtyFiles_ != 0; }
  /// Tries the due files again; true when nothing is left unsaved.
  bool RetrySave();

  /// The catalogue: its instance, else the component in the loaded scenes.
  HeroTanksManager* Catalogue() const;

  static constexpr MethodEntry<PlayerManager> kMethods[] = {
      {"ClickResetData", &PlayerManager::ClickResetData},
      {"TestCompleteCurrentLevel", &PlayerManager::TestCompleteCurrentLevel},
      {"ResetChestData", &PlayerManager::ResetChestData},
  };

 private:
  enum SaveFile : unsigned { kInventoryFile = 1, kGarageFile = 2, kProgressFile = 4, kPurchasesFile = 8 };
  void MakeSlots();
  /// Saves the files named by `files` (SaveFile bits) as one change, or marks them for
  /// the open Change scope.
  void SaveFiles(unsigned files);

  void ShowSaveWarning();

  int changeDepth_ = 0;
  unsigned pendingFiles_ = 0;
  unsigned dirtyFiles_ = 0;  // changed in memory, not yet saved (a save of them failed)
  std::string saveError_;
  NotCopied<GameObject*> saveWarning_{nullptr};

  // Each live manager opens its own save slots.
  NotCopied<std::unique_ptr<SaveSlot>> inventorySlot_, garageSlot_, progressSlot_, purchasesSlot_;
};

/// Logged by components that need the profile and find none.
void LogNoPlayerManager(const char* className);

}  // namespace ts
