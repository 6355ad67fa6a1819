// Analytics written to its two JSON-lines sinks and read back; local notifications
// scheduled, replaced, cancelled, kept across a restart and shown when due.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/sdk/analytics_manager.h"
#include "platform/sdk/notifications.h"
#include "tests/support/engine_fixture.h"

namespace ts {
namespace {

// Checks analytics and local notifications through what they leave on disk, in the log and in
// memory. ReadLines parses a sink one JSON value per line; a missing file gives an empty list, and
// a malformed line throws and fails the test. The analytics tests log events before and after the
// manager is ready and compare the two sinks. The notification tests move the wall clock and
// replace the engine over the same data directory to imitate a restart.
std::vector<nlohmann::json> ReadLines(const std::filesystem::path& p) {
  std::vector<nlohmann::json> out;
  std::ifstream in(p);
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}

// Both sinks are read from disk again on each call, so a result is a snapshot that later events do
// not change.
class AnalyticsTest : public testing::EngineFixture {
 protected:
  std::vector<nlohmann::json> First() const { return ReadLines(dataDir() / AnalyticsManager::kFirstSink); }
  std::vector<nlohmann::json> Second() const { return ReadLines(dataDir() / AnalyticsManager::kSecondSink); }
};

TEST_F(AnalyticsTest, BothSinksGetTheirFormAndNothingIsQueuedBeforeReady) {
  AnalyticsManager* a = CreateAnalyticsManager(*engine);
  ASSERT_TRUE(a);
  EXPECT_EQ(AnalyticsService::instance, static_cast<AnalyticsService*>(a));
  // Not ready yet: the dictionary event reaches the second sink only; the plain one is dropped.
  LogAnalyticsEvent("Open Shop", {{"From Scene", "Main Menu"}});
  LogAnalyticsPlainEvent("ad_rv_skip");
  // Start-up finishes within two frames; what was logged above came before that.
  Frames(2);
  ASSERT_TRUE(a->isInited);
  LogAnalyticsEvent("Win", {{"Level", "Level 3"}, {"GameTime", "90-120"}});
  LogAnalyticsPlainEvent("ad rv skip");

  auto first = First(), second = Second();
  std::vector<std::string> firstNames, secondNames;
  std::vector<nlohmann::json> firstEvents, secondEvents;
  // Lines without an event, such as user properties, are left out. Names and whole records are
  // pushed together so that their indexes match.
  for (auto& j : first)
    if (j.contains("event")) firstNames.push_back(j["event"]), firstEvents.push_back(j);
  for (auto& j : second)
    if (j.contains("event")) secondNames.push_back(j["event"]), secondEvents.push_back(j);
  EXPECT_EQ(firstNames, (std::vector<std::string>{"SessionStart", "Win", "adrvskip"}));
  // The early shop event is here but missing from the first sink, and the early plain event is in
  // neither: nothing was stored for later delivery.
  EXPECT_EQ(secondNames, (std::vector<std::string>{"OpenShop", "Win", "adrvskip"}));
  const nlohmann::json& win = firstEvents[1];
  EXPECT_EQ(win["params"]["Level"], "Level3") << "spaces go from the first sink's values";
  EXPECT_EQ(secondEvents[0]["text"], "From Scene=Main Menu;") << "the second keeps them";
  // Parameters keep the order in which they were given; sorted by key, GameTime would come first.
  EXPECT_EQ(secondEvents[1]["text"], "Level=Level 3;GameTime=90-120;");
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "TrackingEvent:adrvskip"));
  // The first run of an installation reports its version once.
  int versions = 0;
  // The empty default covers lines that have no property, and each match adds one.
  for (auto& j : first) versions += j.value("property", "") == "first_open_version";
  EXPECT_EQ(versions, 1);
  EXPECT_EQ(PlayerPrefs::GetInt("firstOpen", 0), 1);
}

TEST_F(AnalyticsTest, TheSwitchOffWritesNothingAndAFailedStartUpFeedsOnlyTheSecondSink) {
  PlayerPrefs::SetInt(AnalyticsManager::kEnabledKey, 0);
  CreateAnalyticsManager(*engine);
  Frames(2);
  LogAnalyticsEvent("Win", {{"Level", "Level1"}});
  SetAnalyticsUserProperty("rv_watched", "1");
  // Switched off, the manager does not even create the files.
  EXPECT_FALSE(std::filesystem::exists(dataDir() / AnalyticsManager::kFirstSink));
  EXPECT_FALSE(std::filesystem::exists(dataDir() / AnalyticsManager::kSecondSink));

  PlayerPrefs::SetInt(AnalyticsManager::kEnabledKey, 1);
  NewEngine();
  // Built by hand and inactive, so that the failure flag is set before the manager wakes.
  GameObject* go = engine->CreateObject("AnalyticsManager");
  go->SetActive(false);
  go->AddComponent<AnalyticsManager>()->dependencyCheckFails = true;
  go->SetActive(true);
  Frames(3);
  EXPECT_FALSE(AnalyticsManager::instance->isInited);
  LogAnalyticsEvent("Win", {{"Level", "Level1"}});
  LogAnalyticsPlainEvent("ad_rv_skip");
  EXPECT_FALSE(std::filesystem::exists(dataDir() / AnalyticsManager::kFirstSink));
  // Only the event with parameters arrives. The plain one needs a finished start-up, and no
  // session line is written either.
  ASSERT_EQ(Second().size(), 1u);
}

class NotificationsTest : public testing::EngineFixture {
 protected:
  PNManager* Start() {
    PNManager* pn = CreateNotificationManager(*engine);
    // Replaces the real display with a recorder. Returning true says that the notification was
    // shown; false makes the manager write a log line instead.
    pn->shower = [this](const ScheduledNotification& n) {
      shown.push_back(n.title + "|" + n.text);
      return true;
    };
    // The reminders are planned by the time this frame has run, so tests can read the schedule
    // straight after Start.
    Frames(1);
    return pn;
  }
  std::vector<std::string> shown;
};

TEST_F(NotificationsTest, RemindersComeAtOneSevenAndThirteenHoursAndARestartPlansThemAnew) {
  PNManager* pn = Start();
  ASSERT_EQ(pn->scheduled().size(), 3u);
  const int64_t now = wallClock->UnixMs();
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(pn->scheduled()[i].title, "Fill Up");
    // Hours 1, 7 and 13: for i = 2 that is 13 * 3,600,000 = 46,800,000 ms from now.
    EXPECT_EQ(pn->scheduled()[i].fireAtUnixMs - now, static_cast<int64_t>(3600'000) * (1 + 6 * static_cast<int64_t>(i)));
  }
  // A chest asked twice (two menu visits) is one entry; a chest already due asks nothing.
  ScheduleFreeChestNotification(true, 600);
  // Replaces the request for 600 s, so the entry is due 500,000 ms from now and the total is three
  // reminders plus one chest.
  ScheduleFreeChestNotification(true, 500);
  ScheduleFreeChestNotification(false, 0);
  ASSERT_EQ(pn->scheduled().size(), 4u);
  EXPECT_EQ(pn->scheduled().back().title, "Daily chest is opened");
  EXPECT_EQ(pn->scheduled().back().fireAtUnixMs - now, 500'000);

  // Past the first reminder's hour, so a schedule carried over unchanged would differ from the new
  // one.
  wallClock->Advance(2 * 3600);
  NewEngine();
  pn = Start();
  ASSERT_EQ(pn->scheduled().size(), 3u) << "the restart cancelled everything and planned the reminders again";
  // Counted from the restart, not from the first run.
  EXPECT_EQ(pn->scheduled()[0].fireAtUnixMs, wallClock->UnixMs() + 3600'000);
  pn->CancelAll();
  EXPECT_TRUE(pn->scheduled().empty());
}

TEST_F(NotificationsTest, DueEntriesAreShownOnceAndTheScheduleSurvivesOrIsSetAsideWhenDamaged) {
  PNManager* pn = Start();
  pn->SendNotification("1", "Big Chest is opened", "Tap to open big chest", 30, "Big chest ready");
  // One second past the 30 s delay.
  wallClock->Advance(31);
  Seconds(1.1f);
  EXPECT_EQ(shown, (std::vector<std::string>{"Big Chest is opened|Tap to open big chest"}));
  // An entry leaves the schedule once shown; otherwise it would come up again here.
  Seconds(2);
  EXPECT_EQ(shown.size(), 1u);
  // Without a notification service: a log line.
  pn->shower = [](const ScheduledNotification&) { return false; };
  pn->SendNotification("1", "Big Chest is opened", "Tap to open big chest", 0, "Big chest ready");
  // Called directly, as a delay of 0 is due already and no frame is needed.
  pn->ShowDue();
  EXPECT_TRUE(log.Contains("notification: Big Chest is opened: Tap to open big chest"));

  // What is on disk is what a later run finds (read before its start clears it).
  auto saved = ReadFile(dataDir() / PNManager::kFile);
  ASSERT_TRUE(saved);
  EXPECT_NE(saved->find("Fill Up"), std::string::npos);
  // Damages the file between two runs; the next Start has to cope with it.
  ASSERT_TRUE(WriteFileAtomic(dataDir() / PNManager::kFile, "{ not json"));
  NewEngine();
  // Cleared so that the error found below can only come from the new start.
  log.Clear();
  Start();
  EXPECT_TRUE(log.Contains(LogLevel::Error, "set aside as notifications.json.bad"));
  EXPECT_TRUE(std::filesystem::exists(dataDir() / "notifications.json.bad"));
}

}  // namespace
}  // namespace ts
