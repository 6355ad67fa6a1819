#pragma once
// The records the profile keeps between runs, as stored in "/Inventory.gd",
// "/Garage.gd" and "/GameProgress.gd". Field order is member order in the files.
// References that may be absent in a file (strings, lists, list elements, the card map)
// are nullable here too, so that what a file holds survives a load and a save.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ts {

/// A nullable record on the heap with value semantics: copying copies the record.
/// Entries of a list keep their address when the list is re-ordered, so code may hold a
/// pointer to an entry (as the garage cells do) while the garage is sorted.
template <class T>
class Box {
 public:
  Box() = default;
  Box(std::nullptr_t) {}
  explicit Box(T value) : p_(std::make_unique<T>(std::move(value))) {}
  Box(const Box& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& o) {
    if (this != &o) p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;

  T* get() const { return p_.get(); }
  T* operator->() const { return p_.get(); }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  bool operator==(const Box& o) const { return (!p_ && !o.p_) || (p_ && o.p_ && *p_ == *o.p_); }

 private:
  std::unique_ptr<T> p_;
};

template <class T>
Box<T> MakeBox(T value) {
  return Box<T>(std::move(value));
}

using NullableString = std::optional<std::string>;

/// Key -> count in insertion order (the order a file lists it). The card map (tank id ->
/// cards held) and the loot map ("gold", "gems" or a tank id -> amount) are both this.
class OrderedCountMap {
 public:
  using Entry = std::pair<std::string, int32_t>;
  const std::vector<Entry>& entries() const { return entries_; }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  bool Contains(const std::string& key) const { return Find(key) != nullptr; }
  const int32_t* Find(const std::string& key) const;
  int32_t* Find(const std::string& key);
  /// Sets the count, appending the key when it is new.
  void Set(const std::string& key, int32_t count);
  /// Appends a key the caller knows is new.
  void AppendNew(std::string key, int32_t count) { entries_.emplace_back(std::move(key), count); }
  void Clear() { entries_.clear(); }
  bool operator==(const OrderedCountMap&) const = default;

 private:
  std::vector<Entry> entries_;
};

using CardMap = OrderedCountMap;
using LootMap = OrderedCountMap;

struct ChestData {
  NullableString name;
  int32_t count = 0;
  int32_t level = 0;
  bool operator==(const ChestData&) const = default;
};

/// Element type of InventoryData::boosters; the game never fills that list.
struct BoosterData {
  NullableString name;
  int32_t count = 0;
};

/// Unused by the game; kept as the record it is.
struct CardData {
  NullableString name;
  int32_t count = 0;
};

template <class T>
using RecordList = std::optional<std::vector<Box<T>>>;

struct InventoryData {
  int32_t gold = 0;
  int32_t gems = 0;
  std::optional<CardMap> cards = CardMap{};
  RecordList<ChestData> chests;
  // `boosters` is always written as a null reference and never read.
  bool operator==(const InventoryData&) const = default;
};

struct TankSavedData {
  NullableString id = std::string("unknown");
  int32_t level = 0;       // 0 = not owned
  int32_t countCards = 0;  // kept in the file, never used
  bool operator==(const TankSavedData&) const = default;
};

struct GarageData {
  RecordList<TankSavedData> tanks;
  NullableString selectedGarageTankId;
  NullableString selectedPlayTankId;
  bool operator==(const GarageData&) const = default;
};

struct GameProgressData {
  int32_t countCompleteLevels = 0;
  int32_t currentLevel = 1;
  bool operator==(const GameProgressData&) const = default;
};

/// Boosters bought for the next battle; never saved.
struct BoostersData {
  bool extraHP = false;
  bool HalfRepairPrice = false;
  bool extraCash = false;
  bool extraChest = false;
  bool operator==(const BoostersData&) const = default;
};

enum class BoosterType : int32_t { Unknown = 0, ExtraHP = 1, HalfRepairPrice = 2, ExtraCash = 3, ExtraChest = 4 };

/// One authored level.
struct LevelInfo {
  std::string nameScene;
  float hpMultiplier = 1;
  float damageMultiplier = 1;
  float expMultiplier = 1;
  bool isShowButtonSkill1 = true;
  bool isShowButtonSkill2 = true;
  bool isShowButtonPerk = true;
};

// Text forms for log lines.
std::string ToString(const InventoryData& v);
std::string ToString(const GarageData& v);
std::string ToString(const TankSavedData& v);
std::string ToString(const GameProgressData& v);

/// a + b, held at the int32 limits instead of wrapping round.
int32_t SaturatingAdd(int32_t a, int32_t b);

}  // namespace ts
