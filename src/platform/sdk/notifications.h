#pragma once
// Local notifications: a schedule kept in the data folder ("notifications.json"), each
// entry under a key that a later one of the same key replaces (a menu visit that asks
// again does not pile up copies). While the game runs, due entries are shown through the
// desktop's notification service (freedesktop notifications over the session D-Bus);
// without a session bus they become a log line. Shown entries leave the schedule.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/engine_value.h"

namespace ts {

struct ScheduledNotification {
  std::string key;
  std::string channel = "Default";
  std::string title, text;
  int64_t fireAtUnixMs = 0;
};

/// Shows one notification now; false when no notification service answers.
using NotificationShower = std::function<bool(const ScheduledNotification&)>;
/// The desktop one: Notify on org.freedesktop.Notifications over the session bus.
bool ShowDesktopNotification(const ScheduledNotification& n);

class PNManager : public Behaviour<PNManager> {
 public:
  static inline EngineSlot<PNManager> instance;
  static constexpr const char* kFile = "notifications.json";
  /// The reminder texts, one "Fill Up" reminder each at 1, 7, 13, ... hours.
  std::vector<std::string> messages;
  /// How due notifications are shown; the desktop service unless a test sets another.
  NotificationShower shower = ShowDesktopNotification;

  /// Schedules `message` under the key `name` (the channel's name), `secondTime` seconds
  /// from now; one of the same name is replaced. `id` is the channel's identifier.
  void SendNotification(const std::string& id, const std::string& title, const std::string& message, double secondTime,
                        const std::string& name);
  void Schedule(ScheduledNotification n);
  void Cancel(const std::string& key);
  void CancelAll();
  const std::vector<ScheduledNotification>& scheduled() const { return scheduled_; }
  /// Shows and removes every entry that is due by the wall clock.
  void ShowDue();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  const char* typeName() const override { return "PNManager"; }

 private:
  void Load();
  void Save();
  std::vector<ScheduledNotification> scheduled_;
  double nextCheck_ = 0;
};

/// The free chests' notification: `dailyChest` is the 4-hour chest. Nothing for a chest
/// whose time has already come.
void ScheduleFreeChestNotification(bool dailyChest, double secondsLeft);

/// Creates the manager with the game's reminder texts, or returns the existing one.
PNManager* CreateNotificationManager(Engine& engine);

}  // namespace ts
