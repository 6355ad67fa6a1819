/*
 * Converts between a count of milliseconds since 1970 and civil date fields at a fixed offset from
 * UTC, and implements the clocks that supply that count. The DateTime values built here all come
 * out of FromUnixMs, which derives every field from the moment, so the two agree. FromCivil first
 * turns its fields into a moment and then goes the same way, which normalises out-of-range input.
 */
#include "platform/wall_clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "platform/engine.h"

namespace ts {
namespace {
// Rounds toward negative infinity where plain division rounds toward zero, so -1 ms falls on day
// -1 and not on day 0. `b` must not be 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before.
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}
}  // namespace

DateTime DateTime::FromUnixMs(int64_t unixMs, int utcOffsetSeconds) {
  DateTime t;
  t.unixMs = unixMs;
  t.utcOffsetSeconds = utcOffsetSeconds;
  const int64_t local = unixMs + int64_t{utcOffsetSeconds} * 1000;
  const int64_t days = FloorDiv(local, 86'400'000);
  int64_t msOfDay = local - days * 86'400'000;
  CivilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(msOfDay / 3'600'000);
  t.minute = static_cast<int>(msOfDay / 60'000 % 60);
  t.second = static_cast<int>(msOfDay / 1000 % 60);
  t.millisecond = static_cast<int>(msOfDay % 1000);
  // The second modulo lifts negative remainders: day -5 gives -1, then 6, a Saturday.
  t.dayOfWeek = static_cast<int>(((days + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
  return t;
}

DateTime DateTime::FromCivil(int year, int month, int day, int hour, int minute, int second, int utcOffsetSeconds) {
  // Months carry into years first so that month 13 is January of the next year.
  int64_t m0 = int64_t{month} - 1;
  // Month 0 gives m0 = -1, which floors to the year before and month 12.
  int64_t y = year + FloorDiv(m0, 12);
  int64_t m = m0 - FloorDiv(m0, 12) * 12 + 1;
  int64_t days = DaysFromCivil(y, m, 1) + (day - 1);
  int64_t secs = days * 86400 + int64_t{hour} * 3600 + int64_t{minute} * 60 + second - utcOffsetSeconds;
  return FromUnixMs(secs * 1000, utcOffsetSeconds);
}

DateTime DateTime::AddSeconds(double seconds) const {
  return FromUnixMs(unixMs + static_cast<int64_t>(std::llround(seconds * 1000.0)), utcOffsetSeconds);
}

DateTime DateTime::Now() {
  WallClock& c = Engine::Get().wallClock();
  int64_t ms = c.UnixMs();
  // The offset is asked for the same `ms`, so both match around a daylight-saving change.
  return FromUnixMs(ms, c.UtcOffsetSeconds(ms));
}

DateTime DateTime::UtcNow() { return FromUnixMs(Engine::Get().wallClock().UnixMs(), 0); }

int64_t SystemWallClock::UnixMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int SystemWallClock::UtcOffsetSeconds(int64_t unixMs) {
  std::time_t t = static_cast<std::time_t>(unixMs / 1000);
  std::tm local{};
  if (!localtime_r(&t, &local)) return 0;
  return static_cast<int>(local.tm_gmtoff);
}

void ManualWallClock::Advance(double seconds) { now_ += static_cast<int64_t>(std::llround(seconds * 1000.0)); }

}  // namespace ts
