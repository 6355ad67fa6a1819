#pragma once
// The header lines of a battle recording (recording.h describes the whole file).
#include <optional>
#include <string>
#include <string_view>

namespace ts {

inline constexpr int kRecordingVersion = 1;
/// The largest recording `replay` reads (hours of play are a few megabytes).
inline constexpr unsigned long long kMaxRecordingBytes = 256ull << 20;

struct RecordingHeader {
  std::string command = "battle";  // battle, play, or game (the plain game from its splash)
  int level = 1;
  std::string tank;
  unsigned seed = 1;
  std::string pilot = "bot";
  int width = 0, height = 0;
  float frameStep = 1.0f / 60.0f;
  std::string profileJson;  // one line
};

std::string FormatHeader(const RecordingHeader& h);
/// Reads the header lines at the top of `text`; nullopt with an error naming
/// `source:LINE` for a foreign file, another version, a missing or bad field.
std::optional<RecordingHeader> ParseHeader(std::string_view text, std::string_view source, std::string* error);

}  // namespace ts
