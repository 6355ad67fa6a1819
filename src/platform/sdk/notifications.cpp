/*
 * Keeps a schedule of reminders on disk and shows each once its wall-clock time has come. Awake
 * loads the stored list, then Start clears it and plans the standard messages from now. Update
 * looks for due entries about once a second; ShowDue takes them off the list, saves, and hands
 * them to shower, or logs them if that fails. Changes to scheduled_ after loading are followed by
 * Save, so the file mirrors the list. On builds with D-Bus, ShowDesktopNotification sends one
 * entry to the desktop's notification service.
 */
#include "platform/sdk/notifications.h"

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>

#ifdef TREADSTORM_HAS_DBUS
#include <dbus/dbus.h>
#endif

#include "platform/engine.h"
#include "platform/files.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/singleton.h"
#include "platform/wall_clock.h"

namespace ts {

// True means the notification service replied; with no bus, a refused connection or an error reply
// the result is false.
bool ShowDesktopNotification(const ScheduledNotification& n) {
#ifdef TREADSTORM_HAS_DBUS
  // Only a session bus named in the environment: no bus is ever launched for us.
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address || !*address) return false;
  DBusError err;
  dbus_error_init(&err);
  DBusConnection* c = dbus_connection_open_private(address, &err);
  if (!c) {
    dbus_error_free(&err);
    return false;
  }
  bool ok = false;
  // A connection opened by address must register with the bus before it can send to other
  // services.
  if (dbus_bus_register(c, &err)) {
    DBusMessage* m = dbus_message_new_method_call("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                  "org.freedesktop.Notifications", "Notify");
    if (m) {
      const char* app = "Treadstorm";
      dbus_uint32_t replaces = 0;
      const char* icon = "app_icon";
      const char* summary = n.title.c_str();
      const char* body = n.text.c_str();
      dbus_int32_t timeout = -1;
      DBusMessageIter it, sub;
      dbus_message_iter_init_append(m, &it);
      // The order and types of these arguments form the signature of Notify, so none may be left
      // out: the actions and hints are appended as empty containers. A replaces value of 0 asks
      // for a new notification, and a timeout of -1 leaves the duration to the service.
      dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &app);
      dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &replaces);
      dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &icon);
      dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &summary);
      dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &body);
      dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "s", &sub);
      dbus_message_iter_close_container(&it, &sub);
      dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &sub);
      dbus_message_iter_close_container(&it, &sub);
      dbus_message_iter_append_basic(&it, DBUS_TYPE_INT32, &timeout);
      // Blocks the calling thread for up to 2 seconds while waiting for the answer.
      DBusMessage* reply = dbus_connection_send_with_reply_and_block(c, m, 2000, &err);
      ok = reply != nullptr;
      if (reply) dbus_message_unref(reply);
      dbus_message_unref(m);
    }
  }
  if (dbus_error_is_set(&err)) dbus_error_free(&err);
  // A private connection belongs to its opener and must be closed before the last reference is
  // dropped.
  dbus_connection_close(c);
  dbus_connection_unref(c);
  return ok;
#else
  (void)n;
  return false;
#endif
}

void PNManager::Awake() {
  if (!ClaimPersistentInstance(instance, *this)) return;
  Load();
}

void PNManager::OnDestroy() { ReleaseInstance(instance, *this); }

void PNManager::Start() {
  // Every start plans the reminders anew from now.
  CancelAll();
  // Six hours apart, starting after one: the three standard messages come 1, 7 and 13 hours from
  // now.
  for (size_t i = 0; i < messages.size(); ++i)
    SendNotification("Default", "Fill Up", messages[i], 3600.0 * (1 + 6 * static_cast<double>(i)), "Reminder " + std::to_string(i + 1));
}

void PNManager::Update() {
  // Unscaled time only limits how often the list is checked; whether an entry is due is decided by
  // the wall clock.
  const double now = gameObject().engine().unscaledTime();
  if (now < nextCheck_) return;
  nextCheck_ = now + 1;
  ShowDue();
}

void PNManager::SendNotification(const std::string& id, const std::string& title, const std::string& message,
                                 double secondTime, const std::string& name) {
  ScheduledNotification n;
  n.key = name;
  n.channel = id;
  n.title = title;
  n.text = message;
  // Seconds become an absolute time in milliseconds, so the entry keeps its meaning across
  // restarts. A negative delay counts as 0 and is due at the next check.
  n.fireAtUnixMs = DateTime::UtcNow().unixMs + static_cast<int64_t>(std::max(0.0, secondTime) * 1000.0);
  Schedule(std::move(n));
}

void PNManager::Schedule(ScheduledNotification n) {
  // The key is unique: scheduling it again replaces the earlier entry instead of adding a second.
  std::erase_if(scheduled_, [&](const ScheduledNotification& s) { return s.key == n.key; });
  scheduled_.push_back(std::move(n));
  Save();
}

void PNManager::Cancel(const std::string& key) {
  std::erase_if(scheduled_, [&](const ScheduledNotification& s) { return s.key == key; });
  Save();
}

void PNManager::CancelAll() {
  scheduled_.clear();
  Save();
}

void PNManager::ShowDue() {
  // One reading of the clock serves both passes, so exactly the entries copied to due are removed.
  const int64_t now = DateTime::UtcNow().unixMs;
  std::vector<ScheduledNotification> due;
  for (const ScheduledNotification& s : scheduled_)
    if (s.fireAtUnixMs <= now) due.push_back(s);
  if (due.empty()) return;
  std::erase_if(scheduled_, [&](const ScheduledNotification& s) { return s.fireAtUnixMs <= now; });
  // Saved before showing, so an entry is not shown again if the run ends midway. The loop works on
  // a copy, which leaves shower free to change the schedule.
  Save();
  for (const ScheduledNotification& s : due)
    if (!shower || !shower(s)) Log::Info("notification: " + s.title + ": " + s.text);
}

void PNManager::Load() {
  const auto path = gameObject().engine().dataDir() / kFile;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;
  std::string error;
  auto text = ReadFileCapped(path, 1u << 20, &error);
  try {
    // A file that cannot be read, or exceeds the 1 MiB cap, takes the same path as a damaged one.
    if (!text) throw std::runtime_error(error);
    nlohmann::json j = nlohmann::json::parse(*text);
    // Only the channel is optional. Any other missing or mistyped field throws, and the entries
    // already read are dropped too.
    for (const auto& e : j.at("notifications")) {
      ScheduledNotification n;
      n.key = e.at("key").get<std::string>();
      n.channel = e.value("channel", "Default");
      n.title = e.at("title").get<std::string>();
      n.text = e.at("text").get<std::string>();
      n.fireAtUnixMs = e.at("fireAt").get<int64_t>();
      scheduled_.push_back(std::move(n));
    }
  } catch (const std::exception& e) {
    // A damaged schedule is kept aside for a look and the schedule starts empty.
    scheduled_.clear();
    std::filesystem::rename(path, path.string() + ".bad", ec);
    Log::Error(std::string("cannot read ") + path.string() + ": " + e.what() + "; set aside as " + kFile + ".bad");
  }
}

void PNManager::Save() {
  nlohmann::json list = nlohmann::json::array();
  for (const ScheduledNotification& s : scheduled_)
    list.push_back({{"key", s.key}, {"channel", s.channel}, {"title", s.title}, {"text", s.text}, {"fireAt", s.fireAtUnixMs}});
  nlohmann::json j{{"notifications", list}};
  FileResult r = WriteFileAtomic(gameObject().engine().dataDir() / kFile, j.dump(1));
  if (!r) Log::Error("cannot save the notification schedule: " + r.error);
}

void ScheduleFreeChestNotification(bool dailyChest, double secondsLeft) {
  PNManager* pn = PNManager::instance;
  // Written as a negated comparison so that NaN is turned away along with zero and negative times.
  if (!pn || !(secondsLeft > 0)) return;
  // Each chest has its own name as key, so both reminders can wait together and a repeated call
  // only moves its own.
  if (dailyChest) pn->SendNotification("1", "Daily chest is opened", "Tap to open daily chest", secondsLeft, "Daily chest ready");
  else pn->SendNotification("1", "Big Chest is opened", "Tap to open big chest", secondsLeft, "Big chest ready");
}

PNManager* CreateNotificationManager(Engine& engine) {
  if (PNManager::instance) return PNManager::instance;
  GameObject* go = engine.CreateObject("PNManager");
  // Inactive until messages is filled, because Start plans one reminder per message and would plan
  // none from an empty list.
  go->SetActive(false);
  auto* pn = go->AddComponent<PNManager>();
  pn->messages = {"Your tank is refuelled and the arena is waiting.", "New waves are rolling in. Time to fight back!",
                  "Your free chests are filling up. Come and open them."};
  go->SetActive(true);
  return PNManager::instance;
}

}  // namespace ts
