#pragma once
// What the loot views (and other screens) ask of the advertising and analytics managers.
// Both interfaces live below the game (platform/sdk/ads_service.h, platform/analytics.h);
// callers go through the free functions, which check for an instance as every caller of
// a manager does.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/analytics.h"
#include "platform/engine_value.h"
#include "platform/sdk/ads_service.h"

namespace ts {


/// Asks the advertising service for a rewarded video (the game always has one: the
/// desktop ad network plays a demonstration video). Without a service (tests, tools that
/// build a battle without the game's managers) the reward is granted at once, so that buttons
/// offering a reward work during development; the info line "No advertising service:
/// reward granted at once (" + location + ")" says so. Set `grantRewardWithoutService`
/// to false to refuse instead (nothing runs).
void ShowRewardVideo(const std::string& location, const std::string& buttonName, std::function<void()> rewarded,
                     std::function<void()> closed = {});
extern EngineValue<bool> grantRewardWithoutService;  // = true

}  // namespace ts
