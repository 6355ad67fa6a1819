// The tank catalogue, the passive skills, and the authored content files.
#include <gtest/gtest.h>

#include "profile/save_json.h"
#include "tests/profile/profile_fixture.h"

namespace ts::testing {
namespace {

// Checks tank stats, upgrade prices and skill ranks against a started profile, then checks the
// loaders that fill such data from JSON. The fixture tests call Start() first and only then read
// the manager singletons, whose data some of them overwrite in place to set up a case. The content
// file tests need no running game: one loads the authored files and looks for gaps in their
// tables, the other feeds broken JSON to the parsers and compares the path each error reports.
TEST_F(ProfileFixture, LevelScaling) {
  Start();
  HeroTanksManager& cat = *HeroTanksManager::instance;
  TankInfo t = TestTank("X", Rarity::Common, 50, 100);
  // Levels of 1 and below give the base value unscaled, so a tank not yet owned (level 0) still
  // has stats to show.
  EXPECT_FLOAT_EQ(cat.GetTankHealth(t, 0), 50);
  EXPECT_FLOAT_EQ(cat.GetTankHealth(t, 1), 50);
  // The expected values fit base * 1.02^(n-1) + step * (n-1), with a step of 15 for health and 1
  // for power: 50 * 1.02 + 15 = 66 here, and 100 * 1.02 + 1 = 103 below.
  EXPECT_FLOAT_EQ(cat.GetTankHealth(t, 2), 66);
  float h3 = cat.GetTankHealth(t, 3);
  // Level 3 gives 50 * 1.0404 + 30 = 82.02. Applying the level 2 step again to 66 would give
  // 82.32, which the upper bound rejects.
  EXPECT_GT(h3, 82.0f);
  EXPECT_LT(h3, 82.1f);
  EXPECT_EQ(static_cast<int>(h3), 82);
  EXPECT_FLOAT_EQ(cat.GetTankPower(t, 1), 100);
  EXPECT_FLOAT_EQ(cat.GetTankPower(t, 2), 103);
  EXPECT_FLOAT_EQ(cat.GetTankPower(t, -4), 100);
}

TEST_F(ProfileFixture, PriceLookups) {
  Start();
  HeroTanksManager& cat = *HeroTanksManager::instance;
  struct CardCase {
    int level, cards;
  } cards[] = {{0, 0}, {1, 0}, {2, 2}, {5, 16}, {6, 0}, {-1, 0}};
  // The level is the one being upgraded to. Levels outside the table, such as 6 or -1, cost 0
  // rather than failing.
  for (auto c : cards) EXPECT_EQ(cat.GetCountCardsForUpgrade(c.level), c.cards) << c.level;

  // Two entries for Common, the first shorter: a level past its end takes the second's price.
  cat.tanksTypePriceForUpgrades = {{Rarity::Common, 3, {0, 10}}, {Rarity::Rare, 9, {0, 50, 60}}, {Rarity::Common, 4, {0, 11, 22, 33}}};
  struct GoldCase {
    Rarity r;
    int level, gold;
  } gold[] = {{Rarity::Common, 2, 10}, {Rarity::Common, 3, 22}, {Rarity::Common, 4, 33}, {Rarity::Common, 5, 0},
              {Rarity::Common, 0, 0},  {Rarity::Rare, 3, 60},   {Rarity::Epic, 2, 0}};
  // Prices are indexed by level - 1. Common level 2 reads index 1 of the first entry, 10; level 3
  // needs index 2, which that entry lacks, so the second gives 22. Level 5 is past both and gives
  // 0, as does a rarity without an entry.
  for (auto c : gold) EXPECT_EQ(cat.GetCountGoldForUpgrade(c.r, c.level), c.gold) << ToString(c.r) << " " << c.level;
  EXPECT_EQ(cat.GetPriceCardInGems(Rarity::Common), 3);  // the first entry of the rarity
  EXPECT_EQ(cat.GetPriceCardInGems(Rarity::Legendary), 0);
}

TEST_F(ProfileFixture, CatalogueLookups) {
  Start();
  HeroTanksManager& cat = *HeroTanksManager::instance;
  EXPECT_EQ(cat.GetTankInfo("TankE")->rarity, Rarity::Epic);
  EXPECT_EQ(cat.GetTankInfo("nope"), nullptr);
  EXPECT_NE(cat.GetChestInfo("Drop"), nullptr);
  EXPECT_EQ(cat.GetChestInfo("Buy"), nullptr);
  EXPECT_EQ(TankInfo::CompareRarity(Rarity::Epic, Rarity::Rare), 1);
  EXPECT_EQ(TankInfo::CompareRarity(Rarity::Common, Rarity::Rare), -1);
  EXPECT_EQ(TankInfo::CompareRarity(Rarity::Rare, Rarity::Rare), 0);
  float maxH = cat.GetMaxHealthAllTanks();
  // The maximum is taken with tanks at their top level, here TankL at level 5, not at base health.
  EXPECT_FLOAT_EQ(maxH, cat.GetTankHealth(*cat.GetTankInfo("TankL"), 5));
  // The template of the selected tank: none registered yet, then one.
  cat.tanks[0].prefab = "HeroTank1";
  // A prefab name alone is not enough: the lookup gives null until a template is registered under
  // that name.
  EXPECT_EQ(cat.GetPrefabCurrentTank(), nullptr);
  GameObject* tmpl = engine->CreateTemplate("HeroTank1");
  engine->RegisterTemplate("HeroTank1", tmpl);
  EXPECT_EQ(cat.GetPrefabCurrentTank(), tmpl);
  PlayerManager::instance->garage.selectedPlayTankId = std::nullopt;
  EXPECT_EQ(cat.GetPrefabCurrentTank(), nullptr);
  // Emptied last, because the prefab checks above still need the first tank. With no tanks both
  // maxima are 0.
  cat.tanks.clear();
  EXPECT_EQ(cat.GetMaxHealthAllTanks(), 0);
  EXPECT_EQ(cat.GetMaxPowerAllTanks(), 0);
}

// The next rank is the first one opening strictly above the level of the tank selected in the
// garage. With ranks opening at 1, 5 and 10, level 4 gives 5, level 5 gives 10, and level 10 or
// more gives 0 for none left.
TEST_F(ProfileFixture, PassiveSkillNextRank) {
  Start();
  PassiveSkillsManager& ps = *PassiveSkillsManager::instance;
  PlayerManager& pm = *PlayerManager::instance;
  pm.garage.selectedGarageTankId = "Tank1";
  struct Case {
    int level, next;
  } cases[] = {{0, 1}, {1, 5}, {4, 5}, {5, 10}, {10, 0}, {99, 0}};
  for (auto c : cases) {
    pm.GetTankData("Tank1")->level = c.level;
    EXPECT_EQ(ps.GetNextLevelOpened("armor"), c.next) << c.level;
  }
  EXPECT_EQ(ps.GetNextLevelOpened("unknown-skill"), 0);
  EXPECT_EQ(ps.GetPassiveSkill("armor", 7)->title, "Armor");
}

TEST(ProfileContentFiles, AuthoredContentLoadsAndIsFair) {
  ProfileContent c = LoadProfileContent(ContentDir());
  EXPECT_GE(c.catalogue.tanks.size(), 8u);
  std::set<Rarity> rarities;
  for (const auto& t : c.catalogue.tanks) rarities.insert(t.rarity);
  EXPECT_EQ(rarities.size(), 4u);
  EXPECT_GE(c.levels.size(), 20u);
  // Every level below the maximum can be priced, for every rarity.
  for (const auto& t : c.catalogue.tanks)
    for (int l = 2; l <= t.maxLevel; ++l) {
      // One usable entry is enough, since a tank's rarity may have several. The size test comes
      // before the read to keep the index in range, and a price of 0 counts as missing because the
      // lookup also returns 0 for no price.
      bool priced = false;
      for (const auto& p : c.prices.tanksTypePriceForUpgrades)
        priced |= p.rarity == t.rarity && static_cast<size_t>(l - 1) < p.prices.size() && p.prices[l - 1] > 0;
      EXPECT_TRUE(priced) << t.id << " level " << l;
      EXPECT_LT(static_cast<size_t>(l - 1), c.prices.countCardsForUpgrade.size());
    }
  // A Drop chest table for every level.
  for (const auto& ch : c.chests)
    if (ch.typeChest == TypeChest::Drop) {
      EXPECT_GE(ch.lootFromLevels.size(), c.levels.size());
    }
}

TEST(ProfileContentFiles, ErrorsNameTheFileAndPath) {
  // One whole tank, then each case breaks one thing of it.
  const OrderedJson tank = OrderedJson::parse(R"({"id": "A", "name": "A", "rarity": "Rare", "countCardsForBuy": 5,
      "prefab": "HeroTank", "health": 50, "powerInPercentage": 100, "moveSpeed": 5, "energy": 200,
      "energyRecoveryInSecond": 100, "armor": 0, "regeneration": 0, "maxLevel": 15, "skill1": "Repair",
      "skill2": "Shield", "passiveSkills": [{"id": "armor"}]})");
  // Supplies valid scale values around the given tanks, so that a reported error can only come
  // from the tanks.
  auto catalogue = [](std::vector<OrderedJson> tanks) {
    OrderedJson j = {{"hpScale1", 1.02}, {"hpScale2", 15}, {"powerScale1", 1.02}, {"powerScale2", 1}};
    j["tanks"] = tanks;
    return j.dump();
  };
  // Sets a key on a copy of the valid tank, replacing its value or adding a key the format does
  // not know, such as "helth".
  auto with = [&](const char* key, OrderedJson v) {
    OrderedJson t = tank;
    t[key] = std::move(v);
    return t;
  };
  auto without = [&](const char* key) {
    OrderedJson t = tank;
    t.erase(key);
    return t;
  };
  // An assertion, because if the unbroken tank failed to parse, the errors below would prove
  // nothing about the single change in each case.
  ASSERT_NO_THROW(ParseTankCatalogue(ParseJson(catalogue({tank}), "tanks.json")));
  struct Case {
    std::string json;
    std::string path;
  } cases[] = {
      {catalogue({with("rarity", "Shiny")}), "/tanks/0/rarity"},
      {catalogue({with("helth", 5)}), "/tanks/0/helth"},
      {catalogue({tank, tank}), "/tanks/1/id"},
      {catalogue({with("maxLevel", 0)}), "/tanks/0/maxLevel"},
      // Required keys are never silently defaulted.
      {catalogue({without("health")}), "/tanks/0/health"},
      {catalogue({without("moveSpeed")}), "/tanks/0/moveSpeed"},
      {catalogue({without("maxLevel")}), "/tanks/0/maxLevel"},
      {catalogue({without("skill1")}), "/tanks/0/skill1"},
      {catalogue({without("energy")}), "/tanks/0/energy"},
      {catalogue({without("passiveSkills")}), "/tanks/0/passiveSkills"},
      {R"({"tanks": []})", "/hpScale1"},
  };
  // A missing key is reported at the path where it should have been, and a repeated tank id at the
  // second tank, hence /tanks/1/id.
  for (const auto& c : cases) {
    try {
      ParseTankCatalogue(ParseJson(c.json, "tanks.json"));
      ADD_FAILURE() << c.json;
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), "tanks.json");
      EXPECT_EQ(e.path(), c.path) << e.what();
    }
  }
  // The icons are optional.
  OrderedJson noIcons = without("icon");
  EXPECT_NO_THROW(ParseTankCatalogue(ParseJson(catalogue({noIcons}), "tanks.json")));
  try {
    // The level is a string where a number is needed; the path has to lead through the nested
    // array to that field.
    ParseNewPlayer(R"({"inventory":{"gold":1,"gems":2,"cards":{},"chests":[],"boosters":null},"garage":{"tanks":[{"id":"T","level":"x","countCards":0}],"selectedGarageTankId":"","selectedPlayTankId":null}})",
                   "new_player.json");
    ADD_FAILURE();
  } catch (const ContentError& e) {
    EXPECT_EQ(e.path(), "/garage/tanks/0/level");
  }
}

}  // namespace
}  // namespace ts::testing
