#include "battle/waves/level_waves.h"

#include <sstream>

#include "battle/waves/wave_builders.h"
#include "battle/weapons/weapon_content.h"

namespace ts {

namespace {
constexpr float kHeroSpawnMargin = 1.5f;
}  // namespace

const WaveSpawnerDef* LevelWaves::Find(const std::string& nameScene) const {
  auto it = byScene.find(nameScene);
  return it == byScene.end() ? nullptr : &it->second;
}

LevelWaves ParseLevelWaves(const LevelScenes& levels, std::vector<EnemyDef> enemies,
                           const std::vector<std::string>& effects) {
  LevelWaves out;
  out.enemies = std::move(enemies);
  for (const LevelSceneDef& level : levels.levels) {
    if (!level.waves) throw ContentError(level.file, "/waves", "the level's wave spawner (a \"waves\" member)");
    const Arena* arena = levels.FindArena(level.arena);
    if (!arena) throw ContentError(level.file, "/arena", "a known arena");
    // The hero's body must fit on the ground where it starts, a tank's half-length in.
    if (!arena->OnGround(level.heroSpawn, kHeroSpawnMargin)) {
      std::ostringstream s;
      s << "a hero spawn on the ground of the arena '" << arena->name << "' (x within +-"
        << arena->size.x * 0.5f - kHeroSpawnMargin << ", z within +-" << arena->size.y * 0.5f - kHeroSpawnMargin
        << "), found [" << level.heroSpawn.x << ", " << level.heroSpawn.y << "]";
      throw ContentError(level.file, "/hero/spawn", s.str());
    }
    out.byScene[level.nameScene] = ParseWaveSpawner(*level.waves, out.enemies, *arena, effects);
  }
  return out;
}

LevelWaves LoadLevelWaves(const std::filesystem::path& contentDir, const LevelScenes& levels) {
  std::vector<std::string> effects;
  for (const EffectDef& e : LoadWeaponContent(contentDir).effects) effects.push_back(e.id);
  return ParseLevelWaves(levels, LoadEnemyContent(contentDir), effects);
}

LevelWaves LoadLevelWaves(const std::filesystem::path& contentDir) {
  return LoadLevelWaves(contentDir, LoadLevelScenes(contentDir));
}

void AddWaveSpawnersToLevelScenes(LevelScenes& levels, const LevelWaves& waves) {
  levels.buildHooks.Add("waves", LevelBuildPhase::waves, [&waves](Engine& engine, const LevelSceneDef& def) {
    if (const WaveSpawnerDef* w = waves.Find(def.nameScene)) BuildWaveSpawner(engine, *w);
  });
}

}  // namespace ts
