/*
 * Hands a reward request to the advertising service, or settles it on the spot when there is none.
 */
#include "loot/loot_services.h"

#include "platform/log.h"

namespace ts {

EngineValue<bool> grantRewardWithoutService{true};

void ShowRewardVideo(const std::string& location, const std::string& buttonName, std::function<void()> rewarded,
                     std::function<void()> closed) {
  if (AdvertisingService* ads = AdvertisingService::instance) {
    ads->ShowRewardVideo(location, buttonName, std::move(rewarded), std::move(closed));
    return;
  }
  if (!grantRewardWithoutService) return;
  Log::Info("No advertising service: reward granted at once (" + location + ")");
  // Empty callbacks are skipped because calling an empty std::function throws.
  if (rewarded) rewarded();
  if (closed) closed();
}

}  // namespace ts
