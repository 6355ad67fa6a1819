/*
 * Loads the game's content and registers the scenes built from it. LoadGameContent must succeed
 * first; StartGame then registers everything and loads "Splash". The scenes are handed parts of
 * the same GameContent, so it has to stay alive and in place while the engine runs.
 */
#include "screens/flow/game_scenes.h"

#include <memory>
#include <ostream>

#include "battle/rewards/rewards_scene.h"
#include "battle/skills/button_skill.h"
#include "battle/weapons/weapon_content.h"
#include "content/json_reader.h"
#include "platform/log.h"
#include "platform/scene_manager.h"
#include "screens/common/loading_screen_manager.h"
#include "screens/flow/splash_screen.h"
#include "screens/menu/base_main_menu.h"
#include "screens/menu/garage.h"
#include "screens/menu/inventory_page.h"
#include "screens/menu/shop.h"
#include "battle/skills/skill_content.h"
#include "screens/menu/new_main_menu.h"
#include "screens/ingame/in_game_menu.h"

namespace ts {

bool LoadGameContent(GameContent& c, const std::filesystem::path& dir, std::ostream& err) {
  c.dir = dir;
  // The order matters: waves are read against the levels, and spawners, rewards and skill buttons
  // are then added to those level scenes. A ContentError at any step ends the load with `c` partly
  // filled, so do not use it after false.
  try {
    c.engine = LoadEngineSettings(dir);
    c.profile = LoadProfileContent(dir);
    c.levels = LoadLevelScenes(dir);
    c.waves = LoadLevelWaves(dir, c.levels);
    AddWaveSpawnersToLevelScenes(c.levels, c.waves);
    c.rewards = LoadRewardsContent(dir);
    AddRewardsToLevelScenes(c.levels, c.rewards);
    AddSkillButtonsToLevelScenes(c.levels, c.profile.levels);
    WeaponContent weapons = LoadWeaponContent(dir);
    // The hero templates are loaded with the known gun ids and the catalogue, so weapons and
    // profile come before them.
    std::vector<std::string> guns;
    for (const GunDef& g : weapons.guns) guns.push_back(g.id);
    c.heroes = LoadHeroTemplates(dir, c.profile.catalogue, guns);
  } catch (const ContentError& e) {
    err << "content error: " << e.what() << "\n";
    return false;
  }
  return true;
}

static void RegisterMenuPages(Engine& engine, const GameContent& content) {
  std::shared_ptr<const SkillLibrary> skills;
  try {
    skills = std::make_shared<const SkillLibrary>(LoadSkillLibrary(content.dir));
  } catch (const ContentError& e) {
    // Checked at start with the rest of the content; a page without it shows skill names.
    Log::Error(std::string("the garage shows skill names only: ") + e.what());
  }
  // `skills` is null here if the library failed to load; the garage is registered all the same.
  RegisterGarageScene(engine, content.heroes, skills);
  RegisterInventoryScene(engine);
  RegisterShopScene(engine);
}

void RegisterGameScenes(Engine& engine, const GameContent& content) {
  ApplyEngineSettings(engine, content.engine);
  RegisterSplashScene(engine, content);
  RegisterLoadingScreenScene(engine);
  // The menu frame shows the start-up notice the game root keeps.
  RegisterMainScene(engine, [] { return GameRoot::instance ? GameRoot::instance->TakeStartupNotice() : std::string(); });
  RegisterMainMenuScene(engine, content.levels, content.heroes, &content.waves);
  RegisterMenuPages(engine, content);
  RegisterLevelScenes(engine, content.levels);
  RegisterInGameMenuScene(engine);
}

void StartGame(Engine& engine, const GameContent& content) {
  RegisterGameScenes(engine, content);
  engine.scenes().LoadScene("Splash");
}

}  // namespace ts
