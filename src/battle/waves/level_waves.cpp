/*
 * Gathers the enemy spawners of all levels from the content and registers a hook that builds the
 * right ones into each level scene. ParseLevelWaves fills the enemies, the preset waves and the
 * spawner kinds; LoadLevelSpawners then adds the generator's settings and the per-level files,
 * which it reads against those enemies. Faults found on the way are thrown as ContentError, so a
 * level is refused at load and not in the middle of a battle.
 */
#include "battle/waves/level_waves.h"

#include <algorithm>
#include <sstream>

#include "battle/waves/wave_builders.h"
#include "battle/weapons/weapon_content.h"

namespace ts {

namespace {
constexpr float kHeroSpawnMargin = 1.5f;
}  // namespace

const LevelSpawnersDef* LevelWaves::FindSpawners(const std::string& nameScene) const {
  auto it = spawners.find(nameScene);
  return it == spawners.end() ? nullptr : &it->second;
}

// A scene missing from the map counts as "preset". ParseLevelWaves fills kinds and byScene
// together, so the build hook then finds no preset waves for it either.
std::string LevelWaves::KindOf(const std::string& nameScene) const {
  auto it = kinds.find(nameScene);
  return it == kinds.end() ? "preset" : it->second;
}

const WaveSpawnerDef* LevelWaves::Find(const std::string& nameScene) const {
  auto it = byScene.find(nameScene);
  return it == byScene.end() ? nullptr : &it->second;
}

LevelWaves ParseLevelWaves(const LevelScenes& levels, std::vector<EnemyDef> enemies,
                           const std::vector<std::string>& effects) {
  LevelWaves out;
  // Moved in first, because the spawners below are parsed against out.enemies; the parameter must
  // not be read after this.
  out.enemies = std::move(enemies);
  for (const LevelSceneDef& level : levels.levels) {
    // Asked of every level, even one whose "power" or "timetable" spawner means its preset waves
    // will not be built.
    if (!level.waves) throw ContentError(level.file, "/waves", "the level's wave spawner (a \"waves\" member)");
    const Arena* arena = levels.FindArena(level.arena);
    if (!arena) throw ContentError(level.file, "/arena", "a known arena");
    // The hero's body must fit on the ground where it starts, a tank's half-length in.
    if (!arena->OnGround(level.heroSpawn, kHeroSpawnMargin)) {
      std::ostringstream s;
      // For an arena 40 units wide the message gives x within +-18.5, which is 20 less the margin.
      // The spawn's second coordinate is the ground's z.
      s << "a hero spawn on the ground of the arena '" << arena->name << "' (x within +-"
        << arena->size.x * 0.5f - kHeroSpawnMargin << ", z within +-" << arena->size.y * 0.5f - kHeroSpawnMargin
        << "), found [" << level.heroSpawn.x << ", " << level.heroSpawn.y << "]";
      throw ContentError(level.file, "/hero/spawn", s.str());
    }
    out.byScene[level.nameScene] = ParseWaveSpawner(*level.waves, out.enemies, *arena, effects);
    out.kinds[level.nameScene] = level.spawner;
  }
  return out;
}

// Call it after out.enemies is filled: both the generator's file and the level files are parsed
// against that list. An exception leaves out partly filled.
void LoadLevelSpawners(LevelWaves& out, const std::filesystem::path& contentDir, const LevelScenes& levels,
                       const std::vector<std::string>& effects) {
  namespace fs = std::filesystem;
  const fs::path dir = contentDir / "waves";
  out.power = ParsePowerWaves(LoadJsonFile(dir / "power.json", "waves/power.json"), out.enemies);
  std::vector<std::string> bonusKinds;
  {
    // The kinds listed in the rewards file go to ParseLevelSpawners. Each member on the way is
    // optional; without them the list is simply empty.
    JsonNode rewards = LoadJsonFile(contentDir / "rewards" / "rewards.json", "rewards/rewards.json");
    if (auto drops = rewards.Optional("drops"))
      if (auto bonuses = drops->Optional("bonuses"))
        for (const JsonNode& b : bonuses->Items())
          if (auto k = b.Optional("kind")) bonusKinds.push_back(k->String());
  }
  // With an error_code a missing folder does not throw here; the loop at the end still refuses a
  // level that needs a file from it.
  std::error_code ec;
  if (fs::is_directory(dir / "levels", ec)) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir / "levels", ec))
      if (entry.path().extension() == ".json") files.push_back(entry.path());
    // Directory order is unspecified. Sorting makes the load order, and so the first fault
    // reported, the same on every run.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
      const std::string display = "waves/levels/" + f.filename().string();
      // The file name is the link to the level: a file X.json holds the spawners of the level
      // scene X.
      const std::string scene = f.stem().string();
      const LevelSceneDef* level = levels.Find(scene);
      if (!level) throw ContentError(display, "", "the name of a level of levels.json (not '" + scene + "')");
      const Arena* arena = levels.FindArena(level->arena);
      if (!arena) throw ContentError(level->file, "/arena", "a known arena");
      out.spawners[scene] = ParseLevelSpawners(LoadJsonFile(f, display), *level, *arena, out.enemies, effects, bonusKinds);
    }
  }
  // Runs once all files are read and catches the opposite fault, a level that asks for another
  // spawner but has no file. A preset level may have a file or do without.
  for (const LevelSceneDef& level : levels.levels)
    if (level.spawner != "preset" && !out.spawners.count(level.nameScene))
      throw ContentError(level.file, "/spawner",
                         "a file waves/levels/" + level.nameScene + ".json with the level's " + level.spawner + " spawner");
}

LevelWaves LoadLevelWaves(const std::filesystem::path& contentDir, const LevelScenes& levels) {
  std::vector<std::string> effects;
  for (const EffectDef& e : LoadWeaponContent(contentDir).effects) effects.push_back(e.id);
  LevelWaves out = ParseLevelWaves(levels, LoadEnemyContent(contentDir), effects);
  LoadLevelSpawners(out, contentDir, levels, effects);
  return out;
}

LevelWaves LoadLevelWaves(const std::filesystem::path& contentDir) {
  return LoadLevelWaves(contentDir, LoadLevelScenes(contentDir));
}

void AddWaveSpawnersToLevelScenes(LevelScenes& levels, const LevelWaves& waves) {
  // The hook keeps a reference and looks the level up when its scene is built, not when the hook
  // is registered.
  levels.buildHooks.Add("waves", LevelBuildPhase::waves, [&waves](Engine& engine, const LevelSceneDef& def) {
    const std::string kind = waves.KindOf(def.nameScene);
    if (kind == "preset")
      if (const WaveSpawnerDef* w = waves.Find(def.nameScene)) BuildWaveSpawner(engine, *w);
    if (kind == "power") BuildPowerWaves(engine, waves.power);
    // Not tied to one kind: a preset or power level with a file gets these objects beside its own
    // spawner. The last argument is true for a timetable level alone.
    if (const LevelSpawnersDef* s = waves.FindSpawners(def.nameScene)) BuildLevelSpawners(engine, *s, def.nameScene, kind == "timetable");
  });
}

}  // namespace ts
