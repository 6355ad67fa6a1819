#pragma once
// Level scenes: one file per level, "levels/<nameScene>.json", naming the arena and the
// authored fields of the level's scene objects (the battle session, the hero's spawn
// point, the camera rig, the light, the on-screen controls). Each becomes a scene that
// loads by the level's name.
//
//   {
//     "arena": "outpost",
//     "session": {"enableFloatingDamage": true},
//     "hero": {"spawn": [0, -22], "yaw": 0},
//     "camera": {"pitch": 58, ...},          // overrides of battle.json's "camera"
//     "controls": {"joystick": "fixed"},     // overrides of battle.json's "controls"
//     "light": {"pitch": 55, "yaw": -35, "intensity": 1},
//     "waves": {...}                          // the wave spawner's part, kept as it is
//   }
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "battle/core/battle_content.h"
#include "content/arena.h"
#include "content/json_reader.h"
#include "platform/engine.h"

namespace ts {

struct LevelSceneDef {
  std::string file;
  std::string nameScene;
  std::string arena;
  bool enableFloatingDamage = true;
  Vector2 heroSpawn;  // x, z on the ground
  float heroYaw = 0;
  CameraRigDef camera;
  ControlsDef controls;
  float lightPitch = 55, lightYaw = -35, lightIntensity = 1;
  /// The wave spawner's authored part, for the waves subsystem to read.
  std::optional<JsonNode> waves;
};

struct LevelScenes {
  std::vector<LevelSceneDef> levels;   // in the order of levels.json
  std::vector<Arena> arenas;
  BattleContent battle;
  const LevelSceneDef* Find(const std::string& nameScene) const;
  const Arena* FindArena(const std::string& name) const;
  /// Objects of later subsystems (the wave spawner) built into each level scene after
  /// the session; empty: none.
  std::function<void(Engine&, const LevelSceneDef&)> buildExtras;
};

/// One level file; `arenas` are the arena names it may use.
LevelSceneDef ParseLevelScene(const JsonNode& root, const std::string& nameScene, const BattleContent& battle,
                              const std::vector<std::string>& arenas);
/// Every level of levels.json with its file; ContentError (file and JSON path) for a
/// missing file, a bad value or an unknown arena.
LevelScenes LoadLevelScenes(const std::filesystem::path& contentDir);

/// Registers one scene per level, named after it. The content must outlive the engine's
/// use of the scenes.
void RegisterLevelScenes(Engine& engine, const LevelScenes& content);
/// Registers the empty "Loading" scene the battle session waits for.
void RegisterLoadingScene(Engine& engine);

/// Name of the session's spawn-point object in a level scene.
inline constexpr const char* kHeroSpawnName = "HeroSpawn";

}  // namespace ts
