#pragma once
// The free chests of the main menu and the daily allowance of gift videos. Both count on
// the wall clock (so they run on while the game is closed) and keep their state in the
// preferences.
//
// A free chest is ready once its moment has come (the countdown shows "click to\nopen
// chest" at zero and a tap opens it then); opening it starts the next period from the
// tap. A device clock set back can hold a chest for at most one period: a moment further
// ahead than that is brought back to one period from now.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine.h"
#include "platform/ui/graphic.h"
#include "profile/tank_info.h"

namespace ts {

class FreeChestWithTimer : public Behaviour<FreeChestWithTimer> {
 public:
  Ref<Text> textTimer;
  std::string nameChest = "SmallChest";  // "SmallChest" or "BigChest"; the preference prefix
  int32_t countHoursTimer = 4;
  int32_t timeForGift = 0;  // seconds since 2010-01-01 00:00:00 UTC
  /// Opens the chest's loot (the main menu's ShowChestLoot).
  std::function<void(TypeChest)> showChestLoot;

  void Start() override;
  /// True when the chest opened.
  bool Click();
  void UpdageEverySecond();
  /// Now: whole seconds from 2010-01-01 00:00:00 UTC to the wall clock's UTC time.
  static int32_t GetCurrentTime();
  void IncTimer();
  void SaveTimeForGist();
  void LoadTimeForGist();
  bool IsAvailableGift() const { return GetLeftSecondsForGift() <= 0; }
  int32_t GetLeftSecondsForGift() const { return timeForGift - GetCurrentTime(); }
  std::string Key() const { return nameChest + "TimeToGift"; }
  /// The countdown's text for r seconds left.
  static std::string TimerText(int32_t r);

  static constexpr MethodEntry<FreeChestWithTimer> kMethods[] = {
      {"UpdageEverySecond", &FreeChestWithTimer::UpdageEverySecond}};

 private:
  int32_t Period() const { return countHoursTimer * 3600; }
};

/// The gift videos left today ("countAds", 5 a day) and the moment of the last gift
/// ("lastimeWatch", local time). Long-lived; a second copy destroys itself.
class GiftManager : public Behaviour<GiftManager> {
 public:
  static inline EngineSlot<GiftManager> instance;
  static constexpr int32_t kGiftsPerDay = 5;
  int32_t countAds = kGiftsPerDay;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  bool CheckGift() const { return countAds > 0; }
  /// Takes one gift (none below 0) and notes the moment.
  void GetGift();
  /// The local time as "lastimeWatch" holds it: milliseconds of the local civil time
  /// since 1970-01-01 00:00, in decimal.
  static std::string LocalNowText();
};

GiftManager* CreateGiftManager(Engine& engine);

}  // namespace ts
