// The waves of a level file: what a valid one becomes, and the errors broken ones get.
#include "battle/waves/wave_content.h"

#include <gtest/gtest.h>

#include "battle/waves/level_waves.h"

namespace ts {
namespace {

// A valid file that leaves out one pause and one count, so the defaults are tested too. The broken
// cases are made by replacing pieces of this text, so its spelling and spacing must match their
// `from` strings.
constexpr const char* kWaves = R"({
  "canCallWin": true, "spawnArea": "Spawn", "spawnFX": "SpawnPortal",
  "waves": [
    {"waveDuration": 30, "randomWavesContainer": [
      {"name": "pair", "presetGroups": [
        {"groupSpawnPauseTime": 4, "presetGroup": [{"tank": "LineTank", "count": 2}]},
        {"presetGroup": [{"tank": "Scout", "count": 1}, {"tank": "LineTank"}]}
      ]},
      {"name": "lone", "presetGroups": [{"presetGroup": [{"tank": "Scout", "count": 3}]}]}
    ]}
  ]
})";

std::vector<EnemyDef> Enemies() {
  EnemyDef line, scout;
  line.id = "LineTank";
  line.weight = 10;
  scout.id = "Scout";
  scout.weight = 8;
  return {line, scout};
}

// An arena whose single area, a 4 x 4 square, has the given kind; this lets a test leave the spawn
// area out.
Arena ArenaWith(int area) {
  Arena a;
  a.name = "yard";
  ArenaArea s;
  s.area = area;
  s.points = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  a.areas.push_back(s);
  return a;
}

TEST(WaveContentTest, ParsesPresetsGroupsAndWeights) {
  WaveSpawnerDef d = ParseWaveSpawner(ParseJson(kWaves, "levels/Level1.json"), Enemies(), ArenaWith(kAreaSpawn), {"SpawnPortal"});
  ASSERT_EQ(d.waves.size(), 1u);
  ASSERT_EQ(d.waves[0].presets.size(), 2u);
  const WavePresetDef& pair = d.waves[0].presets[0];
  EXPECT_EQ(pair.name, "pair");
  ASSERT_EQ(pair.groups.size(), 2u);
  EXPECT_FLOAT_EQ(pair.groups[0].groupSpawnPauseTime, 4);
  EXPECT_FLOAT_EQ(pair.groups[1].groupSpawnPauseTime, 5) << "the default pause";
  EXPECT_EQ(pair.groups[1].slots[1].count, 1) << "the default count";
  // LineTank weighs 10 and Scout 8: two LineTanks, a Scout and another LineTank make 38.
  EXPECT_EQ(pair.waveWeight, 2 * 10 + 8 + 10);
  EXPECT_EQ(d.spawnArea, kAreaSpawn);
  // The largest preset decides, not the sum: "pair" brings 2 + 1 + 1 = 4 enemies, "lone" brings 3.
  EXPECT_EQ(d.MaxEnemies(), 4);
}

TEST(WaveContentTest, BrokenWavesNameFileAndPath) {
  struct Case {
    const char* what;
    std::string from, to;
    const char* path;
    // Part of the message to look for. An empty string is found in any text, so those cases check
    // the file and path alone.
    const char* expected;
  } cases[] = {
      {"unknown template", R"("tank": "Scout", "count": 3)", R"("tank": "Ghost", "count": 3)",
       "/waves/0/randomWavesContainer/1/presetGroups/0/presetGroup/0/tank", "enemy template"},
      {"empty preset container", "", R"({"waves": [{"waveDuration": 30, "randomWavesContainer": []}]})",
       "/waves/0/randomWavesContainer", "non-empty"},
      {"negative count", R"("count": 2)", R"("count": -2)", "/waves/0/randomWavesContainer/0/presetGroups/0/presetGroup/0/count",
       ""},
      {"negative pause", R"("groupSpawnPauseTime": 4)", R"("groupSpawnPauseTime": -1)",
       "/waves/0/randomWavesContainer/0/presetGroups/0/groupSpawnPauseTime", ""},
      {"unknown spawn effect", R"("spawnFX": "SpawnPortal")", R"("spawnFX": "Sparkles")", "/spawnFX", "effect id"},
      {"misspelt key", R"("waveDuration": 30)", R"("waveDuraton": 30)", "/waves/0/waveDuraton", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = c.to;  // a whole file when there is nothing to replace
    if (!c.from.empty()) {
      text = kWaves;
      size_t at = text.find(c.from);
      // Stops the test when kWaves has changed and the piece is gone; otherwise the unbroken text
      // would be parsed. The first match is the one replaced, so `"count": 2` hits the first
      // preset.
      ASSERT_NE(at, std::string::npos);
      text.replace(at, c.from.size(), c.to);
    }
    try {
      ParseWaveSpawner(ParseJson(text, "levels/Level3.json"), Enemies(), ArenaWith(kAreaSpawn), {"SpawnPortal"});
      // Reached when the parser throws nothing, which would mean that the broken file was taken.
      ADD_FAILURE() << "accepted";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), "levels/Level3.json");
      EXPECT_EQ(e.path(), c.path) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

TEST(WaveContentTest, AnArenaWithoutTheSpawnAreaIsRefused) {
  try {
    // The file asks for "Spawn" while the arena has just a jump area, so the error must point at
    // /spawnArea and not at the waves.
    ParseWaveSpawner(ParseJson(kWaves, "levels/Level2.json"), Enemies(), ArenaWith(kAreaJump), {"SpawnPortal"});
    ADD_FAILURE() << "accepted";
  } catch (const ContentError& e) {
    EXPECT_EQ(e.path(), "/spawnArea");
    EXPECT_NE(std::string(e.what()).find("no 'Spawn' area"), std::string::npos) << e.what();
  }
}

TEST(WaveContentTest, ShippedLevelsHaveWavesThatGrow) {
  LevelWaves waves = LoadLevelWaves(ContentDir());
  ASSERT_EQ(waves.byScene.size(), 20u);
  // Adds up the first preset of each wave as a measure of a level's strength; the alternatives are
  // ignored. It uses the result of Find unchecked, so it is called after the loop below has made
  // sure that the levels exist.
  auto weight = [&](int level) {
    const WaveSpawnerDef* d = waves.Find("Level" + std::to_string(level));
    int sum = 0;
    for (const WaveDef& w : d->waves) sum += w.presets[0].waveWeight;
    return sum;
  };
  for (int l = 1; l <= 20; ++l) {
    SCOPED_TRACE(l);
    const WaveSpawnerDef* d = waves.Find("Level" + std::to_string(l));
    ASSERT_NE(d, nullptr);
    EXPECT_GE(d->waves.size(), 3u);
    for (const WaveDef& w : d->waves) EXPECT_GE(w.presets.size(), 2u) << "alternative presets per wave";
  }
  // Compares levels 1, 5, 10 and 20, so a level in between may be lighter than the one before it.
  EXPECT_LT(weight(1), weight(5));
  EXPECT_LT(weight(5), weight(10));
  EXPECT_LT(weight(10), weight(20));
}

}  // namespace
}  // namespace ts
