// The free chests on the wall clock (the first wait, ready at zero, the next period from
// the tap, a clock set back) and the daily gift counter.
#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/sdk/notifications.h"
#include "platform/wall_clock.h"
#include "screens/menu/free_chests.h"
#include "tests/support/engine_fixture.h"

namespace ts::testing {
namespace {

// Plays the free chests and the daily gift counter against the fixture's settable wallClock, so
// hours pass without waiting. Each test moves the clock, taps or reads a timer, then checks the
// remaining seconds, the stored prefs and the opened list that the chest callback fills. NewEngine
// plays the part of a restart: prefs outlive it, while chests and managers have to be made again
// before they are used.
class FreeChests : public EngineFixture {
 protected:
  // The name, period and callback are set before the frame runs, because that frame already stores
  // the due moment under the name plus "TimeToGift". The callback captures the fixture, so a chest
  // must not be tapped after the test ends.
  FreeChestWithTimer* MakeChest(const std::string& name, int hours) {
    GameObject* go = engine->CreateObject(name);
    auto* c = go->AddComponent<FreeChestWithTimer>();
    c->nameChest = name;
    c->countHoursTimer = hours;
    c->showChestLoot = [this](TypeChest t) { opened.push_back(t); };
    Frames(1);
    return c;
  }
  std::vector<TypeChest> opened;
};

TEST_F(FreeChests, TheTimeBaseIsSecondsSince2010Utc) {
  wallClock->Set(DateTime::FromCivil(2010, 1, 1, 0, 0, 0));
  EXPECT_EQ(FreeChestWithTimer::GetCurrentTime(), 0);
  wallClock->Set(DateTime::FromCivil(2024, 3, 10, 12, 0, 0, 3600));  // local time, one hour east
  // From the start of 2010 to 10 March 2024 is 5182 days: 5182 * 86400 + 12 * 3600 = 447768000.
  // The zone offset of 3600 is then taken off, since noon one hour east is 11:00 UTC.
  EXPECT_EQ(FreeChestWithTimer::GetCurrentTime(), 447768000 - 3600);
}

TEST_F(FreeChests, TimerTexts) {
  // Zero and negative remainders share the ready text. Hours neither wrap into days nor stop at
  // two digits: 360061 seconds reads 100:01:01.
  struct Case {
    int32_t r;
    const char* text;
  } cases[] = {{0, "click to\nopen chest"}, {-50, "click to\nopen chest"}, {1, "00:00:01"}, {59, "00:00:59"},
               {3600, "01:00:00"},          {4 * 3600 - 1, "03:59:59"}, {12 * 3600, "12:00:00"}, {100 * 3600 + 61, "100:01:01"}};
  for (const Case& c : cases) EXPECT_EQ(FreeChestWithTimer::TimerText(c.r), c.text) << c.r;
}

TEST_F(FreeChests, AFirstStartWaitsAFullPeriodAndWritesTheKeysAtOnce) {
  FreeChestWithTimer* small = MakeChest("SmallChest", 4);
  FreeChestWithTimer* big = MakeChest("BigChest", 12);
  const int32_t now = FreeChestWithTimer::GetCurrentTime();
  EXPECT_EQ(engine->prefs().GetInt("SmallChestTimeToGift"), now + 4 * 3600);
  EXPECT_EQ(engine->prefs().GetInt("BigChestTimeToGift"), now + 12 * 3600);
  // No label is wired to this chest, so the countdown and the refused taps must work with a null
  // textTimer.
  EXPECT_EQ(small->textTimer.get(), nullptr);
  EXPECT_FALSE(small->Click());
  EXPECT_FALSE(big->Click());
  EXPECT_TRUE(opened.empty());
}

TEST_F(FreeChests, AChestReadyAtZeroOpensOnceAndTheNextPeriodCountsFromTheTap) {
  FreeChestWithTimer* small = MakeChest("SmallChest", 4);
  wallClock->Advance(4 * 3600);  // exactly due: the text says ready, and so it is
  EXPECT_EQ(small->GetLeftSecondsForGift(), 0);
  EXPECT_TRUE(small->Click());
  EXPECT_FALSE(small->Click());
  ASSERT_EQ(opened, std::vector<TypeChest>{TypeChest::Hours4});
  // Ready for hours, then tapped: the next one is a full period after the tap.
  wallClock->Advance(10 * 3600);
  // The last tap set the due moment 4 hours on, which is 6 hours past by now. Counting the next
  // period from that old moment would leave the chest ready again at once; counting from the tap
  // leaves 14400 seconds.
  EXPECT_TRUE(small->Click());
  EXPECT_EQ(small->GetLeftSecondsForGift(), 4 * 3600);
  EXPECT_EQ(engine->prefs().GetInt("SmallChestTimeToGift"), FreeChestWithTimer::GetCurrentTime() + 4 * 3600);
}

TEST_F(FreeChests, TheBigChestOpensItsOwnTypeAndANewEngineKeepsTheCountdown) {
  MakeChest("BigChest", 12);
  wallClock->Advance(12 * 3600 + 5);
  NewEngine();
  FreeChestWithTimer* big = MakeChest("BigChest", 12);
  // The chest fell due 5 seconds before the restart. A stored moment in the past is kept as it is,
  // not replaced by a fresh 12 hours.
  EXPECT_EQ(big->GetLeftSecondsForGift(), -5);
  EXPECT_TRUE(big->Click());
  EXPECT_EQ(opened, std::vector<TypeChest>{TypeChest::Hours12});
}

TEST_F(FreeChests, EachChestAsksForItsReadyNotificationAndAReadyChestAsksNothing) {
  PNManager* pn = CreateNotificationManager(*engine);
  // With its own messages emptied before the first frame, the manager's schedule holds just what
  // the chests ask for, and the exact counts below depend on that.
  pn->messages.clear();
  Frames(1);
  MakeChest("SmallChest", 4);
  MakeChest("BigChest", 12);
  const int64_t now = wallClock->UnixMs();
  ASSERT_EQ(pn->scheduled().size(), 2u);
  EXPECT_EQ(pn->scheduled()[0].title, "Daily chest is opened");
  EXPECT_EQ(pn->scheduled()[0].fireAtUnixMs - now, 4 * 3600'000LL);
  EXPECT_EQ(pn->scheduled()[1].title, "Big Chest is opened");
  EXPECT_EQ(pn->scheduled()[1].fireAtUnixMs - now, 12 * 3600'000LL);
  // A menu visit with the chest ready adds nothing; opening it plans the next one.
  wallClock->Advance(4 * 3600);
  // Drops the two earlier requests, so an empty schedule after the restart shows that a ready
  // chest asked for nothing.
  pn->CancelAll();
  NewEngine();
  pn = CreateNotificationManager(*engine);
  pn->messages.clear();
  Frames(1);
  FreeChestWithTimer* small = MakeChest("SmallChest", 4);
  EXPECT_TRUE(pn->scheduled().empty());
  EXPECT_TRUE(small->Click());
  ASSERT_EQ(pn->scheduled().size(), 1u);
  EXPECT_EQ(pn->scheduled()[0].fireAtUnixMs - wallClock->UnixMs(), 4 * 3600'000LL);
}

TEST_F(FreeChests, AClockSetBackHoldsAChestAtMostOnePeriod) {
  FreeChestWithTimer* small = MakeChest("SmallChest", 4);
  // The stored moment is now 30 days and 4 hours ahead, 2606400 seconds; the tick must cut that
  // down to one period, 14400.
  wallClock->Advance(-30 * 24 * 3600.0);  // a month back
  Seconds(1.1f);                           // the next tick
  EXPECT_EQ(small->GetLeftSecondsForGift(), 4 * 3600);
  // A stored moment far ahead (an earlier clock set forward) is brought back too.
  engine->prefs().SetInt("BigChestTimeToGift", FreeChestWithTimer::GetCurrentTime() + 400 * 24 * 3600);
  FreeChestWithTimer* big = MakeChest("BigChest", 12);
  EXPECT_EQ(big->GetLeftSecondsForGift(), 12 * 3600);
}

class Gifts : public EngineFixture {
 protected:
  GiftManager* Make() {
    GiftManager* g = CreateGiftManager(*engine);
    Frames(1);
    return g;
  }
};

TEST_F(Gifts, ADayResetsTheCountAndLessKeepsIt) {
  struct Case {
    double hoursLater;
    int expected;
  } cases[] = {{23, 2}, {23.99, 2}, {24, 5}, {30, 5}};
  for (const Case& c : cases) {
    NewEngine();
    // Prefs survive NewEngine, so without this the previous case's count and moment would leak
    // into the next.
    engine->prefs().DeleteAll();
    GiftManager* g = Make();
    EXPECT_EQ(g->countAds, 5);
    EXPECT_TRUE(engine->prefs().HasKey("lastimeWatch"));
    g->GetGift();
    g->GetGift();
    g->GetGift();
    EXPECT_EQ(engine->prefs().GetInt("countAds"), 2);
    // Three gifts leave 5 - 3 = 2. At 23.99 hours the 2 still stands, and at exactly 24 the count
    // is back to 5, so the limit itself belongs to the new day.
    wallClock->Advance(c.hoursLater * 3600);
    NewEngine();
    EXPECT_EQ(Make()->countAds, c.expected) << c.hoursLater;
  }
}

TEST_F(Gifts, TheCountStopsAtZeroASecondCopyGoesAndABadMomentCountsAsNone) {
  GiftManager* g = Make();
  for (int i = 0; i < 7; ++i) g->GetGift();
  EXPECT_EQ(g->countAds, 0);
  EXPECT_FALSE(g->CheckGift());
  EXPECT_EQ(engine->prefs().GetInt("countAds"), 0);
  // A second copy (a scene loaded again) removes itself.
  engine->CreateObject("Second")->AddComponent<GiftManager>();
  Frames(2);
  EXPECT_EQ(engine->FindObjectsOfType<GiftManager>().size(), 1u);
  EXPECT_EQ(GiftManager::instance.get(), g);
  // An unreadable moment: the day starts again.
  for (const char* bad : {"", "yesterday", "12x", "99999999999999999999999"}) {
    engine->prefs().SetString("lastimeWatch", bad);
    engine->prefs().SetInt("countAds", 0);
    NewEngine();
    EXPECT_EQ(Make()->countAds, 5) << bad;
  }
}

}  // namespace
}  // namespace ts::testing
