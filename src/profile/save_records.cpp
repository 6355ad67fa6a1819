/*
 * Looks up and sets counts in an ordered key list, gives the save records short text forms and
 * adds int32 values without wrapping. Set goes through Find, so a key already listed keeps its
 * place and only its count changes. The text forms give list sizes, not contents, and print an
 * absent reference as null, distinct from "0 entries".
 */
#include "profile/save_records.h"

#include <limits>

namespace ts {

const int32_t* OrderedCountMap::Find(const std::string& key) const {
  for (const auto& e : entries_)
    if (e.first == key) return &e.second;
  return nullptr;
}

// A linear scan. The pointer leads into the entry vector, so it must not be kept across a call
// that appends or clears.
int32_t* OrderedCountMap::Find(const std::string& key) {
  for (auto& e : entries_)
    if (e.first == key) return &e.second;
  return nullptr;
}

void OrderedCountMap::Set(const std::string& key, int32_t count) {
  if (int32_t* c = Find(key)) *c = count;
  else entries_.emplace_back(key, count);
}

namespace {
std::string Str(const NullableString& s) { return s ? "\"" + *s + "\"" : "null"; }
}  // namespace

std::string ToString(const InventoryData& v) {
  std::string s = "InventoryData{gold=" + std::to_string(v.gold) + ", gems=" + std::to_string(v.gems) + ", cards=";
  s += v.cards ? std::to_string(v.cards->size()) + " entries" : "null";
  s += ", chests=";
  s += v.chests ? std::to_string(v.chests->size()) + " entries" : "null";
  return s + "}";
}

std::string ToString(const GarageData& v) {
  std::string s = "GarageData{tanks=";
  s += v.tanks ? std::to_string(v.tanks->size()) + " entries" : "null";
  return s + ", selectedGarageTankId=" + Str(v.selectedGarageTankId) + ", selectedPlayTankId=" + Str(v.selectedPlayTankId) + "}";
}

std::string ToString(const TankSavedData& v) {
  return "TankSavedData{id=" + Str(v.id) + ", level=" + std::to_string(v.level) + ", countCards=" + std::to_string(v.countCards) + "}";
}

std::string ToString(const GameProgressData& v) {
  return "GameProgressData{countCompleteLevels=" + std::to_string(v.countCompleteLevels) +
         ", currentLevel=" + std::to_string(v.currentLevel) + "}";
}

int32_t SaturatingAdd(int32_t a, int32_t b) {
  // The sum is made in 64 bits, where two int32 values cannot overflow: 2147483647 + 1 gives
  // 2147483648, which is then held at 2147483647.
  int64_t r = static_cast<int64_t>(a) + b;
  if (r > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (r < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

}  // namespace ts
