// The kind a level cell shows: survival for a timetable level, boss for waves that bring
// a general, nothing for plain waves.
#include <gtest/gtest.h>

#include "content/json_reader.h"
#include "screens/menu/pregame_levels_scroll.h"

namespace ts::testing {
namespace {

TEST(LevelKindTagTest, SurvivalBossOrNothing) {
  const std::string plain =
      R"({"waves": [{"randomWavesContainer": [{"presetGroups": [{"presetGroup": [{"tank": "LineTank"}]}]}]}]})";
  const std::string boss =
      R"({"waves": [{"randomWavesContainer": [{"presetGroups": [{"presetGroup": [{"tank": "LineTank"},
          {"tank": "General"}]}]}]}]})";
  struct Case {
    const char* spawner;
    std::string waves;
    const char* tag;
  } cases[] = {{"preset", plain, ""}, {"preset", boss, "BOSS"}, {"timetable", plain, "SURVIVAL"}, {"power", boss, ""}};
  for (const Case& c : cases) {
    LevelSceneDef def;
    def.spawner = c.spawner;
    def.waves = ParseJson(c.waves, "levels/Level1.json");
    EXPECT_EQ(LevelKindTag(def, {"General", "Warlord"}), c.tag) << c.spawner << " " << c.waves;
  }
}

}  // namespace
}  // namespace ts::testing
