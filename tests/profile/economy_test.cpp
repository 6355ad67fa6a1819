// Earning and spending: chests, loot, cards, boosters and upgrades.
#include <gtest/gtest.h>

#include "profile/profile_commit.h"
#include "tests/profile/profile_fixture.h"

namespace ts::testing {
namespace {

// Exercises the player's inventory, boosters and garage through PlayerManager, checking both the
// values in memory and what reaches the save files. Tests set up a state by writing to fields
// directly, call one operation, then compare; Restart() reads the profile back to show that a
// change was saved. Chest entries are held through pointers, so this helper copies them out for
// comparison by value. WriteCounter watches the commit steps to count saves of one file.
std::vector<ChestData> Chests(const PlayerManager& pm) {
  std::vector<ChestData> out;
  for (const auto& c : *pm.inventory.chests) out.push_back(*c);
  return out;
}

/// Counts the atomic writes of one save file.
// Counts the times a save file is replaced by a new one.
struct WriteCounter {
  explicit WriteCounter(std::string name) {
    // The name is captured by value, as the parameter is gone once the constructor returns. The
    // hook is a single global slot, so only one counter can be active at a time.
    SetCommitFaultHook([this, name](CommitStep s, const std::filesystem::path& p) {
      if (s == CommitStep::Replace && p.filename() == name) ++count;
      // False lets the commit go ahead, so counted saves still reach the disk.
      return false;
    });
  }
  // The hook holds a pointer to this counter, so it must be removed before the counter goes away.
  ~WriteCounter() { SetCommitFaultHook(nullptr); }
  int count = 0;
};

// An award or removal changes an entry of the same level only while that entry's value is
// positive; otherwise it appends one. So 2, then -3, leaves -1, and a further award of 1 starts a
// second entry instead of bringing the first to 0.
TEST_F(ProfileFixture, DropChestCounts) {
  using Op = std::pair<int, int>;  // value, level
  struct Case {
    const char* name;
    std::vector<Op> ops;
    std::vector<ChestData> expected;
  };
  std::string drop = "Drop";
  Case cases[] = {
      {"two awards of 2 at level 3 make one entry of 4", {{2, 3}, {2, 3}}, {{drop, 4, 3}}},
      {"removing past zero, then an award appends", {{2, 3}, {-3, 3}, {1, 3}}, {{drop, -1, 3}, {drop, 1, 3}}},
      {"removing with no positive entry appends a negative one", {{-2, 1}}, {{drop, -2, 1}}},
      {"a zero award appends an entry of 0", {{0, 2}, {1, 2}}, {{drop, 0, 2}, {drop, 1, 2}}},
      {"levels are kept apart", {{1, 0}, {1, 1}, {1, 0}}, {{drop, 2, 0}, {drop, 1, 1}}},
  };
  PlayerManager& pm = Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one player, so entries left from the previous case would be merged into this
    // one.
    pm.ResetChestData();
    for (auto [value, level] : c.ops) pm.AddChestToInventory(TypeChest::Drop, value, level);
    EXPECT_EQ(Chests(pm), c.expected);
  }
  pm.ResetChestData();
  pm.AddChestToInventory(TypeChest::Buy, 3, 0);  // only Drop chests are kept
  EXPECT_TRUE(pm.inventory.chests->empty());
  pm.IncDropChest("Drop", 2, 4);
  EXPECT_EQ(Restart().inventory.chests->size(), 1u);  // saved
}

TEST_F(ProfileFixture, LootAddsGoldGemsAndCardsAndWritesThreeTimes) {
  PlayerManager& pm = Start();
  pm.inventory.cards->Set("TankR", 2);
  LootMap loot;
  loot.Set("gold", 100);
  loot.Set("gems", 5);
  loot.Set("TankE", 4);  // a new card entry
  loot.Set("TankR", 3);
  loot.Set("NotATank", 1);  // still lands in the map
  // Created after Start(), so that saves made while starting up are not counted.
  WriteCounter writes("Inventory.gd");
  pm.AddLootToInventory(loot);
  // Five loot entries make three writes, so the cards are not saved one by one.
  EXPECT_EQ(writes.count, 3);
  EXPECT_EQ(pm.inventory.gold, 200);
  EXPECT_EQ(pm.inventory.gems, 15);
  EXPECT_EQ(pm.GetCountCardsForTank("TankE"), 4);
  EXPECT_EQ(pm.GetCountCardsForTank("TankR"), 5);
  EXPECT_EQ(pm.GetCountCardsForTank("NotATank"), 1);
  EXPECT_EQ(pm.GetCountCardsForTank("Tank1"), 0);
  EXPECT_EQ(Restart().GetCountCardsForTank("TankE"), 4);
}

TEST_F(ProfileFixture, CardsOnlyChangeForAnExistingEntry) {
  PlayerManager& pm = Start();
  WriteCounter writes("Inventory.gd");
  pm.IncCountCards("TankL", 3);
  EXPECT_FALSE(pm.inventory.cards->Contains("TankL"));
  EXPECT_EQ(writes.count, 1);  // still saves
  pm.inventory.cards->Set("TankL", 1);
  pm.IncCountCards("TankL", -4);
  // Counts are not held at zero: 1 - 4 leaves -3.
  EXPECT_EQ(pm.GetCountCardsForTank("TankL"), -3);
}

// Amounts stop at the limit instead of wrapping: INT32_MAX - 1 plus 10 stays at INT32_MAX, and the
// negative side does the same.
TEST_F(ProfileFixture, AmountsHoldAtTheInt32Limits) {
  PlayerManager& pm = Start();
  pm.inventory.gold = INT32_MAX - 1;
  pm.IncGold(10);
  EXPECT_EQ(pm.inventory.gold, INT32_MAX);
  pm.inventory.gems = INT32_MIN + 1;
  pm.IncGems(-10);
  EXPECT_EQ(pm.inventory.gems, INT32_MIN);
}

TEST_F(ProfileFixture, Boosters) {
  struct Case {
    int type;
    BoostersData expected;
  } cases[] = {{0, {true, false, false, false}}, {1, {true, false, false, false}}, {2, {false, true, false, false}},
               {3, {false, false, true, false}}, {4, {false, false, false, true}},  {99, {true, false, false, false}}};
  PlayerManager& pm = Start();
  for (const auto& c : cases) {
    // Activating a booster leaves the others on, so each case has to start from none. Types
    // outside 2 to 4, such as 0 and 99, turn on the first flag.
    pm.ResetBoosters();
    pm.ActivateBooster(c.type);
    EXPECT_EQ(pm.boosters, c.expected) << c.type;
  }
  pm.ActivateBooster(BoosterType::ExtraCash);
  pm.ActivateBooster(BoosterType::ExtraChest);
  EXPECT_TRUE(pm.boosters.extraCash && pm.boosters.extraChest);
  pm.ResetBoosters();
  EXPECT_EQ(pm.boosters, BoostersData{});
}

TEST_F(ProfileFixture, UpgradeAvailability) {
  // Tank1 Common, max level 5; level 2 costs 2 cards and 10 gold, level 5 costs 16 and 40.
  struct Case {
    const char* name;
    int level, cards, gold;
    bool available;
  } cases[] = {
      {"enough of both", 1, 2, 10, true},      {"one card short", 1, 1, 10, false}, {"one gold short", 1, 2, 9, false},
      {"to the last level", 4, 16, 40, true}, {"at maxLevel", 5, 999, 999, false}, {"not owned", 0, 999, 999, false},
  };
  PlayerManager& pm = Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The price checked is that of the next level, so level 1 is compared with the cost of level
    // 2. Level 0 means not owned and is refused whatever the player holds.
    pm.GetTankData("Tank1")->level = c.level;
    pm.inventory.cards->Set("Tank1", c.cards);
    pm.inventory.gold = c.gold;
    EXPECT_EQ(pm.IsAvailableUpgradeTank("Tank1"), c.available);
  }
  EXPECT_FALSE(pm.IsAvailableUpgradeTank("Nope"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "ERROR tankId = Nope   tankInfo =    tankData = "));
  // Tank1 at its maximum can't be the one that qualifies, which leaves TankR to decide the result:
  // with 2 cards it needs exactly 20 gold, so 19 fails.
  pm.GetTankData("Tank1")->level = 5;
  pm.GetTankData("TankR")->level = 1;
  pm.inventory.cards->Set("TankR", 2);
  pm.inventory.gold = 20;
  EXPECT_TRUE(pm.IsAvailableUpgradeAnyTank());
  pm.inventory.gold = 19;
  EXPECT_FALSE(pm.IsAvailableUpgradeAnyTank());
}

TEST_F(ProfileFixture, IncreaseTankLevelStopsAtMaxLevelAndStillSaves) {
  PlayerManager& pm = Start();
  EXPECT_EQ(pm.IncreaseTankLevel("TankL"), 1);  // bought: level 0 -> 1, now owned and sorted
  EXPECT_EQ(pm.GetTankData("TankL")->level, 1);
  pm.GetTankData("Tank1")->level = 5;
  // Placed after the TankL purchase so that only the save made by the call at the maximum is
  // counted.
  WriteCounter writes("Garage.gd");
  EXPECT_EQ(pm.IncreaseTankLevel("Tank1"), 5);
  EXPECT_EQ(writes.count, 1);
  // The 5 was set only in memory above, so reading it back shows that the call which raised
  // nothing still wrote the garage.
  EXPECT_EQ(Restart().GetTankData("Tank1")->level, 5);
}

}  // namespace
}  // namespace ts::testing
