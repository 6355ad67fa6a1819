#pragma once
// The three numbers a player sees as "levels", each with its own word on every screen:
// the stage of the campaign (which level file is played), the hero's rank inside one
// battle (experience), and the tank's garage level (cards and gold).
#include <string>

namespace ts {

/// "STAGE 3": a level of the campaign.
inline std::string StageText(int stage) { return "STAGE " + std::to_string(stage); }
/// "RANK 5": the hero's level inside a battle, raised by experience.
inline std::string RankText(int rank) { return "RANK " + std::to_string(rank); }
/// "TANK LV 4": a tank's level in the garage.
inline std::string TankLevelText(int level) { return "TANK LV " + std::to_string(level); }

inline constexpr const char* kStageWord = "STAGE";
inline constexpr const char* kRankWord = "RANK";
inline constexpr const char* kRankUpBanner = "RANK UP!";

}  // namespace ts
