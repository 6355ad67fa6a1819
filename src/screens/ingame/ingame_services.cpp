#include "screens/ingame/ingame_services.h"

#include "loot/loot_services.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene_manager.h"

namespace ts {

InterstitialAds* InterstitialAds::instance = nullptr;

void LogAnalytics(const std::string& name, const EventParameters& parameters) { LogAnalyticsEvent(name, parameters); }

void ShowInterstitial(const std::string& location, const std::string& buttonName) {
  if (InterstitialAds* ads = InterstitialAds::instance) ads->ShowInterstitialAds(location, buttonName);
}

// Until the loading screen's own loader comes: the game's order of loads, with the
// battle session waiting for "Loading" to be the active scene.
void LoadGameScene(const std::string& scene) { LoadGameScenes(scene, ""); }

void LoadGameScenes(const std::string& first, const std::string& second) {
  SceneManager& scenes = Engine::Get().scenes();
  scenes.LoadScene("Loading");
  if (!first.empty()) scenes.LoadScene(first, LoadSceneMode::Additive);
  if (!second.empty()) scenes.LoadScene(second, LoadSceneMode::Additive);
}

}  // namespace ts
