// libFuzzer target for the input-script parser (`--script FILE`). Every input must parse
// or give one error naming the line; an error never carries raw bytes of the input
// (control characters and bytes outside ASCII are escaped), and a parsed script is
// sorted by frame.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/ui/script_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ts::ScriptParseResult r = ts::ParseScript(text, "fuzz.script");
  if (!r.error.empty()) {
    if (!r.commands.empty() || r.error.rfind("fuzz.script:", 0) != 0) std::abort();
    for (char c : r.error) {
      auto u = static_cast<unsigned char>(c);
      if (u < 0x20 || u >= 0x7f) std::abort();
    }
    return 0;
  }
  for (size_t i = 1; i < r.commands.size(); ++i)
    if (r.commands[i - 1].frame > r.commands[i].frame) std::abort();
  for (const auto& c : r.commands)
    if (c.frame > ts::ScriptPlayer::kMaxFrame || c.line < 1) std::abort();
  return 0;
}
