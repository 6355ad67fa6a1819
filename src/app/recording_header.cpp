// The header of a battle recording: what the run started from (see recording.h). Kept
// apart from the recorder so that the parser can be built on its own.
#include "app/recording_header.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

namespace ts {

namespace {

// It ends in a space, so ParseHeader can take whatever follows the prefix as the version number.
constexpr std::string_view kMagic = "# treadstorm recording ";

// Nine significant digits are enough for any float to come back bit for bit through strtof, so the
// replay steps by the recorded value. 1.0f / 60 comes out as 0.0166666675.
std::string Real(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}

}  // namespace

// The profile must hold no line break: its second line would not start with "# ", and ParseHeader
// would end the header there. An empty profile is written as {} because the parser demands a JSON
// object.
std::string FormatHeader(const RecordingHeader& h) {
  std::ostringstream o;
  o << kMagic << kRecordingVersion << "\n";
  o << "# command " << h.command << "\n";
  o << "# level " << h.level << "\n";
  o << "# tank " << h.tank << "\n";
  o << "# seed " << h.seed << "\n";
  o << "# pilot " << h.pilot << "\n";
  o << "# display " << h.width << " " << h.height << "\n";
  o << "# frame_step " << Real(h.frameStep) << "\n";
  o << "# profile " << (h.profileJson.empty() ? "{}" : h.profileJson) << "\n";
  return o.str();
}

// Fields may come in any order, and a repeated one takes its last value. `error` must not be null,
// since a failure writes through it unchecked.
std::optional<RecordingHeader> ParseHeader(std::string_view text, std::string_view source, std::string* error) {
  RecordingHeader h;
  int lineNo = 0;
  size_t pos = 0;
  auto fail = [&](int line, const std::string& what) {
    *error = std::string(source) + ":" + std::to_string(line) + ": " + what;
    return std::nullopt;
  };
  std::vector<std::string> seen;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    ++lineNo;
    if (lineNo == 1) {
      if (line.rfind(kMagic, 0) != 0) return fail(1, "not a treadstorm recording (it must start with \"# treadstorm recording 1\")");
      std::string_view v = line.substr(kMagic.size());
      int version = 0;
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), version);
      // The digits must reach the end of the line: "1x" parses as 1 but leaves p short of the end
      // and is refused.
      if (ec != std::errc() || p != v.data() + v.size())
        return fail(1, "the recording's version is not a number");
      if (version != kRecordingVersion)
        return fail(1, "a recording of version " + std::to_string(version) + "; this build plays version " +
                           std::to_string(kRecordingVersion));
      continue;
    }
    if (line.rfind("# ", 0) != 0) break;  // the header ends at the first script line
    std::string_view rest = line.substr(2);
    const size_t sp = rest.find(' ');
    const std::string key(rest.substr(0, sp));
    // Only the first space splits key from value, so the JSON of a profile and the two numbers of
    // a display keep theirs. A key with no space after it gets an empty value.
    const std::string value(sp == std::string_view::npos ? "" : rest.substr(sp + 1));
    // Accepts the value only when all of it is one number within the bounds, so the narrowing
    // casts below cannot lose anything. "3a" and an empty value both give nullopt.
    auto integer = [&](int64_t min, int64_t max) -> std::optional<int64_t> {
      int64_t v = 0;
      auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
      if (ec != std::errc() || p != value.data() + value.size() || v < min || v > max) return std::nullopt;
      return v;
    };
    if (key == "command") {
      if (value != "battle" && value != "play" && value != "game")
        return fail(lineNo, "command must be battle, play or game, not \"" + value + "\"");
      h.command = value;
    } else if (key == "level") {
      auto v = integer(1, 100000);
      if (!v) return fail(lineNo, "level must be a whole number from 1");
      h.level = static_cast<int>(*v);
    } else if (key == "tank") {
      if (value.empty() || value.find(' ') != std::string::npos) return fail(lineNo, "tank must be one tank id");
      h.tank = value;
    } else if (key == "seed") {
      auto v = integer(0, 4294967295);
      if (!v) return fail(lineNo, "seed must be a whole number from 0 to 4294967295");
      h.seed = static_cast<unsigned>(*v);
    } else if (key == "pilot") {
      h.pilot = value;
    } else if (key == "display") {
      int w = 0, hgt = 0;
      char extra = 0;
      // The trailing %c is there to catch leftovers: "1280 720" converts two items, while "1280
      // 720 x" converts three and is refused.
      if (std::sscanf(value.c_str(), "%d %d %c", &w, &hgt, &extra) != 2 || w < 1 || hgt < 1 || w > 16384 || hgt > 16384)
        return fail(lineNo, "display must be WIDTH HEIGHT in pixels");
      h.width = w;
      h.height = hgt;
    } else if (key == "frame_step") {
      char* end = nullptr;
      h.frameStep = std::strtof(value.c_str(), &end);
      // Writing the test as !(x > 0) also turns away nan, which strtof accepts and which would
      // pass a plain x <= 0.
      if (value.empty() || *end || !(h.frameStep > 0) || h.frameStep > 1)
        return fail(lineNo, "frame_step must be seconds above 0 and at most 1");
    } else if (key == "profile") {
      try {
        // Parsed only to check it; the text itself is what is kept, and it is written to the data
        // folder when the replay starts.
        nlohmann::json j = nlohmann::json::parse(value);
        if (!j.is_object()) return fail(lineNo, "profile must be a JSON object");
      } catch (const nlohmann::json::exception&) {
        return fail(lineNo, "profile is not valid JSON (edited or cut short?)");
      }
      h.profileJson = value;
    } else {
      continue;  // notes a later version may add are read past
    }
    seen.push_back(key);
  }
  if (lineNo == 0) return fail(1, "the file is empty");
  // None of the defaults in RecordingHeader may stand in for a missing line, as the replay would
  // then start from something else than the run did. lineNo is by now the line the reading stopped
  // at, so the error points to the end of the header.
  for (const char* k : {"command", "level", "tank", "seed", "pilot", "display", "frame_step", "profile"})
    if (std::find(seen.begin(), seen.end(), k) == seen.end())
      return fail(lineNo, std::string("the header has no \"") + k + "\" line");
  return h;
}

}  // namespace ts
