#pragma once
// Loaders of the profile's authored content (JSON under data/). Every problem is a
// ContentError naming the file and the JSON path.
//   tanks.json           the hero tank catalogue, the growth scales, the crew figure
//   upgrade_prices.json  cards per level, gold per level and rarity, gem price of a card
//   chests.json          chest definitions with a loot table per level
//   passive_skills.json  the passive skills shown in the garage
//   levels.json          the level list
//   new_player.json      a new player's inventory and garage
#include <filesystem>
#include <string>
#include <vector>

#include "content/json_reader.h"
#include "profile/save_records.h"
#include "profile/tank_info.h"

namespace ts {

struct TankCatalogue {
  std::vector<TankInfo> tanks;
  float hpScale1 = 1.02f;
  float hpScale2 = 15;
  float powerScale1 = 1.02f;
  float powerScale2 = 1;
  std::string prefabPellickRagdoll;  // template name
};

struct UpgradePrices {
  std::vector<int32_t> countCardsForUpgrade;
  std::vector<TypeTankUpgradePriceInfo> tanksTypePriceForUpgrades;
};

struct NewPlayerStart {
  InventoryData inventory;
  GarageData garage;
};

/// Everything above, loaded and cross-checked (ids that refer to each other exist).
struct ProfileContent {
  TankCatalogue catalogue;
  UpgradePrices prices;
  std::vector<ChestInfo> chests;
  std::vector<PassiveSkill> passiveSkills;
  std::vector<LevelInfo> levels;
  NewPlayerStart newPlayer;
};

TankCatalogue ParseTankCatalogue(const JsonNode& root);
UpgradePrices ParseUpgradePrices(const JsonNode& root);
std::vector<ChestInfo> ParseChests(const JsonNode& root);
std::vector<PassiveSkill> ParsePassiveSkills(const JsonNode& root);
std::vector<LevelInfo> ParseLevels(const JsonNode& root);
NewPlayerStart ParseNewPlayer(const std::string& text, const std::string& displayName);

TankCatalogue LoadTankCatalogue(const std::filesystem::path& contentDir);
UpgradePrices LoadUpgradePrices(const std::filesystem::path& contentDir);
std::vector<ChestInfo> LoadChests(const std::filesystem::path& contentDir);
std::vector<PassiveSkill> LoadPassiveSkills(const std::filesystem::path& contentDir);
std::vector<LevelInfo> LoadLevels(const std::filesystem::path& contentDir);
NewPlayerStart LoadNewPlayer(const std::filesystem::path& contentDir);
ProfileContent LoadProfileContent(const std::filesystem::path& contentDir);

Rarity ParseRarity(const JsonNode& n);
TypeChest ParseTypeChest(const JsonNode& n);

}  // namespace ts
