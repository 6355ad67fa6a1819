#pragma once
// Checks of the chest tables against the chests the game opens. The tables' own values
// (weights, gem ranges, chances, rarities) are checked when chests.json is read, one
// definition per type with the profile's cross-file checks.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "profile/tank_info.h"

namespace ts {

/// The chest types the game opens: battle drops, the two free timed chests, the shop's.
inline constexpr TypeChest kOpenedChestTypes[] = {TypeChest::Drop, TypeChest::Hours4, TypeChest::Hours12, TypeChest::Buy};

/// Throws ContentError (file "chests.json", a JSON path) when a type of kOpenedChestTypes
/// has no definition, when a definition has no loot tables, or when the tables do
/// not reach every level a chest can be opened at: a "Drop" chest takes the zero-based
/// level index (0 .. levelCount - 1), the others the level number (1 .. levelCount).
void CheckChestTables(const std::vector<ChestInfo>& chests, int32_t levelCount);

/// Reads chests.json and levels.json from `contentDir` and runs CheckChestTables.
void CheckChestContent(const std::filesystem::path& contentDir);

}  // namespace ts
