// The profile's lifecycle, files, garage order and levels.
#include <gtest/gtest.h>

#include "platform/scene_manager.h"
#include "tests/profile/profile_fixture.h"

namespace ts::testing {
namespace {

// Lists the ids in garage order. An empty slot or a missing id becomes a marker text, so a
// comparison fails readably instead of dereferencing null. The tank list itself must be present.
std::vector<std::string> Ids(const GarageData& g) {
  std::vector<std::string> out;
  for (const auto& t : *g.tanks) out.push_back(t ? t->id.value_or("<null id>") : "<null>");
  return out;
}

TEST_F(ProfileFixture, FirstStartWithoutFiles) {
  PlayerManager& pm = Start();
  EXPECT_EQ(pm.inventory.gold, 100);  // authored start
  EXPECT_EQ(pm.inventory.gems, 10);
  // Every catalogue tank is in the garage; only Tank1 is owned; owned first, then rarity.
  EXPECT_EQ(Ids(pm.garage), (std::vector<std::string>{"Tank1", "TankR", "TankE", "TankL"}));
  // Level 0 marks a tank that is in the garage but not owned; the start adds missing catalogue
  // tanks at that level.
  EXPECT_EQ(pm.GetTankData("Tank1")->level, 1);
  EXPECT_EQ(pm.GetTankData("TankL")->level, 0);
  EXPECT_EQ(pm.garage.selectedGarageTankId, "Tank1");
  EXPECT_EQ(pm.gameProgress, (GameProgressData{0, 1}));
  EXPECT_TRUE(log.Contains("ADD NEW TANK = TankR"));
  EXPECT_TRUE(log.Contains("LoadGameProgress = "));
  // Nothing is written until something changes.
  for (const char* f : {"Inventory.gd", "Garage.gd", "GameProgress.gd"}) EXPECT_FALSE(std::filesystem::exists(File(f))) << f;
  EXPECT_FALSE(log.Contains(LogLevel::Error, ""));
}

TEST_F(ProfileFixture, ProfileSurvivesSceneLoadsAndASecondCopyDestroysItself) {
  PlayerManager& pm = Start();
  engine->scenes().Register("Other", SceneDef{{[] {}}});
  engine->scenes().LoadScene("Other");
  Frames(1);
  // The same object must still be the instance after the scene change, not an equal one built
  // again.
  ASSERT_EQ(PlayerManager::instance, &pm);
  GameObject* second = engine->CreateObject("PlayerManager2");
  second->AddComponent<PlayerManager>();
  Frames(1);
  EXPECT_EQ(PlayerManager::instance, &pm);
  EXPECT_EQ(engine->FindObjectsOfType<PlayerManager>().size(), 1u);
  EXPECT_EQ(engine->FindObjectsOfType<HeroTanksManager>().size(), 1u);
}

// The missing tank is added and the whole list sorted again. Retired moves ahead of TankL because
// its level 3 makes it owned, although the catalogue no longer knows it; it is kept, not dropped.
TEST_F(ProfileFixture, GarageFileGainsANewCatalogueTankInItsPlace) {
  // A garage saved before TankE existed, TankR owned.
  GarageData old;
  old.tanks.emplace();
  old.tanks->push_back(MakeBox(TankSavedData{std::string("TankR"), 2, 0}));
  old.tanks->push_back(MakeBox(TankSavedData{std::string("Tank1"), 1, 0}));
  old.tanks->push_back(MakeBox(TankSavedData{std::string("TankL"), 0, 0}));
  old.tanks->push_back(MakeBox(TankSavedData{std::string("Retired"), 3, 0}));  // no longer in the catalogue
  old.selectedGarageTankId = "TankL";
  ASSERT_TRUE(WriteFileAtomic(File("Garage.gd"), EncodeGarage(old).bytes));
  PlayerManager& pm = Start();
  EXPECT_TRUE(log.Contains("ADD NEW TANK = TankE"));
  // Owned by falling health x power (the unknown tank's key is 0), then unowned by rarity.
  EXPECT_EQ(Ids(pm.garage), (std::vector<std::string>{"TankR", "Tank1", "Retired", "TankE", "TankL"}));
  // The selection is stored as an id, so moving the entries does not change it.
  EXPECT_EQ(pm.garage.selectedGarageTankId, "TankL");
}

TEST_F(ProfileFixture, GarageOrderRules) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, int>> tanks;  // id, level
    std::vector<std::string> expected;
  };
  ProfileContent c = TestContent();
  // Equal health, power and rarity to Tank1 give equal sort keys, so the cases can tell whether
  // ties keep their order.
  c.catalogue.tanks.push_back(TestTank("TankC2", Rarity::Common));  // same numbers as Tank1
  c.catalogue.tanks.push_back(TestTank("TankR2", Rarity::Rare, 60, 110));
  Case cases[] = {
      {"ties among owned keep their order", {{"TankC2", 2}, {"Tank1", 2}, {"TankR", 1}, {"TankE", 0}, {"TankL", 0}, {"TankR2", 0}},
       {"TankC2", "Tank1", "TankR", "TankR2", "TankE", "TankL"}},
      {"no owned tank: rarity alone, ties in order",
       {{"TankL", 0}, {"TankR2", 0}, {"TankE", 0}, {"TankR", 0}, {"TankC2", 0}, {"Tank1", 0}},
       {"TankC2", "Tank1", "TankR2", "TankR", "TankE", "TankL"}},
      {"a stronger upgraded tank moves ahead",
       {{"Tank1", 1}, {"TankR", 1}, {"TankC2", 4}, {"TankE", 0}, {"TankL", 0}, {"TankR2", 0}},
       {"TankC2", "TankR", "Tank1", "TankR2", "TankE", "TankL"}},
  };
  Start(c);
  PlayerManager& pm = *PlayerManager::instance;
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.name);
    // The garage is refilled by hand and sorted directly, so each case starts from exactly its own
    // order and levels.
    pm.garage.tanks->clear();
    for (auto [id, level] : cs.tanks) pm.garage.tanks->push_back(MakeBox(TankSavedData{std::string(id), level, 0}));
    pm.SortTanks();
    EXPECT_EQ(Ids(pm.garage), cs.expected);
  }
  // With no candidates the result is null, which callers have to check.
  EXPECT_EQ(pm.GetBestTank({}), nullptr);
}

// Sorting moves the boxes, not the data in them, so a pointer from GetTankData stays good across
// SortTanks. Level 5 makes TankR owned and the strongest, which takes it from second place to
// first and proves that a move happened.
TEST_F(ProfileFixture, SortKeepsEntryAddresses) {
  PlayerManager& pm = Start();
  TankSavedData* r = pm.GetTankData("TankR");
  r->level = 5;
  pm.SortTanks();
  EXPECT_EQ(pm.GetTankData("TankR"), r);
  EXPECT_EQ((*pm.garage.tanks)[0].get(), r);
}

// The first number is the highest level completed, which never falls in these cases; the second is
// the current level, one past it but held at the list's length. Winning 3 from {2, 3} gives {3,
// 4}; winning 9 of 5 levels from {1, 2} gives {5, 5}.
TEST_F(ProfileFixture, CompleteLevel) {
  struct Case {
    GameProgressData before;
    int won;
    GameProgressData after;
  } cases[] = {
      {{0, 1}, 1, {1, 2}},
      {{5, 5}, 3, {5, 5}},  // 5 levels: the next would be 6, held at the last level
      {{2, 3}, 3, {3, 4}},
      {{4, 5}, 5, {5, 5}},  // the last level won: it stays current
      {{1, 2}, 9, {5, 5}},  // past the list: held at its length
  };
  PlayerManager& pm = Start();
  for (const auto& c : cases) {
    pm.gameProgress = c.before;
    pm.CompleteLevel(c.won);
    EXPECT_EQ(pm.gameProgress, c.after) << c.won;
  }
  // CompleteLevel(3) after 5 completed on a longer list moves currentLevel to 6.
  ProfileContent longer = TestContent();
  for (int i = 6; i <= 8; ++i) longer.levels.push_back(LevelInfo{"Level" + std::to_string(i)});
  PlayerManager& pm2 = Restart(longer);
  // The current level follows from the highest completed one, not from the level just won: max(5,
  // 3) + 1 is 6, where 3 + 1 would give 4. With 8 levels the cap does not hide the difference.
  pm2.gameProgress = {5, 2};
  pm2.CompleteLevel(3);
  EXPECT_EQ(pm2.gameProgress, (GameProgressData{5, 6}));
  EXPECT_TRUE(log.Contains("SaveGameProgress"));
  // The file holds it.
  PlayerManager& pm3 = Restart(longer);
  EXPECT_EQ(pm3.gameProgress, (GameProgressData{5, 6}));
}

// A lookup also sets CurrentLevelIndex to the number minus one, even when it finds nothing: 6
// leaves 5 and -3 leaves -4. The index is thus not a valid position in the list after a failed
// lookup.
TEST_F(ProfileFixture, LevelLookups) {
  PlayerManager& pm = Start();
  struct Case {
    int number;
    bool found;
    int index;
  } cases[] = {{0, false, -1}, {1, true, 0}, {5, true, 4}, {6, false, 5}, {-3, false, -4}};
  for (const auto& c : cases) {
    const LevelInfo* l = pm.GetLevelInfo(c.number);
    EXPECT_EQ(l != nullptr, c.found) << c.number;
    EXPECT_EQ(pm.CurrentLevelIndex, c.index) << c.number;
    if (l) {
      EXPECT_EQ(l->nameScene, "Level" + std::to_string(c.number));
    }
  }
  pm.gameProgress.currentLevel = 5;  // the last level
  // After the last level there is no next one, so the last is returned again, with its index 4.
  const LevelInfo* next = pm.GetNextLevelInfo();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->nameScene, "Level5");
  EXPECT_EQ(pm.CurrentLevelIndex, 4);
  pm.gameProgress.currentLevel = 2;
  EXPECT_EQ(pm.GetNextLevelInfo()->nameScene, "Level3");
  EXPECT_EQ(pm.GetCurrentLevelInfo()->nameScene, "Level2");
  EXPECT_EQ(pm.GetCountWavesInLevel(17), 5);
}

// Setting a selection field changes memory alone. Raising a tank's level saves the whole garage,
// and the selection goes to the file with it.
TEST_F(ProfileFixture, SelectionReachesTheFileOnlyWithALevelIncrease) {
  PlayerManager& pm = Start();
  pm.garage.selectedGarageTankId = "TankE";
  pm.garage.selectedPlayTankId = "TankR";
  EXPECT_EQ(Restart().garage.selectedGarageTankId, "Tank1");  // lost: nothing was saved
  // Restart puts a new manager in place, so the instance is fetched again instead of using pm.
  PlayerManager& again = *PlayerManager::instance;
  again.garage.selectedPlayTankId = "TankR";
  again.IncreaseTankLevel("Tank1");
  EXPECT_EQ(Restart().garage.selectedPlayTankId, "TankR");
}

TEST_F(ProfileFixture, DamagedFileAtStartIsSetAsideAndDefaultsUsed) {
  {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the start reads it.
    std::ofstream(File("Inventory.gd"), std::ios::binary) << "not a save file";
  }
  PlayerManager& pm = Start();
  EXPECT_EQ(pm.inventory.gold, 100);
  // The unreadable file is renamed, not deleted, so its content stays available and a later save
  // under the normal name does not overwrite it.
  EXPECT_TRUE(std::filesystem::exists(File("Inventory.gd.damaged")));
  EXPECT_FALSE(std::filesystem::exists(File("Inventory.gd")));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Inventory.gd"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "does not start with a header"));
}

TEST_F(ProfileFixture, ResetDeletesTheFilesAndQuits) {
  PlayerManager& pm = Start();
  bool quit = false;
  // Replaces the real quit action, so the test can see the request and go on running.
  pm.quitApplication = [&] { quit = true; };
  // The first call creates the inventory file; the second turns that file into the backup.
  pm.IncGold(5);
  pm.IncGold(5);  // a backup now exists too
  pm.IncreaseTankLevel("Tank1");
  pm.SetCurrentLevel(3);
  ASSERT_TRUE(std::filesystem::exists(File("Inventory.gd.bak")));
  // Called by its name as text, so renaming the method breaks this call at run time, not at
  // compile time.
  pm.CallMethod("ClickResetData");
  EXPECT_TRUE(quit);
  for (const char* f : {"Inventory.gd", "Inventory.gd.bak", "Garage.gd", "GameProgress.gd"})
    EXPECT_FALSE(std::filesystem::exists(File(f))) << f;
  // The authored 100 plus the two fives. The next start returns to 100 because no file is left to
  // load.
  EXPECT_EQ(pm.inventory.gold, 110);  // memory is not reset
  EXPECT_EQ(Restart().inventory.gold, 100);
}

TEST_F(ProfileFixture, WithoutDataFolderNothingIsWritten) {
  // The old engine is destroyed before the new one is built, so the two never exist together. The
  // new configuration sets a seed but no data folder.
  engine.reset();
  engine = std::make_unique<Engine>(EngineConfig{.seed = kSeed});
  PlayerManager& pm = Start();
  pm.IncGold(10);
  // The change still takes effect in memory; saving ends in a warning.
  EXPECT_EQ(pm.inventory.gold, 110);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "no data folder"));
}

TEST_F(ProfileFixture, CatalogueStartingAfterTheProfileIsFound) {
  // The profile first, the catalogue created later but before the first frame.
  ProfileContent c = TestContent();
  GameObject* pmObj = engine->CreateObject("PlayerManager");
  // Kept inactive while its fields are filled in, so the start-up code sees the garage when the
  // object is activated.
  pmObj->SetActive(false);
  auto* pm = pmObj->AddComponent<PlayerManager>();
  pm->garage = c.newPlayer.garage;
  pmObj->SetActive(true);
  EXPECT_EQ(pm->garage.tanks->size(), 1u);  // no catalogue yet
  GameObject* catObj = engine->CreateObject("HeroTanksManager");
  catObj->SetActive(false);
  catObj->AddComponent<HeroTanksManager>()->SetContent(c.catalogue, c.prices, c.chests);
  HeroTanksManager::instance = nullptr;  // not registered yet: found in the scene
  catObj->SetActive(true);
  // Cleared again after activation, so CheckNewTanks cannot rely on the instance pointer and has
  // to search the scene. It then adds the three missing tanks to the one already there.
  HeroTanksManager::instance = nullptr;
  pm->CheckNewTanks();
  EXPECT_EQ(pm->garage.tanks->size(), 4u);
}

}  // namespace
}  // namespace ts::testing

namespace ts::testing {
namespace {
// Each field gets a value unlike its default, so one that Clone leaves out shows as a mismatch. A
// new authored field needs a line here as well.
TEST_F(ProfileFixture, TemplateCopyKeepsTheAuthoredFields) {
  GameObject* t = engine->CreateTemplate("PlayerManager");
  auto* pm = t->AddComponent<PlayerManager>();
  pm->CurrentLevelIndex = 3;
  pm->inventory.gold = 77;
  pm->gameProgress.currentLevel = 4;
  pm->levels.resize(2);
  pm->quitApplication = [] {};
  std::unique_ptr<Component> c = pm->Clone();
  // c keeps ownership of the clone; this pointer just views it as the concrete type.
  auto* copy = dynamic_cast<PlayerManager*>(c.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->CurrentLevelIndex, 3);
  EXPECT_EQ(copy->inventory.gold, 77);
  EXPECT_EQ(copy->gameProgress.currentLevel, 4);
  EXPECT_EQ(copy->levels.size(), 2u);
  EXPECT_TRUE(copy->quitApplication);
}
}  // namespace
}  // namespace ts::testing
