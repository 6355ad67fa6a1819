#pragma once
// The advertising interface as every part of the game reaches it: the advertising
// manager implements it and sets `instance` on creation. Callers check for an instance.
#include <functional>
#include <string>

#include "platform/engine_value.h"

namespace ts {

class AdvertisingService {
 public:
  static inline EngineSlot<AdvertisingService> instance;
  virtual ~AdvertisingService() = default;
  /// Shows a rewarded video when one is loaded: `rewarded` runs once the player has
  /// earned the reward, `closed` when the video closes; `loadFailed` runs instead when no
  /// video is available. Always the player's choice: call it from a press.
  virtual void ShowRewardVideo(const std::string& location, const std::string& buttonName, std::function<void()> rewarded,
                               std::function<void()> closed = {}, std::function<void()> loadFailed = {}) = 0;
  /// Shows an interstitial when the pacing allows; `closed` runs when it closes, fails,
  /// is held back (pacing, a battle in progress) or ads are off.
  virtual void ShowInterstitialAds(const std::string& location, const std::string& buttonName,
                                   std::function<void()> closed = {}) = 0;
};

}  // namespace ts
