#pragma once
// Authored catalogue records: hero tanks, upgrade prices, chests and passive skills.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/object.h"

namespace ts {

class GameObject;

/// Order of value everywhere (sorting, price tables, loot weights).
enum class Rarity : int32_t { Common = 0, Rare = 1, Epic = 2, Legendary = 3 };
const char* ToString(Rarity r);

enum class TypeChest : int32_t { Hours4 = 0, Drop = 1, Hours12 = 2, Buy = 3, Unknown = 4 };
const char* ToString(TypeChest t);

struct PassiveSkillInfo {
  std::string id;     // a PassiveSkill id
  int32_t levelOpen = 0;  // authored, not read by the game
};

struct TankInfo {
  std::string id;
  std::string name;
  Rarity rarity = Rarity::Common;
  int32_t countCardsForBuy = 5;
  /// The hero tank template spawned in battle, by template name (resolved on use).
  std::string prefab;
  std::string icon;
  std::string iconLocked;
  int32_t health = 50;
  int32_t powerInPercentage = 100;
  float moveSpeed = 5;                  // authored, not read by the game
  float energy = 200;                   // authored, not read by the game
  float energyRecoveryInSecond = 100;   // authored, not read by the game
  float armor = 0;                      // authored, not read by the game
  float regeneration = 0;               // authored, not read by the game
  int32_t maxLevel = 200;
  /// The two active skills, by the skill's name (their components come with the skills).
  std::string skill1;
  std::string skill2;
  std::vector<PassiveSkillInfo> passiveSkills;

  /// 1 when rar1 > rar2, -1 when rar1 < rar2, 0 when equal.
  static int CompareRarity(Rarity rar1, Rarity rar2);
};
std::string ToString(const TankInfo& t);

struct TypeTankUpgradePriceInfo {
  Rarity rarity = Rarity::Common;
  int32_t priceCardInGems = 0;
  std::vector<int32_t> prices;  // element i = gold to reach level i + 1
};

struct LootChestInfo {
  int32_t countGold = 0;
  int32_t countCard = 0;
  int32_t countGuaranteedCardTypes = 0;
  std::vector<Rarity> guaranteedRarityCards;
  int32_t weightCommon = 0;
  int32_t weightRare = 0;
  int32_t weightEpic = 0;
  int32_t weightLegendary = 0;
  int32_t minGems = 0;
  int32_t maxGems = 0;
  int32_t chancePercentage = 0;
};

struct ChestInfo {
  TypeChest typeChest = TypeChest::Drop;
  std::string icon;
  std::vector<LootChestInfo> lootFromLevels;  // element k = table of a chest won at level index k
};

struct PassiveSkill {
  struct Rank {
    float value = 0;          // authored, not read by the game
    int32_t levelOpened = 0;  // tank level at which this rank opens
  };
  std::string id = "unknown";
  std::string title;
  std::string description;
  std::string icon;
  std::vector<Rank> ranks;  // rising levelOpened
};

}  // namespace ts
