#pragma once
// The analytics manager: every event goes to two sinks, each a JSON-lines file in the
// data folder. The first ("analytics_events.jsonl") takes the event with every space
// removed from its name and its parameters, and only once the manager is ready; the
// second ("analytics_custom.jsonl") takes every dictionary event, ready or not, with its
// parameters as one "name=value;" text. Plain events are dropped while not ready. With
// the player's analytics switch ("analytics_enabled" = 0) nothing at all is written.
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/analytics.h"
#include "platform/component.h"
#include "platform/engine_value.h"
#include "platform/wall_clock.h"

namespace ts {

class AnalyticsManager : public Behaviour<AnalyticsManager>, public AnalyticsService {
 public:
  static inline EngineSlot<AnalyticsManager> instance;
  static constexpr const char* kEnabledKey = "analytics_enabled";
  static constexpr const char* kFirstSink = "analytics_events.jsonl";
  static constexpr const char* kSecondSink = "analytics_custom.jsonl";

  bool isInited = false;
  int bundleVersionCode = 1;
  int firstOpen = 0;
  std::string currentScene;
  DateTime startTime;
  /// Test seam: the first sink's start-up check fails (the manager then never gets ready).
  bool dependencyCheckFails = false;

  void LogEvent(const std::string& name, const AnalyticsParameters& parameters) override;
  void LogPlainEvent(const std::string& name) override;
  void SetUserProperty(const std::string& name, const std::string& value) override;
  /// Start-up: the sinks, then (a frame later, as the check answers) readiness.
  void Init();
  bool enabled() const;
  std::filesystem::path SinkPath(const char* file) const;

  void Awake() override;
  void OnDestroy() override;
  const char* typeName() const override { return "AnalyticsManager"; }

 private:
  void Write(const char* sink, const std::string& jsonLine);
  void Ready();
};

/// Creates the manager (surviving scene loads), or returns the existing one.
AnalyticsManager* CreateAnalyticsManager(Engine& engine);

}  // namespace ts
