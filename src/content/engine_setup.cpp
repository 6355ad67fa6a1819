// Handing the authored engine settings (engine_settings.h) to an engine.
#include "content/engine_settings.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics/physics_world.h"

namespace ts {

// Taking the last two numbers as scale and offset, 250 health points give 2.5 segments, and a y
// offset of -1 gives visibility 0 while 0 gives 1.
std::vector<MaterialAlias> GameMaterialAliases() {
  using From = MaterialAlias::From;
  return {
      {"_hp", From::Int, std::string(kShaderSegments), 0.01f, 0},
      {"_Alpha", From::OffsetY, std::string(kShaderVisibility), 1, 1},
      {"_Alpha", From::OffsetX, std::string(kShaderPattern), 1, 0},
  };
}

void ApplyEngineSettings(Engine& engine, EngineSettings settings) {
  SetMaterialAliases(GameMaterialAliases());
  engine.SetTags(std::move(settings.tags));
  InstallPhysics(engine, std::move(settings.physics));
}

bool ConfigureEngine(Engine& engine, const std::filesystem::path& contentDir) {
  try {
    // Loading completes before ApplyEngineSettings is entered, so a ContentError from reading
    // leaves the engine untouched. Other exception types pass to the caller.
    ApplyEngineSettings(engine, LoadEngineSettings(contentDir));
    return true;
  } catch (const ContentError& e) {
    Log::Error(std::string("engine settings: ") + e.what() + "; using the built-in layers and tags");
    return false;
  }
}

}  // namespace ts
