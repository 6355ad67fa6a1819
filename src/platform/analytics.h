#pragma once
// The analytics service as every part of the game reaches it: a feature describes what
// happened as an event name and a few text parameters. The analytics manager
// (platform/sdk) implements the interface and sets `instance` on creation. Callers go
// through LogAnalyticsEvent, which checks for an instance as every caller of a manager
// does, so the battle, the loot views and the screens can all send events.
#include <string>
#include <utility>
#include <vector>

#include "platform/engine_value.h"

namespace ts {

using AnalyticsParameters = std::vector<std::pair<std::string, std::string>>;

class AnalyticsService {
 public:
  static inline EngineSlot<AnalyticsService> instance;
  virtual ~AnalyticsService() = default;
  virtual void LogEvent(const std::string& name, const AnalyticsParameters& parameters) = 0;
  /// A parameterless event of the plain kind (dropped while the service is not ready).
  virtual void LogPlainEvent(const std::string& name) { LogEvent(name, {}); }
  /// A user property, set in every sink.
  virtual void SetUserProperty(const std::string& /*name*/, const std::string& /*value*/) {}
};

/// Sends the event when an analytics service exists; otherwise nothing happens.
void LogAnalyticsEvent(const std::string& name, const AnalyticsParameters& parameters = {});
/// The same for a plain event and a user property.
void LogAnalyticsPlainEvent(const std::string& name);
void SetAnalyticsUserProperty(const std::string& name, const std::string& value);

}  // namespace ts
