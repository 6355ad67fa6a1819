/*
 * Checks that the chest definitions hold enough loot tables for the levels of the game, and throws
 * a ContentError naming the JSON location at the first gap. CheckChestContent loads both lists and
 * passes the chests and the level count to CheckChestTables. The check matters because
 * ChestLoot::GenerateLoot skips a level without a table silently, so a gap would only show as an
 * empty chest.
 */
#include "loot/loot_content_check.h"

#include <string>

#include "content/json_reader.h"
#include "profile/profile_content.h"

namespace ts {

void CheckChestTables(const std::vector<ChestInfo>& chests, int32_t levelCount) {
  const std::string file = "chests.json";
  for (size_t i = 0; i < chests.size(); ++i) {
    if (chests[i].lootFromLevels.empty())
      throw ContentError(file, "/chests/" + std::to_string(i) + "/lootFromLevels", "at least one loot table");
  }
  for (TypeChest type : kOpenedChestTypes) {
    // Finds the first definition of the type; the table count below is measured on that one alone.
    size_t i = 0;
    while (i < chests.size() && chests[i].typeChest != type) ++i;
    if (i == chests.size())
      throw ContentError(file, "/chests", std::string("a chest definition with typeChest \"") + ToString(type) + "\"");
    // Drop chests are opened at the zero-based index of the level, the others at the
    // level number, which reaches levelCount once the last level is current.
    const int64_t needed = type == TypeChest::Drop ? levelCount : static_cast<int64_t>(levelCount) + 1;
    // With 10 levels a Drop chest needs 10 tables for indexes 0 to 9, while the other types need
    // 11 so that index 10 exists.
    const auto have = static_cast<int64_t>(chests[i].lootFromLevels.size());
    if (have < needed) {
      const std::string reach = type == TypeChest::Drop ? "level indexes 0.." + std::to_string(levelCount - 1)
                                                        : "level numbers 1.." + std::to_string(levelCount);
      throw ContentError(file, "/chests/" + std::to_string(i) + "/lootFromLevels",
                         std::to_string(needed) + " loot tables (" + ToString(type) + " chests are opened at " + reach +
                             " of levels.json), found " + std::to_string(have));
    }
  }
}

void CheckChestContent(const std::filesystem::path& contentDir) {
  std::vector<ChestInfo> chests = LoadChests(contentDir);
  std::vector<LevelInfo> levels = LoadLevels(contentDir);
  CheckChestTables(chests, static_cast<int32_t>(levels.size()));
}

}  // namespace ts
