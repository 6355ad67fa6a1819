/*
 * Forwards events and user properties to the analytics service while an instance is set; otherwise
 * the call is dropped, not queued here for later.
 */
#include "platform/analytics.h"

namespace ts {

void LogAnalyticsEvent(const std::string& name, const AnalyticsParameters& parameters) {
  if (AnalyticsService* a = AnalyticsService::instance) a->LogEvent(name, parameters);
}

void LogAnalyticsPlainEvent(const std::string& name) {
  if (AnalyticsService* a = AnalyticsService::instance) a->LogPlainEvent(name);
}

void SetAnalyticsUserProperty(const std::string& name, const std::string& value) {
  if (AnalyticsService* a = AnalyticsService::instance) a->SetUserProperty(name, value);
}

}  // namespace ts
