// Bad authored data: every problem names the file and the JSON path.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "battle/core/battle_content.h"
#include "battle/session/level_scene.h"
#include "battle/session/hero_templates.h"
#include "battle/weapons/weapon_content.h"
#include "profile/profile_content.h"

namespace ts::testing {
namespace {

// Reads the file anew on each call, so the damage done for one case cannot leak into the next. A
// missing or malformed file makes the parse throw.
nlohmann::json Shipped(const std::string& file) {
  std::ifstream in(ContentDir() / file);
  return nlohmann::json::parse(in);
}

// One way to break a good file. The damage function edits a parsed copy, path is the JSON path the
// error must name, and mentions is a piece of text the message must also contain.
struct BadCase {
  const char* what;
  std::function<void(nlohmann::json&)> damage;
  const char* path;
  const char* mentions;
};

// Hands back the message of a ContentError so that a table row can search it. Other exception
// types are not caught and end the test as a failure.
std::string ErrorOf(const std::function<void()>& load) {
  try {
    load();
  } catch (const ContentError& e) {
    return e.what();
  }
  return "";
}

TEST(BattleContent, ShippedFilesLoad) {
  std::filesystem::path dir = ContentDir();
  EXPECT_NO_THROW(LoadBattleContent(dir));
  HeroTemplates heroes = LoadHeroTemplates(dir);
  // Heroes and tanks must match in number, so a tank added to the catalogue needs a hero template
  // too.
  EXPECT_EQ(heroes.heroes.size(), LoadTankCatalogue(dir).tanks.size());
  LevelScenes levels = LoadLevelScenes(dir);
  EXPECT_EQ(levels.levels.size(), LoadLevels(dir).size());
}

TEST(BattleContent, EveryGunKindIsCarriedByAHeroOrNamedByATemplate) {
  std::filesystem::path dir = ContentDir();
  WeaponContent weapons = LoadWeaponContent(dir);
  HeroTemplates heroes = LoadHeroTemplates(dir);
  // A set, because several heroes may carry guns of the same class.
  std::set<std::string> carried;
  for (const auto& h : heroes.heroes)
    if (const GunDef* g = weapons.FindGun(h.gun)) carried.insert(g->cls);
  // A class added to GunClasses fails here until some hero's gun uses it. EXPECT keeps the loop
  // going, so one run lists each class that is missing.
  for (const std::string& cls : GunClasses()) EXPECT_TRUE(carried.count(cls)) << cls << " is carried by no hero";
}

TEST(BattleContent, BadHeroTemplatesNameFileAndPath) {
  // The catalogue and the gun ids are what the parser checks references against; the rows with
  // Tank99, Tank10 and DeathRay depend on them.
  TankCatalogue catalogue = LoadTankCatalogue(ContentDir());
  std::vector<std::string> guns;
  for (const GunDef& g : LoadWeaponContent(ContentDir()).guns) guns.push_back(g.id);
  // The rows address heroes by position, so they rely on the order in heroes.json: erasing index 9
  // must leave Tank10 without a hero, and giving entry 1 the tank Tank1 must repeat entry 0. A
  // missing key has no path of its own, so the error names the object that lacks it, as /heroes/1
  // does for gun.
  const BadCase cases[] = {
      {"wrong type", [](auto& j) { j["heroes"][0]["params"]["maxEnergy"] = "lots"; }, "/heroes/0/params/maxEnergy",
       "a number, found string"},
      {"missing key", [](auto& j) { j["heroes"][1].erase("gun"); }, "/heroes/1", "\"gun\""},
      {"unknown gun", [](auto& j) { j["heroes"][2]["gun"] = "DeathRay"; }, "/heroes/2/gun", "DeathRay"},
      {"unknown tank", [](auto& j) { j["heroes"][0]["tank"] = "Tank99"; }, "/heroes/0/tank", "Tank99"},
      {"negative speed", [](auto& j) { j["heroes"][3]["params"]["startMoveSpeed"] = -3; },
       "/heroes/3/params/startMoveSpeed", "found -3"},
      {"negative mass", [](auto& j) { j["heroes"][4]["body"]["mass"] = -1; }, "/heroes/4/body/mass", "found -1"},
      {"tank without hero", [](auto& j) { j["heroes"].erase(9); }, "/heroes", "Tank10"},
      {"two heroes for a tank", [](auto& j) { j["heroes"][1]["tank"] = "Tank1"; }, "/heroes/1/tank", "again"},
      {"misspelt key", [](auto& j) { j["heroes"][0]["params"]["maxEnergie"] = 3; }, "/heroes/0/params/maxEnergie",
       "known members"},
      {"one skill", [](auto& j) { j["heroes"][0]["skills"].erase(1); }, "/heroes/0/skills", "two skill names"},
      {"no energy refill", [](auto& j) { j["heroes"][5]["params"]["energyRecoveryInSecond"] = 0; },
       "/heroes/5/params/energyRecoveryInSecond", "above 0"},
  };
  for (const BadCase& c : cases) {
    nlohmann::json j = Shipped("heroes.json");
    c.damage(j);
    // The edited JSON goes back to text and through ParseJson, which is given the file name that
    // the message must begin its location with.
    std::string e = ErrorOf([&] { ParseHeroTemplates(ParseJson(j.dump(), "heroes.json"), catalogue, guns); });
    // The colon after the path makes the match exact: an error at /heroes/1/gun does not pass for
    // one at /heroes/1.
    EXPECT_NE(e.find(std::string("heroes.json: at ") + c.path + ":"), std::string::npos) << c.what << ": " << e;
    EXPECT_NE(e.find(c.mentions), std::string::npos) << c.what << ": " << e;
  }
}

TEST(BattleContent, BadBattleAndLevelFilesNameFileAndPath) {
  BattleContent battle = LoadBattleContent(ContentDir());
  // Stands in for the arena list, so the level is checked against these two names and moon is
  // refused.
  const std::vector<std::string> arenas = {"outpost", "quarry"};
  // A key missing at the top level is reported at "/", the root. The joystick row replaces the
  // whole controls object, so it works whether or not the level has one.
  const BadCase levelCases[] = {
      {"unknown arena", [](auto& j) { j["arena"] = "moon"; }, "/arena", "moon"},
      {"wrong type", [](auto& j) { j["hero"]["spawn"] = "south"; }, "/hero/spawn", "an array of 2 numbers"},
      {"missing key", [](auto& j) { j.erase("hero"); }, "/", "\"hero\""},
      {"bad joystick", [](auto& j) { j["controls"] = {{"joystick", "wobbly"}}; }, "/controls/joystick", "floating"},
  };
  for (const BadCase& c : levelCases) {
    nlohmann::json j = Shipped("levels/Level1.json");
    c.damage(j);
    std::string e = ErrorOf([&] { ParseLevelScene(ParseJson(j.dump(), "levels/Level1.json"), "Level1", battle, arenas); });
    EXPECT_NE(e.find(std::string("levels/Level1.json: at ") + c.path + ":"), std::string::npos) << c.what << ": " << e;
    EXPECT_NE(e.find(c.mentions), std::string::npos) << c.what << ": " << e;
  }
  // Several rows sit just past a limit: 101 for a percentage, 0 for a wall's health, and a single
  // flat side in a volume. The number 1 is not accepted in place of true, and a range given as 9
  // to 6 is refused rather than swapped.
  const BadCase battleCases[] = {
      {"negative health", [](auto& j) { j["dummy"]["health"] = -5; }, "/dummy/health", "found -5"},
      {"wrong type", [](auto& j) { j["gameManager"]["enableFloatingDamage"] = 1; },
       "/gameManager/enableFloatingDamage", "true or false, found number"},
      {"missing key", [](auto& j) { j["gameManager"]["floatingText"].erase("lifetime"); },
       "/gameManager/floatingText", "\"lifetime\""},
      {"negative speed", [](auto& j) { j["effects"]["tankFire"]["emitters"][0]["speed"] = -2; },
       "/effects/tankFire/emitters/0/speed", "found -2"},
      {"blow-off above 100 %", [](auto& j) { j["hazards"]["wreck"]["turretExplodeProbability"] = 101; },
       "/hazards/wreck/turretExplodeProbability", "found 101"},
      {"blast range backwards", [](auto& j) { j["hazards"]["wreck"]["explosionForceRandomRange"] = {9, 6}; },
       "/hazards/wreck/explosionForceRandomRange", "min <= max"},
      {"flat flame volume", [](auto& j) { j["hazards"]["fireTrap"]["size"] = {3, 0, 3}; },
       "/hazards/fireTrap/size", "every side above 0"},
      {"wall without health", [](auto& j) { j["hazards"]["destroyableWall"]["health"] = 0; },
       "/hazards/destroyableWall/health", "found 0"},
  };
  for (const BadCase& c : battleCases) {
    nlohmann::json j = Shipped("battle.json");
    c.damage(j);
    // Needs no reference lists, unlike the hero and level parsers above.
    std::string e = ErrorOf([&] { ParseBattleContent(ParseJson(j.dump(), "battle.json")); });
    EXPECT_NE(e.find(std::string("battle.json: at ") + c.path + ":"), std::string::npos) << c.what << ": " << e;
    EXPECT_NE(e.find(c.mentions), std::string::npos) << c.what << ": " << e;
  }
}

}  // namespace
}  // namespace ts::testing
