#pragma once
// The wall clock: real date and time, for what runs on the calendar rather than on game
// time (advertisement pacing, timers that count down while the game is closed, daily
// allowances). The engine reads it through one seam, so tests set the date and move it
// by literals; game time, frame time and the battle never read it.
#include <cstdint>
#include <memory>

namespace ts {

/// A calendar moment with the civil fields of one time zone.
struct DateTime {
  int64_t unixMs = 0;         // the moment: milliseconds since 1970-01-01 00:00:00 UTC
  int utcOffsetSeconds = 0;   // offset of the zone the fields below are in (0 for UTC)
  int year = 1970;
  int month = 1;              // 1..12
  int day = 1;                // 1..31
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  int dayOfWeek = 4;          // 0 Sunday .. 6 Saturday

  /// Now in the local time zone / in UTC, from the running engine's wall clock.
  static DateTime Now();
  static DateTime UtcNow();
  /// The moment `unixMs` with its fields in the zone `utcOffsetSeconds` east of UTC.
  static DateTime FromUnixMs(int64_t unixMs, int utcOffsetSeconds = 0);
  /// The moment of the given civil fields in the zone `utcOffsetSeconds` east of UTC
  /// (out-of-range fields carry over, as 25 o'clock is 1 o'clock the next day).
  static DateTime FromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                            int utcOffsetSeconds = 0);

  int64_t unixSeconds() const { return unixMs >= 0 ? unixMs / 1000 : -((-unixMs + 999) / 1000); }
  /// Same moment, another zone.
  DateTime InZone(int offsetSeconds) const { return FromUnixMs(unixMs, offsetSeconds); }
  DateTime AddSeconds(double seconds) const;
  /// Seconds from `earlier` to this moment (negative when `earlier` is later).
  double SecondsSince(const DateTime& earlier) const { return static_cast<double>(unixMs - earlier.unixMs) / 1000.0; }

  bool operator==(const DateTime& o) const { return unixMs == o.unixMs; }
  auto operator<=>(const DateTime& o) const { return unixMs <=> o.unixMs; }
};

class WallClock {
 public:
  virtual ~WallClock() = default;
  /// Now: milliseconds since 1970-01-01 00:00:00 UTC.
  virtual int64_t UnixMs() = 0;
  /// The local zone's offset east of UTC at the moment `unixMs`, in seconds.
  virtual int UtcOffsetSeconds(int64_t unixMs) = 0;
};

/// The machine's clock and time zone.
class SystemWallClock final : public WallClock {
 public:
  int64_t UnixMs() override;
  int UtcOffsetSeconds(int64_t unixMs) override;
};

/// A clock that stands still until moved: tests and replays.
class ManualWallClock final : public WallClock {
 public:
  explicit ManualWallClock(int64_t unixMs = 0, int utcOffsetSeconds = 0) : now_(unixMs), offset_(utcOffsetSeconds) {}
  int64_t UnixMs() override { return now_; }
  int UtcOffsetSeconds(int64_t) override { return offset_; }
  void Set(int64_t unixMs) { now_ = unixMs; }
  void Set(const DateTime& t) { now_ = t.unixMs; }
  void Advance(double seconds);
  void SetUtcOffset(int seconds) { offset_ = seconds; }

 private:
  int64_t now_;
  int offset_;
};

}  // namespace ts
