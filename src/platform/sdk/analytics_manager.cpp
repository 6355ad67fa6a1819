/*
 * Writes analytics events and user properties as JSON lines to two files. Awake claims the
 * instance and starts Init, which waits a frame and then calls Ready; isInited, set there, opens
 * the first file to events. The log methods build their lines and hand them to Write, which
 * appends them and checks the player's switch.
 */
#include "platform/sdk/analytics_manager.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/sdk/ads_manager.h"
#include "platform/singleton.h"

namespace ts {

namespace {
std::string NoSpaces(std::string s) {
  std::erase(s, ' ');
  return s;
}
}  // namespace

void AnalyticsManager::Awake() {
  if (!ClaimPersistentInstance(instance, *this)) return;
  AnalyticsService::instance = this;
  isInited = false;
  startTime = DateTime::UtcNow();
  Init();
}

void AnalyticsManager::OnDestroy() {
  ReleaseInstance(instance, *this);
  if (AnalyticsService::instance == static_cast<AnalyticsService*>(this)) AnalyticsService::instance = nullptr;
}

bool AnalyticsManager::enabled() const { return PlayerPrefs::GetInt(kEnabledKey, 1) != 0; }

std::filesystem::path AnalyticsManager::SinkPath(const char* file) const { return gameObject().engine().dataDir() / file; }

void AnalyticsManager::Init() {
  // The check answers later, as the real one does: readiness comes with the next frame.
  StopSequence("DependencyCheck");
  // The object is passed as a parameter, not captured: a coroutine keeps its parameters, while
  // captures live in the lambda object, which is gone by the time the sequence resumes.
  StartSequence("DependencyCheck", [](AnalyticsManager* self) -> Sequence {
    co_await NextFrame();
    if (self->dependencyCheckFails) {
      Log::Error("analytics: the event sink could not start (dependency status: unavailable); events go to the custom sink only");
      co_return;
    }
    self->Ready();
  }(this));
  Log::Info("Call reporter initialize");
}

void AnalyticsManager::Ready() {
  // Remembers an earlier readiness, so running Init again does not write a second SessionStart.
  const bool again = isInited;
  isInited = true;
  if (AdsManager* ads = AdsManager::instance) {
    ads->RequestRewardVideo();
    ads->RequestInterstitial();
  }
  // The member keeps the value read, so it stays 0 throughout the first run although the stored
  // one becomes 1.
  firstOpen = PlayerPrefs::GetInt("firstOpen", 0);
  if (firstOpen == 0) {
    SetUserProperty("first_open_version", std::to_string(bundleVersionCode));
    PlayerPrefs::SetInt("firstOpen", 1);
  }
  if (!again && enabled()) {
    nlohmann::json j{{"t", DateTime::UtcNow().unixMs}, {"event", "SessionStart"}, {"params", nlohmann::json::object()}};
    Write(kFirstSink, j.dump());
  }
}

void AnalyticsManager::Write(const char* sink, const std::string& line) {
  if (!enabled()) return;
  const std::filesystem::path path = SinkPath(sink);
  std::error_code ec;
  // The error code is not examined: if the folder is missing, opening the file fails and is
  // reported below.
  std::filesystem::create_directories(path.parent_path(), ec);
  // A line at a time, appended: a cut-off run loses at most the line being written.
  std::ofstream out(path, std::ios::app | std::ios::binary);
  if (!out) {
    Log::Warning("analytics: cannot write " + path.string());
    return;
  }
  out << line << '\n';
  out.flush();
}

void AnalyticsManager::LogEvent(const std::string& name, const AnalyticsParameters& parameters) {
  if (!enabled()) return;
  const long long t = DateTime::UtcNow().unixMs;
  if (isInited) {
    nlohmann::json params = nlohmann::json::object();
    // A parameter "button name" = "Play Now" becomes "buttonname": "PlayNow" here, while the
    // second file gets "button name=Play Now;". Keys that differ only in spaces merge, and the
    // later value wins.
    for (const auto& [k, v] : parameters) params[NoSpaces(k)] = NoSpaces(v);
    nlohmann::json j{{"t", t}, {"event", NoSpaces(name)}, {"params", params}};
    Write(kFirstSink, j.dump());
  }
  std::string text;
  for (const auto& [k, v] : parameters) text += k + "=" + v + ";";
  nlohmann::json j{{"t", t}, {"event", NoSpaces(name)}, {"text", text}};
  Write(kSecondSink, j.dump());
}

void AnalyticsManager::LogPlainEvent(const std::string& name) {
  if (!isInited || !enabled()) return;
  const long long t = DateTime::UtcNow().unixMs;
  const std::string n = NoSpaces(name);
  Write(kFirstSink, nlohmann::json{{"t", t}, {"event", n}, {"params", nlohmann::json::object()}}.dump());
  Write(kSecondSink, nlohmann::json{{"t", t}, {"event", n}, {"text", ""}}.dump());
  Log::Warning("TrackingEvent:" + n);
}

// Unlike events, properties go to both files even before readiness, and their spaces are kept.
void AnalyticsManager::SetUserProperty(const std::string& name, const std::string& value) {
  if (!enabled()) return;
  const long long t = DateTime::UtcNow().unixMs;
  nlohmann::json j{{"t", t}, {"property", name}, {"value", value}};
  Write(kFirstSink, j.dump());
  Write(kSecondSink, j.dump());
}

AnalyticsManager* CreateAnalyticsManager(Engine& engine) {
  if (AnalyticsManager::instance) return AnalyticsManager::instance;
  engine.CreateObject("AnalyticsManager")->AddComponent<AnalyticsManager>();
  return AnalyticsManager::instance;
}

}  // namespace ts
