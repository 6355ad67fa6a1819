#pragma once
// The scenes of the whole game and the content they are built from: "Splash" (the first
// scene), "Loading", "MainScene" (the menu frame), the menu page "MainMenu", one scene
// per level and "InGameMenu".
#include <filesystem>
#include <iosfwd>
#include <string>

#include "battle/session/level_scene.h"
#include "battle/session/hero_templates.h"
#include "battle/rewards/rewards_content.h"
#include "battle/waves/level_waves.h"
#include "content/engine_settings.h"
#include "platform/engine.h"
#include "profile/profile_content.h"

namespace ts {

/// Everything the game's scenes are built from, loaded and checked before anything is
/// created. Lives as long as the engine that uses it (the scenes refer to it).
struct GameContent {
  std::filesystem::path dir;
  EngineSettings engine;
  ProfileContent profile;
  LevelScenes levels;
  LevelWaves waves;
  RewardsContent rewards;
  HeroTemplates heroes;
  GameContent() = default;
  GameContent(const GameContent&) = delete;
  GameContent& operator=(const GameContent&) = delete;
};
/// False, with "content error: ..." (file and JSON path) on `err`, on the first problem.
bool LoadGameContent(GameContent& c, const std::filesystem::path& dir, std::ostream& err);

/// Applies the engine settings (layers, collision matrix, tags) and registers "Splash",
/// "Loading", "MainScene", "MainMenu", every level scene and "InGameMenu".
void RegisterGameScenes(Engine& engine, const GameContent& content);

/// Registers the scenes and loads "Splash": the game from its first frame.
void StartGame(Engine& engine, const GameContent& content);

}  // namespace ts
