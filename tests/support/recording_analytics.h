#pragma once
// An analytics service that notes every event it is sent, installed for its lifetime.
#include <string>
#include <utility>
#include <vector>

#include "platform/analytics.h"

namespace ts::testing {

class RecordingAnalytics final : public AnalyticsService {
 public:
  std::vector<std::pair<std::string, AnalyticsParameters>> events;
  RecordingAnalytics() { instance = this; }
  ~RecordingAnalytics() override { instance = nullptr; }
  RecordingAnalytics(const RecordingAnalytics&) = delete;
  RecordingAnalytics& operator=(const RecordingAnalytics&) = delete;
  void LogEvent(const std::string& name, const AnalyticsParameters& p) override { events.emplace_back(name, p); }
  /// The parameters of every event of that name, in order.
  std::vector<AnalyticsParameters> All(const std::string& name) const {
    std::vector<AnalyticsParameters> out;
    for (const auto& [n, p] : events)
      if (n == name) out.push_back(p);
    return out;
  }
};

}  // namespace ts::testing
