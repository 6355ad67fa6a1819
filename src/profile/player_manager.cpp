/*
 * Keeps the player's profile in memory and moves it to and from the save files. Awake leads to
 * Init, which opens the slots and then loads each part; Start sorts the garage and refreshes the
 * screens. The save methods all funnel into SaveFiles, which works on a set of file bits: an open
 * Change collects them in pendingFiles_, and a failed write keeps them in dirtyFiles_ for the next
 * attempt. The rest ranks tanks with the catalogue's figures and tracks level progress.
 */
#include "profile/player_manager.h"

#include "platform/singleton.h"
#include "platform/log.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_build.h"
#include "profile/hero_tanks_manager.h"
#include "profile/profile_views.h"
#include "profile/profile_commit.h"
#include "profile/save_codec.h"

#include <utility>

namespace ts {


void LogNoPlayerManager(const char* className) {
  Log::Error(std::string("PlayerManager instance has no attribute, ") + className);
}

void PlayerManager::Awake() {
  if (ClaimPersistentInstance(instance, *this)) Init();
}

void PlayerManager::Start() {
  SortTanks();
  RefreshView();
}

void PlayerManager::OnDestroy() { ReleaseInstance(instance, *this); }

// MakeSlots must come first: the loaders skip a missing slot, and the recovery it runs has to
// finish before any file is read. Boosters have no file and start from defaults.
void PlayerManager::Init() {
  MakeSlots();
  LoadInventory();
  boosters = BoostersData{};
  LoadGarage();
  LoadGameProgress();
  if (purchasesSlot_.get())
    if (auto v = purchasesSlot_->Load(DecodePurchases)) purchases = std::move(*v);
}

void PlayerManager::MakeSlots() {
  if (gameObject().engine().dataDir().empty()) {
    // Without a data folder nothing is read or written (and nothing lands in "/").
    Log::Warning("no data folder: the profile is neither loaded nor saved");
    // The slots stay null, so the loaders keep their defaults and SaveFiles ends with nothing to
    // write and no error.
    return;
  }
  // A change of the files cut short by a crash is completed or undone before anything
  // is read.
  RecoverProfile(gameObject().engine().dataDir());
  // Turns a decoder into a yes/no test of whether bytes decode, discarding the decoded value.
  auto ok = [](auto decode) { return [decode](std::string_view b) { return decode(b).ok(); }; };
  inventorySlot_ = std::make_unique<SaveSlot>(GetSavedFilenameInventory(), ok(DecodeInventory));
  garageSlot_ = std::make_unique<SaveSlot>(GetSavedFilenameGarage(), ok(DecodeGarage));
  progressSlot_ = std::make_unique<SaveSlot>(GetSavedFilenameGameProgress(), ok(DecodeGameProgress));
  purchasesSlot_ = std::make_unique<SaveSlot>(gameObject().engine().dataDir() / "Purchases.gd", ok(DecodePurchases));
}

std::string PlayerManager::GetSavedFilenameInventory() const { return gameObject().engine().dataDir().string() + "/Inventory.gd"; }
std::string PlayerManager::GetSavedFilenameGarage() const { return gameObject().engine().dataDir().string() + "/Garage.gd"; }
std::string PlayerManager::GetSavedFilenameGameProgress() const {
  return gameObject().engine().dataDir().string() + "/GameProgress.gd";
}

void PlayerManager::SaveFiles(unsigned files) {
  if (changeDepth_ > 0) {
    pendingFiles_ |= files;
    return;
  }
  // Files a failed save left due go with this one: the disk only ever holds a whole
  // state of the profile, never a later file beside an earlier one.
  files |= dirtyFiles_;
  std::vector<std::pair<SaveSlot*, std::string>> writes;
  std::string names;
  std::string failure;
  // Queues one encoded file. A file that was not asked for, or has no slot, counts as success so
  // that the && chain below goes on; only an encoding error returns false and stops it. With files
  // = 3, the inventory and garage are queued and the other two pass through empty.
  auto add = [&](unsigned bit, SaveSlot* slot, Encoded e) {
    if (!(files & bit) || !slot) return true;
    if (!e.ok()) {
      failure = "cannot save " + slot->path().string() + ": " + e.error;
      return false;
    }
    names += (names.empty() ? "" : " and ") + slot->path().string();
    writes.emplace_back(slot, std::move(e.bytes));
    return true;
  };
  // One record that cannot be encoded stops the whole change.
  if (add(kInventoryFile, inventorySlot_.get().get(), files & kInventoryFile ? EncodeInventory(inventory) : Encoded{}) &&
      add(kGarageFile, garageSlot_.get().get(), files & kGarageFile ? EncodeGarage(garage) : Encoded{}) &&
      add(kProgressFile, progressSlot_.get().get(), files & kProgressFile ? EncodeGameProgress(gameProgress) : Encoded{}) &&
      add(kPurchasesFile, purchasesSlot_.get().get(), files & kPurchasesFile ? EncodePurchases(purchases) : Encoded{})) {
    if (writes.empty()) return;
    FileResult r = SaveSlot::SaveTogether(writes);
    if (r) {
      // All due bits were merged into this write, so none can remain.
      dirtyFiles_ = 0;
      if (!saveError_.empty()) Log::Info("the profile is saved again");
      saveError_.clear();
      ShowSaveWarning();
      return;
    }
    failure = "cannot save " + names + ": " + r.error;
  }
  Log::Error(failure);
  // Encoding and write failures both end here. If a garage save (2) fails, a later inventory save
  // (1) becomes 3 and writes both.
  dirtyFiles_ |= files;
  saveError_ = failure;
  ShowSaveWarning();
}

// Passing 0 adds no new file, so just the due ones are written. Inside an open Change nothing is
// written yet, and the result stays false while files are due.
bool PlayerManager::RetrySave() {
  if (dirtyFiles_) SaveFiles(0);
  return dirtyFiles_ == 0;
}

// The warning object is built on the first failure, then hidden and shown again as saveError_
// empties and fills.
void PlayerManager::ShowSaveWarning() {
  GameObject* w = saveWarning_.get();
  if (saveError_.empty()) {
    if (w) w->SetActive(false);
    return;
  }
  Engine& engine = gameObject().engine();
  if (!w) {
    // Above every screen and kept across scenes with the profile.
    w = engine.CreateObject("SaveWarning", &gameObject().transform());
    w->AddComponent<Canvas>()->sortingOrder = 10000;
    auto* scaler = w->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1280, 720};
    RectTransform* bar = MakeRect(engine, w->transform(), "SaveWarningBar", {0, 1}, {1, 1}, {0, 0}, {0, 40}, {0.5f, 1});
    AddImage(*bar, "rounded", Color(0.55f, 0.08f, 0.05f, 0.9f));
    RectTransform* label = MakeRect(engine, bar->transform(), "SaveWarningText", {0, 0}, {1, 1}, {0, 0}, {-24, 0});
    AddText(*label, "", 20, Color::white());
    saveWarning_.get() = w;
  }
  if (Text* t = w->GetComponentInChildren<Text>(true)) t->text = "progress is not being saved: " + saveError_;
  w->SetActive(true);
}

PlayerManager::Change::Change(PlayerManager& pm) : pm_(pm) { ++pm_.changeDepth_; }

// Depth is already 0 when SaveFiles runs, so it writes instead of deferring again. The pending
// bits are cleared first; if the write fails they live on in dirtyFiles_.
PlayerManager::Change::~Change() {
  if (--pm_.changeDepth_ > 0) return;
  unsigned files = std::exchange(pm_.pendingFiles_, 0u);
  if (files) pm_.SaveFiles(files);
}

void PlayerManager::LoadInventory() {
  if (!inventorySlot_.get()) return;
  // When nothing loads, the authored starting inventory stays.
  if (auto v = inventorySlot_->Load(DecodeInventory)) inventory = std::move(*v);
}

void PlayerManager::SaveInventory() { SaveFiles(kInventoryFile); }

void PlayerManager::LoadGarage() {
  if (garageSlot_.get())
    if (auto v = garageSlot_->Load(DecodeGarage)) garage = std::move(*v);
  // Runs before the selection below, so a garage that was empty can select a tank just added.
  CheckNewTanks();
  if (garage.selectedGarageTankId && garage.selectedGarageTankId->empty() && garage.tanks && !garage.tanks->empty()) {
    const auto& first = garage.tanks->front();
    // A null first entry has no id to take.
    if (first) garage.selectedGarageTankId = first->id;
  }
}

void PlayerManager::SaveGarage() { SaveFiles(kGarageFile); }

void PlayerManager::LoadGameProgress() {
  std::optional<GameProgressData> v;
  if (progressSlot_.get()) v = progressSlot_->Load(DecodeGameProgress);
  // Unlike the inventory and garage, progress falls back to a fresh record, not to the values
  // already in the field.
  gameProgress = v ? *v : GameProgressData{};
  Log::Info("LoadGameProgress = " + ToString(gameProgress));
}

void PlayerManager::SaveGameProgress() {
  SaveFiles(kProgressFile);
  Log::Info("SaveGameProgress");
}

// The scene search covers calls made while the instance is unset; Init already needs the catalogue
// during Awake.
HeroTanksManager* PlayerManager::Catalogue() const {
  if (HeroTanksManager::instance) return HeroTanksManager::instance;
  return gameObject().engine().FindObjectOfType<HeroTanksManager>();
}

void PlayerManager::CheckNewTanks() {
  HeroTanksManager* cat = Catalogue();
  if (!cat) return;
  if (!garage.tanks) garage.tanks.emplace();
  for (const auto& t : cat->tanks) {
    // The lookup sees records added earlier in this loop, so a repeated catalogue id gets one
    // record.
    if (GetTankData(t.id)) continue;
    TankSavedData d;
    d.id = t.id;
    // Level 0 puts a tank behind those of level 1 and up in GetBestTank.
    d.level = t.id == "Tank1" ? 1 : 0;
    d.countCards = 0;
    garage.tanks->push_back(MakeBox(std::move(d)));
    Log::Info("ADD NEW TANK = " + t.id);
  }
}

TankSavedData* PlayerManager::GetTankData(const std::string& id) const {
  if (!garage.tanks) return nullptr;
  for (const auto& e : *garage.tanks)
    if (e && e->id == id) return e.get();
  return nullptr;
}

float PlayerManager::CalculateTankPowerForGarageSort(const TankSavedData& data) const {
  HeroTanksManager* cat = Catalogue();
  const TankInfo* info = cat && data.id ? cat->GetTankInfo(*data.id) : nullptr;
  // A tank the catalogue no longer has sorts as the weakest.
  if (!info) return 0;
  return cat->GetTankHealth(*info, data.level) * cat->GetTankPower(*info, data.level);
}

// Tanks of level 1 or more compete first, by health times power. Only if there are none does the
// lowest rarity win. Ties go to the earlier entry, and null comes back only when the list holds no
// record.
TankSavedData* PlayerManager::GetBestTank(const std::vector<Box<TankSavedData>>& list) const {
  TankSavedData* best = nullptr;
  float bestKey = 0;
  for (const auto& e : list) {
    if (!e || e->level < 1) continue;
    float key = CalculateTankPowerForGarageSort(*e);
    if (!best || key > bestKey) {
      best = e.get();
      bestKey = key;
    }
  }
  if (best) return best;
  HeroTanksManager* cat = Catalogue();
  // Rarity of a tank the catalogue does not know: after every real rarity.
  auto rarity = [cat](const TankSavedData& d) {
    const TankInfo* info = cat && d.id ? cat->GetTankInfo(*d.id) : nullptr;
    return info ? static_cast<int>(info->rarity) : 4;
  };
  for (const auto& e : list) {
    if (!e) continue;
    if (!best || rarity(*e) < rarity(*best)) best = e.get();
  }
  return best;
}

// Repeatedly moves the best remaining tank to the end of the new list. Keys 300 and 500 at level 1
// and two level 0 tanks of rarity 1 and 0 come out as 500, 300, rarity 0, rarity 1.
void PlayerManager::SortTanks() {
  if (garage.tanks) {
    std::vector<Box<TankSavedData>> old = std::move(*garage.tanks);
    std::vector<Box<TankSavedData>> sorted;
    sorted.reserve(old.size());
    size_t nulls = 0;
    while (!old.empty()) {
      TankSavedData* best = GetBestTank(old);
      if (!best) {
        nulls = old.size();  // only null entries are left: they go last
        break;
      }
      for (size_t i = 0; i < old.size(); ++i) {
        if (old[i].get() == best) {
          sorted.push_back(std::move(old[i]));
          old.erase(old.begin() + static_cast<std::ptrdiff_t>(i));
          break;
        }
      }
    }
    sorted.resize(sorted.size() + nulls);
    *garage.tanks = std::move(sorted);
  }
  for (GarageTankListView* v : gameObject().engine().FindObjectsOfType<GarageTankListView>()) v->SortCells();
}

void PlayerManager::ClickResetData() {
  Log::Info("ClickResetData");
  // The purchases file is not deleted, so the record of credited transactions outlives a reset.
  for (SaveSlot* s : {inventorySlot_.get().get(), garageSlot_.get().get(), progressSlot_.get().get()})
    if (s) s->Delete();
  RefreshView();
  if (quitApplication) quitApplication();
  else Log::Warning("ClickResetData: no application to quit");
}

// Level numbers start at 1: number 3 gives index 2. An out-of-range number returns null.
const LevelInfo* PlayerManager::GetLevelInfo(int number) {
  CurrentLevelIndex = number - 1;
  if (CurrentLevelIndex < 0 || CurrentLevelIndex >= static_cast<int>(levels.size())) return nullptr;
  return &levels[static_cast<size_t>(CurrentLevelIndex)];
}

void PlayerManager::SetCurrentLevel(int32_t level) {
  gameProgress.currentLevel = level;
  SaveGameProgress();
}

const LevelInfo* PlayerManager::GetCurrentLevelInfo() { return GetLevelInfo(gameProgress.currentLevel); }

const LevelInfo* PlayerManager::GetNextLevelInfo() {
  int32_t next = gameProgress.currentLevel == INT32_MAX ? INT32_MAX : gameProgress.currentLevel + 1;
  if (const LevelInfo* l = GetLevelInfo(next)) return l;
  // Also puts CurrentLevelIndex back. With 10 levels and level 10 current, looking up 11 leaves
  // index 10, and this call returns it to 9.
  return GetLevelInfo(gameProgress.currentLevel);
}

// Replaying an old level loses no progress. With 10 levels and 4 complete, finishing level 2 keeps
// 4 and makes 5 current; finishing level 10 sets both to 10.
void PlayerManager::CompleteLevel(int32_t levelNumber) {
  int32_t n = GetCountLevels();
  int32_t c = std::max(gameProgress.countCompleteLevels, levelNumber);
  c = std::min(c, n);
  gameProgress.countCompleteLevels = c;
  gameProgress.currentLevel = std::min(c + 1, n);
  SaveGameProgress();
}

// Counts from the completed levels, not the current one: with 4 complete it completes level 5,
// whichever level is selected.
void PlayerManager::TestCompleteCurrentLevel() { CompleteLevel(SaturatingAdd(gameProgress.countCompleteLevels, 1)); }

}  // namespace ts
