#pragma once
// The advertising manager: keeps one interstitial and one rewarded video loaded through
// the ad network, retries failed loads after 2, 4, 8, 16, 32 and then every 64 seconds
// (unscaled time: a pause does not stall them), spaces interstitials on the wall clock,
// honours "removeAds", hands outcomes back through the caller's callbacks and reports
// every step as analytics events. No interstitial is shown while a battle runs.
#include <functional>
#include <string>

#include "platform/component.h"
#include "platform/engine_value.h"
#include "platform/object.h"
#include "platform/sdk/ad_network.h"
#include "platform/sdk/ads_service.h"
#include "platform/sequence.h"
#include "platform/wall_clock.h"

namespace ts {

class AdsManager : public Behaviour<AdsManager>, public AdvertisingService {
 public:
  static inline EngineSlot<AdsManager> instance;
  /// 1 once the network reports that it is initialised.
  int isInitialize = 0;
  std::string bannerID = "5f3a9c1e7b2d4a60", videoID = "a1c4e7f20b3d5968", interID = "7d2e9b4c1a6f3085";
  bool showBanner = false;
  int interstitialRetryAttempt = 0, rewardedRetryAttempt = 0;
  std::function<void()> rewardAdsRewardedCallback, rewardAdsCloseCallback, interCallback;
  int removeAds = 0;
  DateTime lastTimeCloseInter, lastTimeCloseReward;
  std::string menu, buttonName;
  bool earnReward = false;
  bool isReadyToShowOpenAppAds = false;
  double interstitial_delay = 30;     // seconds after an interstitial closed
  double interstitial_rv_delay = 20;  // seconds after a rewarded video paid
  /// The network driven; the desktop one on the manager's object unless a test sets one.
  AdNetwork* network = nullptr;
  /// True while a battle is being fought (set by the battle's screens); interstitials wait.
  std::function<bool()> battleRunning;

  /// The load retry delay after `failures` failed loads in a row: 2^min(6, n) seconds.
  static float RetryDelay(int failures);

  void ShowRewardVideo(const std::string& location, const std::string& buttonName, std::function<void()> rewarded,
                       std::function<void()> closed = {}, std::function<void()> loadFailed = {}) override;
  void ShowInterstitialAds(const std::string& location, const std::string& buttonName,
                           std::function<void()> closed = {}) override;
  void SetTurnOffAds();
  void RequestAds();
  void RequestRewardVideo();
  void RequestInterstitial();
  void RequestBanner();
  void ShowBanner(const std::string& type = "");
  void HideBanner(const std::string& type = "");
  bool isRewardVideoAvaiable() const;
  bool isInterstalAdsReady() const;
  /// The app came back to the foreground (the first report, at start-up, only arms it).
  void OnApplicationFocus(bool focused);
  void ShowAppOpenAds();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  const char* typeName() const override { return "AdsManager"; }

 private:
  void InitAds();
  void OnLoaded(AdFormat f);
  void OnLoadFailed(AdFormat f);
  void OnDisplayFailed(AdFormat f);
  void OnHidden(AdFormat f);
  void OnReward(AdFormat f);
  void OnRevenue(AdFormat f, double revenue, const std::string& source);
  void Load(AdFormat f);
  Sequence RetryLoad(AdFormat f, float delay);
  void Report(const std::string& event, bool withPlace = true);
  bool requested_[2] = {false, false};
  bool inited_ = false;
  bool focused_ = true;
  bool showingRewarded_ = false;
  bool pendingAppOpen_ = false;
};

/// Creates the manager (surviving scene loads) with the desktop network, or returns the
/// existing one.
AdsManager* CreateAdsManager(Engine& engine);

}  // namespace ts
