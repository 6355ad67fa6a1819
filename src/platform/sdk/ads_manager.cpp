/*
 * Keeps an interstitial and a rewarded video in stock and decides when each ad may appear. Start
 * registers handlers with the network, whose events then drive the rest: a load resets the retry
 * count, a failed load schedules another try, and a closed or failed video runs the caller's
 * callback and loads the next one. At most one caller is waiting at a time: interCallback and
 * showingRewarded_ mark a video in progress and block the other shows. The pacing times, removeAds
 * and the arming flag for app-open ads are shared by the show methods.
 */
#include "platform/sdk/ads_manager.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/analytics.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/singleton.h"

namespace ts {

namespace {
// The adsType value of the analytics events. It is a separate vocabulary from AdUnitFormat: a
// rewarded video is "Video" here but "REWARDED" in ad_impression.
const char* AdsType(AdFormat f) {
  switch (f) {
    case AdFormat::Interstitial: return "Interstitial";
    case AdFormat::Rewarded: return "Video";
    case AdFormat::Banner: return "Banner";
    case AdFormat::AppOpen: return "AppOpen";
  }
  return "";
}
const char* AdUnitFormat(AdFormat f) { return AdFormatName(f); }
}  // namespace

// The count is clamped to 1..6 before the power is taken: 0 gives 2 seconds, 3 gives 8, and 9
// still gives 64.
float AdsManager::RetryDelay(int failures) { return std::pow(2.0f, static_cast<float>(std::min(6, std::max(failures, 1)))); }

void AdsManager::Awake() {
  if (!ClaimPersistentInstance(instance, *this)) return;
  AdvertisingService::instance = this;
  // A network set beforehand is kept. Otherwise the desktop one is reused or added here, before
  // Start, because InitAds does nothing without a network.
  if (!network) {
    auto* desktop = gameObject().GetComponent<DesktopAdNetwork>();
    if (!desktop) desktop = gameObject().AddComponent<DesktopAdNetwork>();
    network = desktop;
  }
}

void AdsManager::Start() { InitAds(); }

void AdsManager::OnDestroy() {
  ReleaseInstance(instance, *this);
  // The service slot is cleared only while it still points at this object, so destroying a
  // duplicate leaves the live manager reachable.
  if (AdvertisingService::instance == static_cast<AdvertisingService*>(this)) AdvertisingService::instance = nullptr;
}

void AdsManager::InitAds() {
  // Once per run: a second start-up would register every handler twice (each reload
  // and each interstitial counted double).
  if (inited_ || !network) return;
  inited_ = true;
  removeAds = PlayerPrefs::GetInt("removeAds", 0);
  // Each handler tests this reference first, so an event that arrives after the manager is gone
  // does nothing.
  Ref<AdsManager> self(this);
  AdNetworkEvents e;
  e.initialized = [self] {
    if (!self) return;
    self->isInitialize = 1;
    // The loads begin once the network is up (the analytics start-up asks for them
    // in the original design; here the manager asks itself, once per format).
    self->RequestRewardVideo();
    self->RequestInterstitial();
  };
  e.loaded = [self](AdFormat f) { if (self) self->OnLoaded(f); };
  e.loadFailed = [self](AdFormat f) { if (self) self->OnLoadFailed(f); };
  e.displayFailed = [self](AdFormat f) { if (self) self->OnDisplayFailed(f); };
  e.hidden = [self](AdFormat f) { if (self) self->OnHidden(f); };
  e.rewardReceived = [self](AdFormat f) { if (self) self->OnReward(f); };
  e.revenuePaid = [self](AdFormat f, double r, const std::string& n) { if (self) self->OnRevenue(f, r, n); };
  // Handlers go in before Initialize, so a network that reports at once is still heard.
  network->SetEvents(std::move(e));
  network->Initialize();
  const DateTime now = DateTime::UtcNow();
  // Backdated by a day (86400 seconds), far beyond the 30 and 20 second delays, so pacing does not
  // hold back the first interstitial.
  lastTimeCloseInter = now.AddSeconds(-86400);
  lastTimeCloseReward = now.AddSeconds(-86400);
  Log::Info("Ads Inited!");
  // The engine reports the app in front right after start-up: that only arms the
  // app-open ad.
  OnApplicationFocus(true);
}

void AdsManager::Update() {
  const bool focused = gameObject().engine().display().focused;
  // Only a change of focus counts. focused_ starts true, so the first report from here needs the
  // window to lose focus and regain it.
  if (focused != focused_) {
    focused_ = focused;
    if (focused) OnApplicationFocus(true);
  }
}

// The place comes from menu and buttonName, so a show method must set both before it reports;
// later events of that ad reuse them.
void AdsManager::Report(const std::string& event, bool withPlace) {
  if (withPlace) LogAnalyticsEvent(event, {{"location", menu}, {"button_name", buttonName}});
  else LogAnalyticsEvent(event);
}

void AdsManager::RequestAds() {
  RequestRewardVideo();
  RequestInterstitial();
}

void AdsManager::RequestInterstitial() {
  // Logged ahead of the guard: a repeated request leaves an event but starts no second load.
  LogAnalyticsEvent("LoadAds", {{"adsType", "Interstitial"}});
  if (requested_[0]) return;  // already loading or loaded, reloads follow by themselves
  // Never reset. Later loads come from OnHidden, OnDisplayFailed and RetryLoad, which call Load
  // directly and so pass this guard by.
  requested_[0] = true;
  Load(AdFormat::Interstitial);
}

void AdsManager::RequestRewardVideo() {
  LogAnalyticsEvent("LoadAds", {{"adsType", "Video"}});
  if (requested_[1]) return;
  requested_[1] = true;
  Load(AdFormat::Rewarded);
}

void AdsManager::Load(AdFormat f) {
  if (network) network->Load(f);
}

void AdsManager::OnLoaded(AdFormat f) {
  LogAnalyticsEvent("LoadedAds", {{"adsType", AdsType(f)}});
  if (f == AdFormat::Interstitial) interstitialRetryAttempt = 0;
  if (f == AdFormat::Rewarded) rewardedRetryAttempt = 0;
  // An app-open ad is shown on loading only if ShowAppOpenAds is waiting for it; the flag is
  // cleared first so one request gives one show.
  if (f == AdFormat::AppOpen && pendingAppOpen_) {
    pendingAppOpen_ = false;
    if (network) network->Show(AdFormat::AppOpen);
  }
  if (f == AdFormat::Banner) {
    LogAnalyticsEvent("ad_banner_show", {{"location", menu}});
    // RequestBanner clears showBanner, so the first load after a request shows the banner and
    // further loads only log.
    if (!showBanner) {
      showBanner = true;
      ShowBanner();
    }
  }
}

void AdsManager::OnLoadFailed(AdFormat f) {
  LogAnalyticsEvent("LoadFailAds", {{"adsType", AdsType(f)}});
  int* attempt = f == AdFormat::Interstitial ? &interstitialRetryAttempt
                 : f == AdFormat::Rewarded   ? &rewardedRetryAttempt
                                             : nullptr;
  if (f == AdFormat::AppOpen) pendingAppOpen_ = false;
  if (!attempt) return;  // a banner or an app-open ad is not retried
  // Counted before the delay is computed: the first failure waits 2 seconds, the second 4. Only a
  // successful load sets the count back to 0.
  ++*attempt;
  const std::string name = f == AdFormat::Interstitial ? "RetryInterstitial" : "RetryRewarded";
  // Stopping the old sequence keeps at most one retry waiting per format.
  StopSequence(name);
  StartSequence(name, RetryLoad(f, RetryDelay(*attempt)));
}

Sequence AdsManager::RetryLoad(AdFormat f, float delay) {
  co_await WaitRealtime(delay);
  Load(f);
}

void AdsManager::ShowInterstitialAds(const std::string& location, const std::string& button, std::function<void()> closed) {
  // Whatever holds the interstitial back, the caller goes on: its callback runs now.
  if (removeAds == 1 || (battleRunning && battleRunning())) {
    if (closed) closed();
    return;
  }
  const DateTime now = DateTime::UtcNow();
  // Both gaps must be exceeded. With an interstitial closed 40 seconds ago and a reward paid 15
  // seconds ago, 40 > 30 passes but 15 > 20 fails, so nothing shows and closed runs at once.
  if (now.SecondsSince(lastTimeCloseInter) > interstitial_delay && now.SecondsSince(lastTimeCloseReward) > interstitial_rv_delay &&
      network && !interCallback && !showingRewarded_) {
    menu = location;
    buttonName = button;
    Report("ad_interstitial_show");
    LogAnalyticsEvent("ShowAds", {{"adsType", "Interstitial"}});
    // A non-empty interCallback doubles as the "interstitial showing" mark, hence the empty
    // function when the caller gave none. It is set before Show, so an event raised inside Show
    // finds it.
    interCallback = closed ? std::move(closed) : [] {};
    network->Show(AdFormat::Interstitial);
    return;
  }
  if (closed) closed();
}

void AdsManager::OnDisplayFailed(AdFormat f) {
  if (f == AdFormat::Interstitial) {
    Report("ad_interstitial_fail");
    // Moved out and cleared before the call, so the callback may itself ask for another ad without
    // being blocked by the finished one. The pacing time is left alone, as nothing was seen.
    auto cb = std::move(interCallback);
    interCallback = nullptr;
    if (cb) cb();
    Load(AdFormat::Interstitial);
  } else if (f == AdFormat::Rewarded) {
    Report("ad_rv_fail");
    earnReward = false;
    // The reward is dropped, but the close callback still runs so the caller can go on.
    rewardAdsRewardedCallback = nullptr;
    auto cb = std::move(rewardAdsCloseCallback);
    rewardAdsCloseCallback = nullptr;
    showingRewarded_ = false;
    if (cb) cb();
    Load(AdFormat::Rewarded);
  }
}

void AdsManager::OnHidden(AdFormat f) {
  if (f == AdFormat::Interstitial) {
    LogAnalyticsEvent("AdsClose", {{"adsType", "Interstitial"}});
    // Stamped before the callback runs, so an interstitial requested from inside it is already
    // held back by the pacing.
    lastTimeCloseInter = DateTime::UtcNow();
    auto cb = std::move(interCallback);
    interCallback = nullptr;
    if (cb) cb();
    Load(AdFormat::Interstitial);
    Report("ad_interstitial_success");
    const int watched = PlayerPrefs::GetInt("interadsWatched", 0) + 1;
    PlayerPrefs::SetInt("interadsWatched", watched);
    SetAnalyticsUserProperty("inter_watched", std::to_string(watched));
  } else if (f == AdFormat::Rewarded) {
    LogAnalyticsEvent("CloseAds", {{"adsType", "Video"}});
    showingRewarded_ = false;
    rewardAdsRewardedCallback = nullptr;  // a reward not earned by now is not paid
    auto cb = std::move(rewardAdsCloseCallback);
    rewardAdsCloseCallback = nullptr;
    if (cb) cb();
    Load(AdFormat::Rewarded);
    if (!earnReward) LogAnalyticsPlainEvent("ad_rv_skip");
  }
}

void AdsManager::OnReward(AdFormat f) {
  if (f != AdFormat::Rewarded) return;
  // Taken out and cleared, so a second reward event for the same video cannot pay twice.
  auto cb = std::move(rewardAdsRewardedCallback);
  rewardAdsRewardedCallback = nullptr;
  earnReward = true;
  if (cb) cb();
  Report("ad_rv_success");
  // The key is stored in the player's preferences; respelling it would restart the count from
  // zero.
  const int watched = PlayerPrefs::GetInt("rewardadsWatced", 0) + 1;
  PlayerPrefs::SetInt("rewardadsWatced", watched);
  SetAnalyticsUserProperty("rv_watched", std::to_string(watched));
  // The gap before the next interstitial runs from the payment, not from the closing of the video.
  lastTimeCloseReward = DateTime::UtcNow();
}

void AdsManager::OnRevenue(AdFormat f, double revenue, const std::string& source) {
  std::ostringstream value;
  // Stream formatting keeps up to six significant digits without padding: 0.002 is sent as
  // "0.002".
  value << revenue;
  const std::string& unit = f == AdFormat::Interstitial ? interID : f == AdFormat::Rewarded ? videoID : bannerID;
  LogAnalyticsEvent("ad_impression", {{"ad_platform", "AppLovin"},
                                      {"ad_source", source},
                                      {"ad_unit_name", unit},
                                      {"ad_format", AdUnitFormat(f)},
                                      {"value", value.str()},
                                      {"currency", "USD"}});
}

void AdsManager::ShowRewardVideo(const std::string& location, const std::string& button, std::function<void()> rewarded,
                                 std::function<void()> closed, std::function<void()> loadFailed) {
  // removeAds is not consulted: rewarded videos stay available after ads are turned off. The
  // availability check also covers a null network.
  if (isRewardVideoAvaiable() && !showingRewarded_ && !interCallback) {
    LogAnalyticsEvent("ShowAds", {{"adsType", "Video"}});
    rewardAdsRewardedCallback = std::move(rewarded);
    rewardAdsCloseCallback = std::move(closed);
    menu = location;
    buttonName = button;
    Report("ad_rv_click");
    earnReward = false;
    showingRewarded_ = true;
    network->Show(AdFormat::Rewarded);
    // Disarms the app-open ad: the next return to the foreground only arms it again, and the one
    // after may show it.
    isReadyToShowOpenAppAds = false;
    return;
  }
  LogAnalyticsPlainEvent("ad_rv_not_available");
  Log::Info("No ad available!");
  // The caller hears that nothing will play (it may tell the player).
  if (loadFailed) loadFailed();
}

void AdsManager::SetTurnOffAds() {
  removeAds = 1;
  // Stored as well as set, because InitAds reads the value back at the next start.
  PlayerPrefs::SetInt("removeAds", 1);
  HideBanner();
}

void AdsManager::RequestBanner() {
  LogAnalyticsEvent("LoadAds", {{"adsType", "banner"}});
  showBanner = false;
  Load(AdFormat::Banner);
}

void AdsManager::ShowBanner(const std::string&) {
  if (removeAds == 1 || !network) return;
  LogAnalyticsEvent("ShowAds", {{"adsType", "Banner"}});
  network->Show(AdFormat::Banner);
}

void AdsManager::HideBanner(const std::string&) {
  LogAnalyticsEvent("HideAds", {{"adsType", "Banner"}});
  if (network) network->HideBanner();
}

bool AdsManager::isRewardVideoAvaiable() const { return isInitialize == 1 && network && network->IsReady(AdFormat::Rewarded); }

bool AdsManager::isInterstalAdsReady() const {
  return isInitialize == 1 && removeAds != 1 && network && network->IsReady(AdFormat::Interstitial);
}

void AdsManager::OnApplicationFocus(bool focused) {
  if (!focused) return;
  if (isReadyToShowOpenAppAds) ShowAppOpenAds();
  else isReadyToShowOpenAppAds = true;
}

void AdsManager::ShowAppOpenAds() {
  if (removeAds == 1) return;
  // The first call that gets this far on an installation only records the fact; app-open ads can
  // appear from the second on.
  if (PlayerPrefs::GetInt("needShowOAA", 0) == 0) {
    PlayerPrefs::SetInt("needShowOAA", 1);
    return;
  }
  if (battleRunning && battleRunning()) return;  // never over a battle
  if (!network || showingRewarded_ || interCallback) return;
  // The desktop network loads the app-open video on demand and shows it once loaded.
  if (network->IsReady(AdFormat::AppOpen)) network->Show(AdFormat::AppOpen);
  else {
    // Set before Load so that OnLoaded sees it even if the load finishes inside the call.
    pendingAppOpen_ = true;
    Load(AdFormat::AppOpen);
  }
}

AdsManager* CreateAdsManager(Engine& engine) {
  // The slot is filled by Awake, and reading it back returns whichever manager holds the claim.
  if (AdsManager::instance) return AdsManager::instance;
  GameObject* go = engine.CreateObject("AdsManager");
  go->AddComponent<AdsManager>();
  return AdsManager::instance;
}

}  // namespace ts
