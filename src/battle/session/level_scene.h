#pragma once
// Level scenes: each level definition (core/level_def.h) becomes a scene that loads by
// the level's name. A scene builds the level's arena, then the session's own objects (the
// light, the camera rig, the battle session with the hero's spawn point, the hero's bars
// and the on-screen controls), then the level's build hooks in their stated order.
#include "battle/core/level_def.h"
#include "platform/engine.h"

namespace ts {

/// Registers one scene per level, named after it. The content must outlive the engine's
/// use of the scenes.
void RegisterLevelScenes(Engine& engine, const LevelScenes& content);
/// Registers the empty "Loading" scene the battle session waits for.
void RegisterLoadingScene(Engine& engine);

/// Name of the session's spawn-point object in a level scene.
inline constexpr const char* kHeroSpawnName = "HeroSpawn";

}  // namespace ts
