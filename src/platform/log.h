#pragma once
// Information, warning and error lines. The game's quoted messages go through here and
// tests assert them by capturing the sink.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ts {

enum class LogLevel { Info, Warning, Error };

const char* ToString(LogLevel level);

struct LogLine {
  LogLevel level;
  std::string text;
};

namespace Log {

using Sink = std::function<void(LogLevel, std::string_view)>;

void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
void Write(LogLevel level, std::string_view text);

/// Replaces the sink (default: stderr with a level prefix; infos are hidden unless
/// SetVerbose(true)). Returns the previous sink.
Sink SetSink(Sink sink);
void SetVerbose(bool verbose);

}  // namespace Log

/// Collects every line written while alive; restores the previous sink on destruction.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogLine>& lines() const { return lines_; }
  bool Contains(std::string_view text) const;
  bool Contains(LogLevel level, std::string_view text) const;
  int Count(std::string_view text) const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<LogLine> lines_;
  Log::Sink previous_;
};

}  // namespace ts
