/*
 * Routes each message through one replaceable sink, which by default prints to stderr. LogCapture
 * swaps in a sink that stores the lines and puts the former one back when it ends, so nested
 * captures must end in reverse order of creation.
 */
#include "platform/log.h"

#include <cstdio>

namespace ts {
namespace {

bool gVerbose = false;

void DefaultSink(LogLevel level, std::string_view text) {
  if (level == LogLevel::Info && !gVerbose) return;
  // The explicit length is needed because a string_view need not end in a zero byte.
  std::fprintf(stderr, "[%s] %.*s\n", ToString(level), static_cast<int>(text.size()), text.data());
}

Log::Sink& CurrentSink() {
  // Built on first use, so logging works even during the static initialisation of other files.
  static Log::Sink sink = DefaultSink;
  return sink;
}

}  // namespace

const char* ToString(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

namespace Log {

void Write(LogLevel level, std::string_view text) {
  // Calling an empty std::function would throw, so without a sink the line is dropped.
  if (CurrentSink()) CurrentSink()(level, text);
}
void Info(std::string_view text) { Write(LogLevel::Info, text); }
void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Error(std::string_view text) { Write(LogLevel::Error, text); }

Sink SetSink(Sink sink) {
  Sink old = std::move(CurrentSink());
  // An empty sink selects the default one.
  CurrentSink() = sink ? std::move(sink) : Sink(DefaultSink);
  return old;
}

void SetVerbose(bool verbose) { gVerbose = verbose; }

}  // namespace Log

LogCapture::LogCapture() {
  previous_ = Log::SetSink([this](LogLevel l, std::string_view t) { lines_.push_back({l, std::string(t)}); });
}

LogCapture::~LogCapture() { Log::SetSink(std::move(previous_)); }

bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
  for (const auto& l : lines_)
    if (l.level == level && l.text.find(text) != std::string::npos) return true;
  return false;
}

// Counts matching lines, not occurrences; the match is case-sensitive and an empty text matches
// every line.
int LogCapture::Count(std::string_view text) const {
  int n = 0;
  for (const auto& l : lines_)
    if (l.text.find(text) != std::string::npos) ++n;
  return n;
}

}  // namespace ts
