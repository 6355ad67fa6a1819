#pragma once
// Level definitions: one file per level, "levels/<nameScene>.json", naming the arena and
// the authored fields of the level's scene objects (the battle session, the hero's spawn
// point, the camera rig, the light, the on-screen controls). The session layer builds a
// scene from each (session/level_scene.h); the subsystems above the enemies add their
// objects through named build hooks.
//
//   {
//     "arena": "outpost",
//     "session": {"enableFloatingDamage": true},
//     "hero": {"spawn": [0, -22], "yaw": 0},
//     "camera": {"pitch": 58, ...},          // overrides of battle.json's "camera"
//     "controls": {"joystick": "fixed"},     // overrides of battle.json's "controls"
//     "light": {"pitch": 55, "yaw": -35, "intensity": 1},
//     "waves": {...},                         // the wave spawner's part, kept as it is
//     "spawner": "preset"                     // or "power" (the budget generator) or
//   }                                         // "timetable" (a survival level); see waves/
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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
  /// How the enemies come: "preset" (the "waves" member), "power" (the budget generator)
  /// or "timetable" (a fixed timetable: a survival level).
  std::string spawner = "preset";
};

/// When a level build hook runs. Every hook runs after the session's own objects (the
/// arena, the light, the camera rig, the battle session, the hero's bars and controls);
/// lower phases first, hooks of one phase in the order of their names. So the order of
/// the registering calls never matters.
enum class LevelBuildPhase : int {
  waves = 100,    // the wave spawner
  rewards = 200,  // the perk window, the drop bonuses, the drone
  skills = 300,   // the skill buttons
};

struct LevelBuildHook {
  std::string name;
  LevelBuildPhase phase = LevelBuildPhase::waves;
  std::function<void(Engine&, const LevelSceneDef&)> build;
};

/// The named hooks that add a subsystem's objects to every level scene as it is built.
class LevelBuildHooks {
 public:
  /// Adds a hook. A name already taken is refused with std::invalid_argument: no
  /// subsystem replaces another's hook, and none is added twice.
  void Add(std::string name, LevelBuildPhase phase, std::function<void(Engine&, const LevelSceneDef&)> build);
  bool Has(std::string_view name) const;
  /// The hooks in the order they run.
  const std::vector<LevelBuildHook>& hooks() const { return hooks_; }
  /// Runs every hook on the level scene being built.
  void Run(Engine& engine, const LevelSceneDef& def) const;

 private:
  std::vector<LevelBuildHook> hooks_;
};

struct LevelScenes {
  std::vector<LevelSceneDef> levels;   // in the order of levels.json
  std::vector<Arena> arenas;
  BattleContent battle;
  const LevelSceneDef* Find(const std::string& nameScene) const;
  const Arena* FindArena(const std::string& name) const;
  /// Objects of the subsystems built into each level scene after the session's own.
  LevelBuildHooks buildHooks;
};

/// One level file; `arenas` are the arena names it may use.
LevelSceneDef ParseLevelScene(const JsonNode& root, const std::string& nameScene, const BattleContent& battle,
                              const std::vector<std::string>& arenas);
/// Every level of levels.json with its file; ContentError (file and JSON path) for a
/// missing file, a bad value or an unknown arena.
LevelScenes LoadLevelScenes(const std::filesystem::path& contentDir);

}  // namespace ts
