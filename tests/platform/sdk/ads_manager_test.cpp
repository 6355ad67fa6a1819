// The advertising manager over the desktop ad network: every outcome, the pacing on the
// wall clock, the load retry timetable in unscaled time, ads turned off, battles left
// alone, and the app-open rules.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/sdk/ads_manager.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/recording_analytics.h"

namespace ts {
namespace {

// Runs the advertising manager against the desktop ad network on one GameObject, with analytics
// going to an in-memory recorder. A test sets up the network's outcomes first, then calls Begin,
// which activates the object and gives the first loads a second to finish. Show calls report back
// through callbacks, recorded events and PlayerPrefs counters, and the tests compare all three.
// Two clocks matter: Seconds runs engine frames for loads and countdowns, while wallClock->Advance
// moves the time used for spacing interstitials.
class AdsTest : public testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    Make();
  }
  /// A fresh engine with a fresh manager (for tables of cases).
  void Fresh() {
    // The recorder goes before the engine it served, in the same order as in TearDown. Make then
    // builds a new one, so each case counts its events from zero.
    analytics.reset();
    NewEngine();
    Make();
  }
  void Make() {
    analytics = std::make_unique<testing::RecordingAnalytics>();
    GameObject* go = engine->CreateObject("AdsManager");
    // Inactive until Begin, so no callback of the manager runs before its network is assigned and
    // the test has set outcomes and load times.
    go->SetActive(false);
    ads = go->AddComponent<AdsManager>();
    net = go->AddComponent<DesktopAdNetwork>();
    ads->network = net;
  }
  void TearDown() override {
    analytics.reset();
    EngineFixture::TearDown();
  }
  /// Starts the manager and lets the first loads finish.
  void Begin() {
    // Outcomes that should affect the first loads must be set before this.
    ads->gameObject().SetActive(true);
    Seconds(1);
  }
  int Count(const std::string& name) const { return static_cast<int>(analytics->All(name).size()); }
  // Event names in the order they were recorded, for tests that check sequence and not just
  // counts.
  std::vector<std::string> Names() const {
    std::vector<std::string> v;
    for (const auto& e : analytics->events) v.push_back(e.first);
    return v;
  }
  std::unique_ptr<testing::RecordingAnalytics> analytics;
  AdsManager* ads = nullptr;
  DesktopAdNetwork* net = nullptr;
};

TEST_F(AdsTest, ARewardedVideoPlaysItsCountdownPaysThenClosesAndIsReplaced) {
  Begin();
  EXPECT_TRUE(log.Contains("Ads Inited!"));
  ASSERT_TRUE(ads->isRewardVideoAvaiable());
  EXPECT_EQ(AdvertisingService::instance, static_cast<AdvertisingService*>(ads));
  int rewarded = 0, closed = 0, failed = 0;
  // The callbacks are, in order: reward, close, failure.
  ads->ShowRewardVideo("DoubleCards", "OnClick", [&] { ++rewarded; }, [&] { ++closed; }, [&] { ++failed; });
  ASSERT_TRUE(net->showingVideo());
  GameObject* title = engine->Find("Title");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->GetComponent<Text>()->text, "demonstration video");
  Seconds(3);
  EXPECT_EQ(rewarded, 0) << "not before the countdown ends";
  // More than 2 s left after 3 s means the countdown is longer than 5 s.
  EXPECT_GT(net->secondsLeft(), 2.0f);
  // Now about 6.1 s after the show: the countdown has ended and paid, but the video stays up for
  // its linger time, so the close has not come yet.
  Seconds(3.1f);
  EXPECT_EQ(rewarded, 1);
  EXPECT_EQ(closed, 0);
  Seconds(net->lingerSeconds + 0.1f);
  EXPECT_FALSE(net->showingVideo());
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(Count("ad_rv_click"), 1);
  EXPECT_EQ(Count("ad_rv_success"), 1);
  EXPECT_EQ(Count("ad_rv_skip"), 0);
  EXPECT_EQ(analytics->All("ad_rv_click")[0], (AnalyticsParameters{{"location", "DoubleCards"}, {"button_name", "OnClick"}}));
  EXPECT_EQ(PlayerPrefs::GetInt("rewardadsWatced", 0), 1);
  EXPECT_EQ(Count("ad_impression"), 1);
  // Showing used up the loaded video; a second is enough for its replacement to arrive.
  Seconds(1);
  EXPECT_TRUE(ads->isRewardVideoAvaiable()) << "the next video is loaded";
}

TEST_F(AdsTest, AVideoClosedEarlyReportsCloseThenSkipAndNeverPays) {
  struct Case {
    const char* name;
    bool pressClose;
  } cases[] = {{"the viewer presses close", true}, {"the network's viewer skips", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    // The outcome table is indexed by the numeric value of the format. It is set before Begin, so
    // the very first video already carries it.
    if (!c.pressClose) net->outcome[static_cast<int>(AdFormat::Rewarded)] = AdOutcome::Skipped;
    Begin();
    int rewarded = 0, closed = 0;
    ads->ShowRewardVideo("GameOverUI", "TryOpenChests", [&] { ++rewarded; }, [&] { ++closed; });
    Seconds(2);
    // The close button is pressed 2 s in, well before the countdown ends. In the other case the
    // network ends the video by itself within 4 s.
    if (c.pressClose) engine->Find("ButtonCloseAd")->GetComponent<Button>()->onClick.Invoke();
    else Seconds(2);
    EXPECT_FALSE(net->showingVideo());
    // Runs past the moment a full countdown would have ended, so a late payment or a second close
    // would show up in the counts.
    Seconds(8);
    EXPECT_EQ(rewarded, 0);
    EXPECT_EQ(closed, 1);
    std::vector<std::string> names = Names();
    auto close = std::find(names.begin(), names.end(), "CloseAds");
    ASSERT_NE(close, names.end());
    // The search starts at the close event, so a skip recorded before it would not satisfy the
    // check.
    EXPECT_NE(std::find(close, names.end(), "ad_rv_skip"), names.end()) << "the skip follows the close";
    EXPECT_EQ(PlayerPrefs::GetInt("rewardadsWatced", 0), 0);
  }
}

TEST_F(AdsTest, NoVideoCallsTheLoadFailCallbackAndAFailedShowReloads) {
  // No fill means nothing is ready to show, so the request fails at once, without a frame having
  // to run.
  net->outcome[static_cast<int>(AdFormat::Rewarded)] = AdOutcome::NoFill;
  Begin();
  int rewarded = 0, failed = 0;
  ads->ShowRewardVideo("RewardBooster", "ButtonRewardBooster", [&] { ++rewarded; }, {}, [&] { ++failed; });
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(rewarded, 0);
  EXPECT_EQ(Count("ad_rv_not_available"), 1);

  Fresh();
  // Here the load succeeds and only the display fails, which is why the video counts as available
  // below.
  net->outcome[static_cast<int>(AdFormat::Rewarded)] = AdOutcome::DisplayFail;
  Begin();
  ASSERT_TRUE(ads->isRewardVideoAvaiable());
  const int loads = net->loadsStarted(AdFormat::Rewarded);
  int closed = 0;
  ads->ShowRewardVideo("RewardBooster", "ButtonRewardBooster", [&] { ++rewarded; }, [&] { ++closed; });
  EXPECT_EQ(Count("ad_rv_fail"), 1);
  // The replacement load starts inside the failed show itself; no frame runs between the two
  // counts.
  EXPECT_EQ(net->loadsStarted(AdFormat::Rewarded), loads + 1);
  EXPECT_EQ(rewarded, 0);
  EXPECT_EQ(closed, 1) << "the caller hears that it is over";
}

TEST_F(AdsTest, FailedLoadsRetryAfterTwoFourEightSixteenThirtyTwoThenEverySixtyFourSecondsEvenInAPause) {
  // Eight failures, so the ninth load is the first to succeed.
  net->failLoads[static_cast<int>(AdFormat::Interstitial)] = 8;
  // With instant loads, the time between two load starts is the retry delay alone.
  net->loadSeconds = 0;
  Begin();
  engine->SetTimeScale(0);  // a paused game: the retries go on
  // The unscaled moment of every load, frame by frame.
  std::vector<double> at;
  int seen = net->loadsStarted(AdFormat::Interstitial);
  ASSERT_EQ(seen, 1);
  // A placeholder for the first load, which started inside Begin. The gaps are therefore measured
  // from the second load onwards.
  at.push_back(0);
  // The waits add up to 2+4+8+16+32+3*64 = 254 s, so 260 s of frames at 60 a second is enough to
  // reach the ninth load.
  for (int frame = 0; frame < 60 * 260 && seen < 9; ++frame) {
    Frames(1);
    if (net->loadsStarted(AdFormat::Interstitial) != seen) {
      seen = net->loadsStarted(AdFormat::Interstitial);
      at.push_back(engine->unscaledTime());
    }
  }
  const double expected[] = {2, 4, 8, 16, 32, 64, 64, 64};
  ASSERT_EQ(at.size(), 9u);
  // At i = 1 the gap between the second and third loads is compared with 4 s; at i = 7 the last
  // gap is compared with 64 s. The tolerance is two and a half frames, since a load can only start
  // on a frame.
  for (size_t i = 1; i + 1 < at.size(); ++i) EXPECT_NEAR(at[i + 1] - at[i], expected[i], 2.5 / 60) << "retry " << i + 1;
  Seconds(0.1f);
  EXPECT_EQ(Count("LoadFailAds"), 8);
  EXPECT_TRUE(ads->isInterstalAdsReady()) << "the ninth load succeeds";
  EXPECT_EQ(ads->interstitialRetryAttempt, 0) << "and the count starts again";
  EXPECT_EQ(AdsManager::RetryDelay(1), 2);
  // The delay doubles per attempt up to 64. Two to the power 40 would not fit a 32-bit int, so the
  // cap has to hold for large counts too.
  EXPECT_EQ(AdsManager::RetryDelay(40), 64);
}

TEST_F(AdsTest, InterstitialsAreSpacedOnTheWallClock) {
  Begin();
  int closed = 0;
  auto show = [&] { ads->ShowInterstitialAds("WinUI", "NextLevel", [&] { ++closed; }); };
  // The first interstitial needs no waiting time before it.
  show();
  ASSERT_TRUE(net->showingVideo());
  EXPECT_EQ(closed, 0);
  Seconds(net->interstitialSeconds + net->lingerSeconds + 0.1f);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(PlayerPrefs::GetInt("interadsWatched", 0), 1);
  Seconds(1);  // the next one loads

  // Engine frames do not move this clock, so the second spent loading does not count. Exactly 30 s
  // is still too soon and 31 s is enough.
  wallClock->Advance(30);
  show();
  EXPECT_FALSE(net->showingVideo()) << "30 s after the last: held back";
  EXPECT_EQ(closed, 2) << "its callback at once";
  wallClock->Advance(1);
  show();
  EXPECT_TRUE(net->showingVideo());
  // Closes at once, without waiting for the countdown, and calls back before returning.
  net->CloseVideo();
  EXPECT_EQ(closed, 3);
  Seconds(1);

  // A rewarded video that paid holds interstitials back for 20 s.
  wallClock->Advance(100);
  ads->ShowRewardVideo("DoubleCards", "OnClick", [] {});
  Seconds(net->rewardedSeconds + net->lingerSeconds + 0.2f);
  // The 100 s above already cover the spacing between interstitials, so only the rewarded video's
  // own pause can hold this one back: 20 s is too soon, 21 s is enough.
  wallClock->Advance(20);
  show();
  EXPECT_FALSE(net->showingVideo());
  EXPECT_EQ(closed, 4);
  wallClock->Advance(1);
  show();
  EXPECT_TRUE(net->showingVideo());
  // Of five requests two were held back and log no show. The third video is still open, so only
  // two count as a success.
  EXPECT_EQ(Count("ad_interstitial_show"), 3);
  EXPECT_EQ(Count("ad_interstitial_success"), 2);
}

TEST_F(AdsTest, AdsTurnedOffOrABattleRunningHoldInterstitialsBackButStillCallBack) {
  Begin();
  bool battle = true;
  // Asked at the time of each request, so changing the local flag takes effect straight away.
  ads->battleRunning = [&] { return battle; };
  int closed = 0;
  // No interstitial has been shown yet, so the battle alone explains the refusal, not the spacing.
  ads->ShowInterstitialAds("WinUI", "Menu", [&] { ++closed; });
  EXPECT_FALSE(net->showingVideo()) << "never over a battle";
  EXPECT_EQ(closed, 1);
  battle = false;

  ads->SetTurnOffAds();
  EXPECT_EQ(PlayerPrefs::GetInt("removeAds", 0), 1);
  ads->ShowInterstitialAds("WinUI", "Menu", [&] { ++closed; });
  EXPECT_FALSE(net->showingVideo());
  EXPECT_EQ(closed, 2) << "the caller goes on with ads off";
  EXPECT_FALSE(ads->isInterstalAdsReady());
  ads->ShowBanner();
  EXPECT_FALSE(net->bannerShown());
  // Marks the installation's first chance as used; otherwise that rule alone would keep the
  // app-open ad away and the check would prove nothing about ads being off.
  PlayerPrefs::SetInt("needShowOAA", 1);
  ads->OnApplicationFocus(true);
  EXPECT_FALSE(net->showingVideo()) << "no app-open ad with ads off";

  int rewarded = 0;
  ads->ShowRewardVideo("DoubleCards", "OnClick", [&] { ++rewarded; });
  EXPECT_TRUE(net->showingVideo()) << "rewarded videos stay the player's choice";
  Seconds(net->rewardedSeconds + 0.1f);
  EXPECT_EQ(rewarded, 1);
}

TEST_F(AdsTest, RequestsDoNotDoubleTheLoadsAndOneCloseCountsOnce) {
  Begin();
  const int rv = net->loadsStarted(AdFormat::Rewarded), inter = net->loadsStarted(AdFormat::Interstitial);
  EXPECT_EQ(rv, 1);
  EXPECT_EQ(inter, 1);
  // Both formats are already loaded, so further requests must start nothing.
  ads->RequestAds();
  ads->RequestAds();
  Seconds(1);
  EXPECT_EQ(net->loadsStarted(AdFormat::Rewarded), rv);
  EXPECT_EQ(net->loadsStarted(AdFormat::Interstitial), inter);
  ads->ShowInterstitialAds("WinUI", "Menu");
  net->CloseVideo();
  EXPECT_EQ(Count("AdsClose"), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("interadsWatched", 0), 1);
  // One close starts exactly one replacement load, before any frame runs.
  EXPECT_EQ(net->loadsStarted(AdFormat::Interstitial), inter + 1);
}

TEST_F(AdsTest, AppOpenAdsSkipTheStartAndTheFirstChanceThenShowUnlessAVideoJustPlayed) {
  Begin();
  EXPECT_TRUE(ads->isReadyToShowOpenAppAds) << "the start-up report only arms it";
  // Loses and regains focus with a frame after each change, so that the engine sees both.
  auto regain = [&] {
    engine->display().focused = false;
    Frames(1);
    engine->display().focused = true;
    Frames(1);
  };
  regain();
  EXPECT_FALSE(net->showingVideo());
  EXPECT_EQ(PlayerPrefs::GetInt("needShowOAA", 0), 1) << "the installation's first chance is skipped";
  regain();
  Seconds(1);
  EXPECT_TRUE(net->showingVideo()) << "later returns show it";
  net->CloseVideo();

  ads->ShowRewardVideo("DoubleCards", "OnClick", [] {});
  // Closing the rewarded video disarms the app-open ad, so the next return to the game passes
  // without one.
  net->CloseVideo();
  EXPECT_FALSE(ads->isReadyToShowOpenAppAds);
  regain();
  Seconds(1);
  EXPECT_FALSE(net->showingVideo()) << "coming back from a video brings no app-open ad";
}

}  // namespace
}  // namespace ts
