/*
 * Runs the timers of the free chests and the counter of gift videos on top of the wall clock and
 * PlayerPrefs. A chest loads or creates its ready moment in Start, passes it through
 * SaveTimeForGist, which limits, stores and announces it, and then ticks once a second. Click
 * tests the same remaining time that the countdown shows and begins a new period. GiftManager
 * loads its count once in Start, and GetGift writes the count and the moment together.
 */
#include "screens/menu/free_chests.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <optional>

#include "loot/loot_services.h"
#include "platform/log.h"
#include "platform/sdk/notifications.h"
#include "platform/singleton.h"
#include "platform/wall_clock.h"

namespace ts {

namespace {
constexpr int64_t kEpoch2010 = 1262304000;  // 2010-01-01 00:00:00 UTC in Unix seconds
constexpr int64_t kDayMs = 24LL * 3600 * 1000;
}  // namespace

int32_t FreeChestWithTimer::GetCurrentTime() {
  const int64_t s = DateTime::UtcNow().unixSeconds() - kEpoch2010;
  // Clamping keeps a wild clock from wrapping the 32-bit count; counted from 2010, the range
  // itself lasts into 2078.
  return static_cast<int32_t>(std::clamp<int64_t>(s, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

std::string FreeChestWithTimer::TimerText(int32_t r) {
  if (r <= 0) return "click to\nopen chest";
  char buf[32];
  // For example, r = 3661 gives 1 hour, 1 minute and 1 second: "01:01:01".
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", r / 3600, r / 60 % 60, r % 60);
  return buf;
}

void FreeChestWithTimer::Start() {
  const int32_t now = GetCurrentTime();
  // A new player waits one full period for the first chest.
  timeForGift = PlayerPrefs::HasKey(Key()) ? PlayerPrefs::GetInt(Key(), now + Period()) : now + Period();
  SaveTimeForGist();
  UpdageEverySecond();
}

void FreeChestWithTimer::SaveTimeForGist() {
  // The difference is taken in 64 bits here, because a stored moment far from now could overflow a
  // 32-bit subtraction.
  const int32_t now = GetCurrentTime();
  // A clock set back (or a moment from a far future) holds the chest one period at most.
  if (static_cast<int64_t>(timeForGift) - now > Period()) timeForGift = now + Period();
  PlayerPrefs::SetInt(Key(), timeForGift);
  // The player hears when the chest is ready; a chest already ready asks for nothing.
  ScheduleFreeChestNotification(nameChest == "SmallChest", static_cast<double>(timeForGift) - now);
}

// A missing key yields one second ago, so the chest counts as ready; Start instead gives a missing
// key a full period.
void FreeChestWithTimer::LoadTimeForGist() { timeForGift = PlayerPrefs::GetInt(Key(), GetCurrentTime() - 1); }

void FreeChestWithTimer::UpdageEverySecond() {
  // The clock may have moved back since the last tick.
  if (static_cast<int64_t>(timeForGift) - GetCurrentTime() > Period()) SaveTimeForGist();
  if (textTimer) textTimer->text = TimerText(GetLeftSecondsForGift());
  // The tick re-arms itself by name. Cancelling first keeps a single tick pending when this is
  // called directly as well.
  CancelInvoke("UpdageEverySecond");
  Invoke("UpdageEverySecond", 1);
}

void FreeChestWithTimer::IncTimer() {
  timeForGift = GetCurrentTime() + Period();
  SaveTimeForGist();
}

bool FreeChestWithTimer::Click() {
  // Ready at zero, as the countdown says.
  if (GetLeftSecondsForGift() > 0) return false;
  LogAnalyticsEvent("MainMenuOpenChest", {{"NameChest", nameChest}});
  if (showChestLoot) {
    if (nameChest == "BigChest") showChestLoot(TypeChest::Hours12);
    else if (nameChest == "SmallChest") showChestLoot(TypeChest::Hours4);
  }
  IncTimer();
  if (textTimer) textTimer->text = TimerText(GetLeftSecondsForGift());
  return true;
}

// ------------------------------------------------------------------ gift counter

void GiftManager::Awake() { ClaimPersistentInstance(instance, *this); }
void GiftManager::OnDestroy() { ReleaseInstance(instance, *this); }

std::string GiftManager::LocalNowText() {
  const DateTime t = DateTime::Now();
  return std::to_string(t.unixMs + static_cast<int64_t>(t.utcOffsetSeconds) * 1000);
}

void GiftManager::Start() {
  // An unreadable moment counts as none.
  std::optional<int64_t> last;
  if (PlayerPrefs::HasKey("lastimeWatch")) {
    const std::string s = PlayerPrefs::GetString("lastimeWatch");
    int64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole string must be digits with an optional minus: "123x" stops early at p and is
    // rejected.
    if (ec == std::errc() && p == s.data() + s.size() && !s.empty()) last = v;
    else Log::Warning("GiftManager: lastimeWatch '" + s + "' is not a moment; the day starts again");
  }
  int64_t nowLocal = 0;
  {
    const DateTime t = DateTime::Now();
    nowLocal = t.unixMs + static_cast<int64_t>(t.utcOffsetSeconds) * 1000;
  }
  // The day is 24 hours since the last gift, not a calendar day, as GetGift rewrites the moment
  // each time. A clock set back makes the difference negative, which also keeps the stored count.
  if (last && nowLocal - *last < kDayMs) {
    countAds = std::max(0, PlayerPrefs::GetInt("countAds", kGiftsPerDay));
  } else {
    countAds = kGiftsPerDay;
    PlayerPrefs::SetInt("countAds", countAds);
    // An expired moment stays stored until the next GetGift. Starts before that refill the count
    // again, which is already full.
    if (!last) PlayerPrefs::SetString("lastimeWatch", LocalNowText());
  }
}

void GiftManager::GetGift() {
  countAds = std::max(0, countAds - 1);
  PlayerPrefs::SetInt("countAds", countAds);
  PlayerPrefs::SetString("lastimeWatch", LocalNowText());
}

GiftManager* CreateGiftManager(Engine& engine) {
  if (GiftManager::instance) return GiftManager::instance;
  return engine.CreateObject("GiftManager")->AddComponent<GiftManager>();
}

}  // namespace ts
