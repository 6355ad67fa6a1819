#pragma once
// What the loot views (and other screens) ask of the advertising and analytics managers.
// Those managers do not exist yet: they will implement these interfaces and set
// `instance` on creation. Callers go through the free functions below, which check for
// an instance as every caller of a manager does. The analytics side lives in the engine
// layer (platform/analytics.h), where the battle reaches it too.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/analytics.h"
#include "platform/engine_value.h"

namespace ts {

class AdvertisingService {
 public:
  static inline EngineSlot<AdvertisingService> instance;
  virtual ~AdvertisingService() = default;
  /// Shows a rewarded video; `rewarded` runs once the player has earned the reward,
  /// `closed` when the video closes, `loadFailed` is accepted and never called.
  virtual void ShowRewardVideo(const std::string& location, const std::string& buttonName, std::function<void()> rewarded,
                               std::function<void()> closed = {}, std::function<void()> loadFailed = {}) = 0;
};

/// Asks the advertising service for a rewarded video. Without a service (every build
/// until the advertising manager exists) the reward is granted at once, so that buttons
/// offering a reward work during development; the info line "No advertising service:
/// reward granted at once (" + location + ")" says so. Set `grantRewardWithoutService`
/// to false to refuse instead (nothing runs).
void ShowRewardVideo(const std::string& location, const std::string& buttonName, std::function<void()> rewarded,
                     std::function<void()> closed = {});
extern EngineValue<bool> grantRewardWithoutService;  // = true

}  // namespace ts
