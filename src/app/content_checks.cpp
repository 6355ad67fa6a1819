/*
 * Builds one ordered list of named checks, each a lambda that runs a loader over the content
 * folder and drops what it loaded, so a check passes when nothing is thrown. Start-up runs this
 * list before a game run and stops if the result is not zero; the content check command runs it
 * with default arguments. Only the arena entry depends on those arguments, because it alone can
 * use the navmesh cache.
 */
#include <iostream>

#include "app/commands.h"
#include "app/demo_scene.h"
#include "battle/bosses/boss_builders.h"
#include "battle/enemies/enemy_content.h"
#include "battle/waves/level_waves.h"
#include "battle/core/battle_content.h"
#include "battle/session/level_scene.h"
#include "battle/session/hero_templates.h"
#include "battle/rewards/rewards_content.h"
#include "battle/skills/skill_content.h"
#include "battle/weapons/weapon_content.h"
#include "content/arena.h"
#include "content/content_check.h"
#include "content/json_reader.h"
#include "content/engine_settings.h"
#include "loot/loot_content_check.h"
#include "profile/profile_content.h"

namespace ts {

ContentChecks AllContentChecks(const std::filesystem::path& navCacheDir, bool writeCache) {
  ContentChecks checks;
  // No loader stands behind this entry: the two reads are made for their checks alone. A
  // contentVersion of 1000 is in range, 1001 is not.
  checks.Add("content.json", [](const std::filesystem::path& dir) {
    auto root = LoadJsonFile(dir / "content.json", "content.json");
    root["game"].Name();
    root["contentVersion"].Int(1, 1000);
  });
  checks.Add("demo.json", [](const std::filesystem::path& dir) { LoadDemoSettings(dir); });
  checks.Add("physics.json", [](const std::filesystem::path& dir) { LoadEngineSettings(dir); });
  // Both values are captured by copy because the lambda runs after this function has returned,
  // when a reference to the default, temporary path would dangle.
  checks.Add("arenas", [navCacheDir, writeCache](const std::filesystem::path& dir) {
    for (const Arena& a : LoadAllArenas(dir)) CheckArenaBakes(a, {}, navCacheDir, writeCache);
  });
  checks.Add("tanks.json", [](const std::filesystem::path& dir) { LoadTankCatalogue(dir); });
  checks.Add("upgrade_prices.json", [](const std::filesystem::path& dir) { LoadUpgradePrices(dir); });
  checks.Add("chests.json", [](const std::filesystem::path& dir) { LoadChests(dir); });
  checks.Add("passive_skills.json", [](const std::filesystem::path& dir) { LoadPassiveSkills(dir); });
  checks.Add("levels.json", [](const std::filesystem::path& dir) { LoadLevels(dir); });
  checks.Add("chest loot tables", [](const std::filesystem::path& dir) { CheckChestContent(dir); });
  checks.Add("new_player.json", [](const std::filesystem::path& dir) { LoadNewPlayer(dir); });
  checks.Add("weapons", [](const std::filesystem::path& dir) { LoadWeaponContent(dir); });
  checks.Add("enemies", [](const std::filesystem::path& dir) { LoadEnemyContent(dir); });
  checks.Add("level waves", [](const std::filesystem::path& dir) { LoadLevelWaves(dir); });
  checks.Add("battle.json", [](const std::filesystem::path& dir) { LoadBattleContent(dir); });
  checks.Add("skills", [](const std::filesystem::path& dir) { CheckHeroSkills(dir); });
  // CheckBossSkills returns its problems as a list instead of throwing, so this entry turns the
  // first one into a ContentError to fail like the others. With three problems just the first is
  // reported, and the next shows up once that is mended. The enemies are loaded again here, as no
  // entry hands its result to another.
  checks.Add("boss skills", [](const std::filesystem::path& dir) {
    const std::vector<std::string> problems = CheckBossSkills(LoadEnemyContent(dir), dir);
    if (!problems.empty()) throw ContentError("enemies/", "", problems.front());
  });
  checks.Add("heroes.json", [](const std::filesystem::path& dir) { LoadHeroTemplates(dir); });
  checks.Add("rewards/rewards.json", [](const std::filesystem::path& dir) { LoadRewardsContent(dir); });
  checks.Add("levels", [](const std::filesystem::path& dir) { LoadLevelScenes(dir); });
  checks.Add("profile references", [](const std::filesystem::path& dir) { LoadProfileContent(dir); });
  return checks;
}

int RunContentCheck(std::ostream& out, std::ostream& err) { return AllContentChecks().RunAll(ContentDir(), out, err); }

}  // namespace ts
