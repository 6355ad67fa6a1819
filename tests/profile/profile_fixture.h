#pragma once
// A small hand-made catalogue (numbers chosen for the tests, not the authored data) and a
// fixture that creates the profile objects on the engine fixture's data folder.
#include <fstream>
#include <sstream>
#include <string>

#include "platform/files.h"
#include "profile/profile_setup.h"
#include "profile/save_codec.h"
#include "tests/support/engine_fixture.h"

namespace ts::testing {

inline TankInfo TestTank(std::string id, Rarity r, int health = 50, int power = 100, int maxLevel = 5) {
  TankInfo t;
  t.id = std::move(id);
  t.name = t.id;
  t.rarity = r;
  t.health = health;
  t.powerInPercentage = power;
  t.maxLevel = maxLevel;
  return t;
}

inline ProfileContent TestContent() {
  ProfileContent c;
  c.catalogue.tanks = {TestTank("Tank1", Rarity::Common), TestTank("TankR", Rarity::Rare, 60, 110),
                       TestTank("TankE", Rarity::Epic, 70, 120), TestTank("TankL", Rarity::Legendary, 80, 130)};
  c.prices.countCardsForUpgrade = {0, 2, 4, 8, 16};
  c.prices.tanksTypePriceForUpgrades = {{Rarity::Common, 2, {0, 10, 20, 30, 40}},
                                        {Rarity::Rare, 5, {0, 20, 40, 60, 80}},
                                        {Rarity::Epic, 10, {0, 30, 60, 90, 120}},
                                        {Rarity::Legendary, 20, {0, 40, 80, 120, 160}}};
  ChestInfo drop;
  drop.typeChest = TypeChest::Drop;
  drop.lootFromLevels.resize(3);
  c.chests = {drop};
  PassiveSkill armor;
  armor.id = "armor";
  armor.title = "Armor";
  armor.ranks = {{1, 1}, {2, 5}, {3, 10}};
  c.passiveSkills = {armor};
  for (int i = 1; i <= 5; ++i) c.levels.push_back(LevelInfo{"Level" + std::to_string(i)});
  c.newPlayer.inventory.gold = 100;
  c.newPlayer.inventory.gems = 10;
  c.newPlayer.inventory.chests.emplace();
  c.newPlayer.garage.tanks.emplace();
  c.newPlayer.garage.tanks->push_back(MakeBox(TankSavedData{std::string("Tank1"), 1, 0}));
  c.newPlayer.garage.selectedGarageTankId = "";
  c.newPlayer.garage.selectedPlayTankId = "Tank1";
  return c;
}

inline std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::filesystem::path CorpusDir() { return std::filesystem::path(TREADSTORM_SOURCE_DIR) / "tests/profile/corpus"; }

class ProfileFixture : public EngineFixture {
 protected:
  void TearDown() override {
    SetWriteFaultHook(nullptr);
    EngineFixture::TearDown();
  }
  /// Creates the catalogues and the profile, and runs one frame (Start: sort, refresh).
  PlayerManager& Start(const ProfileContent& c = TestContent()) {
    objects = CreateProfileObjects(*engine, c);
    Frames(1);
    return *PlayerManager::instance;
  }
  /// A new engine on the same data folder, started again: what a restart loads.
  PlayerManager& Restart(const ProfileContent& c = TestContent()) {
    NewEngine();
    return Start(c);
  }
  std::filesystem::path File(const char* name) const { return dataDir() / name; }

  ProfileObjects objects;
};

}  // namespace ts::testing
