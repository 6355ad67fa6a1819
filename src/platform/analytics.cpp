#include "platform/analytics.h"

namespace ts {

void LogAnalyticsEvent(const std::string& name, const AnalyticsParameters& parameters) {
  if (AnalyticsService* a = AnalyticsService::instance) a->LogEvent(name, parameters);
}

}  // namespace ts
