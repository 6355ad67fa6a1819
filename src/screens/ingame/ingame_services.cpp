/*
 * Forwards the battle screens' requests to the advertising service and the loading screen; without
 * that service, ShowInterstitial runs `closed` itself, so a caller waiting to go on is not left
 * hanging.
 */
#include "screens/ingame/ingame_services.h"

#include "loot/loot_services.h"
#include "screens/common/loading_screen_manager.h"

namespace ts {



void ShowInterstitial(const std::string& location, const std::string& buttonName, std::function<void()> closed) {
  if (AdvertisingService* ads = AdvertisingService::instance) ads->ShowInterstitialAds(location, buttonName, std::move(closed));
  else if (closed) closed();
}

void LoadGameScene(const std::string& scene) { LoadingScreenManager::LoadScene(scene); }

void LoadGameScenes(const std::string& first, const std::string& second) {
  LoadingScreenManager::LoadScenes(first, second);
}

}  // namespace ts
