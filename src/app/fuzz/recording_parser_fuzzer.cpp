// libFuzzer target for the recording reader of `treadstorm replay FILE`: the header, then
// the script lines, as the replay reads them. Every input is read or refused with one
// error naming the file and line; a header that is read writes back to the same header,
// and the script's frames are in order and within the script player's range.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/recording_header.h"
#include "platform/ui/script_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  std::optional<ts::RecordingHeader> h = ts::ParseHeader(text, "fuzz.txt", &error);
  if (!h) {
    if (error.rfind("fuzz.txt:", 0) != 0) std::abort();
    return 0;
  }
  if (h->level < 1 || h->width < 1 || h->height < 1 || h->width > 16384 || h->height > 16384 || !(h->frameStep > 0) ||
      h->frameStep > 1 || h->tank.empty() || h->profileJson.empty())
    std::abort();
  if (h->command != "battle" && h->command != "play" && h->command != "game") std::abort();
  // What the recorder would write for this header reads back as the same header.
  std::string again = ts::FormatHeader(*h);
  std::string error2;
  std::optional<ts::RecordingHeader> h2 = ts::ParseHeader(again, "again.txt", &error2);
  if (!h2 || h2->command != h->command || h2->level != h->level || h2->tank != h->tank || h2->seed != h->seed ||
      h2->pilot != h->pilot || h2->width != h->width || h2->height != h->height || h2->frameStep != h->frameStep ||
      h2->profileJson != h->profileJson)
    std::abort();
  ts::ScriptParseResult r = ts::ParseScript(text, "fuzz.txt");
  if (!r.error.empty()) {
    if (!r.commands.empty() || r.error.rfind("fuzz.txt:", 0) != 0) std::abort();
    return 0;
  }
  for (size_t i = 1; i < r.commands.size(); ++i)
    if (r.commands[i - 1].frame > r.commands[i].frame) std::abort();
  for (const auto& c : r.commands)
    if (c.frame > ts::ScriptPlayer::kMaxFrame || c.line < 1) std::abort();
  return 0;
}
