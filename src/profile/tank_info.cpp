/*
 * Gives the rarity, chest type and tank records their text forms and orders two rarities by value.
 */
#include "profile/tank_info.h"

namespace ts {

const char* ToString(Rarity r) {
  switch (r) {
    case Rarity::Common: return "Common";
    case Rarity::Rare: return "Rare";
    case Rarity::Epic: return "Epic";
    case Rarity::Legendary: return "Legendary";
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return "Unknown";
}

const char* ToString(TypeChest t) {
  switch (t) {
    case TypeChest::Hours4: return "Hours4";
    case TypeChest::Drop: return "Drop";
    case TypeChest::Hours12: return "Hours12";
    case TypeChest::Buy: return "Buy";
    case TypeChest::Unknown: return "Unknown";
  }
  return "Unknown";
}

int TankInfo::CompareRarity(Rarity rar1, Rarity rar2) {
  // The order is that of the enum's numbers, so renumbering Rarity changes it: Epic (2) against
  // Rare (1) gives 1.
  if (rar1 > rar2) return 1;
  if (rar1 < rar2) return -1;
  return 0;
}

std::string ToString(const TankInfo& t) {
  return "TankInfo{id=\"" + t.id + "\", rarity=" + ToString(t.rarity) + ", maxLevel=" + std::to_string(t.maxLevel) + "}";
}

}  // namespace ts
