// libFuzzer target for the content reader: the JSON parser with its caps, the typed
// accessors and every profile content loader. Each input must load or be refused with a
// ContentError naming what was expected; nothing else may escape.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "content/json_reader.h"
#include "profile/profile_content.h"

namespace {

template <class Fn>
void Expect(Fn fn) {
  try {
    fn();
  } catch (const ts::ContentError& e) {
    if (e.expected().empty()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  Expect([&] { ts::ParseNewPlayer(text, "new_player.json"); });
  try {
    ts::JsonNode root = ts::ParseJson(text, "<fuzz>");
    Expect([&] { ts::ParseTankCatalogue(root); });
    Expect([&] { ts::ParseUpgradePrices(root); });
    Expect([&] { ts::ParseChests(root); });
    Expect([&] { ts::ParsePassiveSkills(root); });
    Expect([&] { ts::ParseLevels(root); });
    // The generic accessors on whatever the document holds.
    Expect([&] {
      for (const auto& member : root.Members()) {
        const ts::JsonNode& node = member.second;
        Expect([&] { node.Int(); });
        Expect([&] { node.Float(-1e6f, 1e6f); });
        Expect([&] { node.Vec3(); });
        Expect([&] { node.Vec2(); });
        Expect([&] { node.ColorValue(); });
        Expect([&] { node.Name(); });
        Expect([&] { node.Bool(); });
        Expect([&] { (void)node.Items(); });
      }
    });
  } catch (const ts::ContentError& e) {
    if (e.expected().empty()) std::abort();
  }
  return 0;
}
