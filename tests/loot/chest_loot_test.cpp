// Opening chests: the loot draw from the tables, what reaches the inventory and the save
// files, the view's cells and sums, and the doubling of one entry.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "loot/chest_loot.h"
#include "loot/loot_services.h"
#include "platform/game_object.h"
#include "platform/transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/selectable.h"
#include "profile/profile_commit.h"
#include "tests/profile/profile_fixture.h"

namespace ts::testing {
namespace {

// Common, Rare and Legendary each have several tanks but Epic has only E1, which the cases about
// running out of tanks depend on. Gold and gems start at 0, so the inventory after one opening
// equals the loot.
ProfileContent LootContent() {
  ProfileContent c = TestContent();
  c.catalogue.tanks = {TestTank("C1", Rarity::Common),    TestTank("C2", Rarity::Common),    TestTank("C3", Rarity::Common),
                       TestTank("R1", Rarity::Rare),      TestTank("R2", Rarity::Rare),      TestTank("E1", Rarity::Epic),
                       TestTank("L1", Rarity::Legendary), TestTank("L2", Rarity::Legendary), TestTank("L3", Rarity::Legendary),
                       TestTank("Tank1", Rarity::Common)};
  c.newPlayer.inventory.gold = 0;
  c.newPlayer.inventory.gems = 0;
  return c;
}

/// A table with no gems and no cards unless a case asks for them.
LootChestInfo Table(int gold, int cards = 0, int types = 0) {
  LootChestInfo t;
  t.countGold = gold;
  t.countCard = cards;
  t.countGuaranteedCardTypes = types;
  // Equal weights give each rarity the same share of the draws that no guaranteed rarity decides.
  t.weightCommon = t.weightRare = t.weightEpic = t.weightLegendary = 10;
  return t;
}

// An absent key reads as 0, so a test that cares whether the entry exists must ask Contains as
// well.
int32_t Amount(const LootMap& m, const std::string& key) {
  const int32_t* v = m.Find(key);
  return v ? *v : 0;
}

/// The tank keys of a loot map, in order.
std::vector<std::string> Tanks(const LootMap& m) {
  // Whatever is not gold or gems counts as a tank, so a new kind of loot key would have to be
  // excluded here too.
  std::vector<std::string> out;
  for (const auto& [k, v] : m.entries())
    if (k != "gold" && k != "gems") out.push_back(k);
  return out;
}

int32_t CardSum(const LootMap& m) {
  int32_t s = 0;
  for (const auto& k : Tanks(m)) s += Amount(m, k);
  return s;
}

// The id must be one the manager knows, because the lookup result is dereferenced directly.
Rarity RarityOf(const std::string& id) { return HeroTanksManager::instance->GetTankInfo(id)->rarity; }

// Counts how often a file of the given name reaches the Replace step of a commit while the object
// lives. The hook captures this, so the counter must stay where it was built, and there is one
// hook at a time, so counters cannot be nested.
struct WriteCounter {
  explicit WriteCounter(std::string name) {
    SetCommitFaultHook([this, name](CommitStep s, const std::filesystem::path& p) {
      if (s == CommitStep::Replace && p.filename() == name) ++count;
      // The hook only observes: false lets the commit go on, and the file is really written.
      return false;
    });
  }
  ~WriteCounter() { SetCommitFaultHook(nullptr); }
  int count = 0;
};

class ChestLootTest : public ProfileFixture {
 protected:
  // pm refers to the player manager of this Start. A test that calls Restart goes on with the
  // reference Restart returns.
  void SetUp() override {
    ProfileFixture::SetUp();
    pm = &Start(LootContent());
  }
  /// Every opened chest type gets `levels` copies of `t` (level k's gold raised by k so a
  /// level's table can be told apart).
  void SetTables(const LootChestInfo& t, int levels = 3) {
    auto& chests = HeroTanksManager::instance->chests;
    chests.clear();
    // Drop has to stay first: TheLevelComesFromTheCallerOrTheProfile removes it by erasing the
    // first element.
    for (TypeChest type : {TypeChest::Drop, TypeChest::Hours4, TypeChest::Hours12, TypeChest::Buy}) {
      ChestInfo c;
      c.typeChest = type;
      for (int k = 0; k < levels; ++k) {
        c.lootFromLevels.push_back(t);
        // With gold 100 and three levels the tables hold 100, 101 and 102.
        c.lootFromLevels.back().countGold += k;
      }
      chests.push_back(c);
    }
  }
  // A bare component without scroll rectangle or cells, enough for the draw and the inventory.
  // Tests that look at cells use View.
  ChestLoot& Loot(TypeChest type, int32_t multiplier = 1) {
    auto* l = engine->CreateObject("ChestLoot")->AddComponent<ChestLoot>();
    l->typeChest = type;
    l->multiplier = multiplier;
    return *l;
  }
  /// A view under a 1280x720 canvas, past its first frame.
  ChestLoot& View(TypeChest type, int32_t multiplier = 1) {
    GameObject* canvas = engine->CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    auto* rt = canvas->GetComponent<RectTransform>();
    rt->sizeDelta = {1280, 720};
    ChestLoot* l = BuildChestLootView(*engine, *rt, {.typeChest = type, .multiplier = multiplier});
    Frames(1);
    return *l;
  }
  // Looks the cells up afresh on each call, so a test calls it again after an opening has rebuilt
  // them.
  std::vector<LootFromChestCell*> Cells(ChestLoot& l) {
    return l.scrollRect->content->gameObject().GetComponentsInChildren<LootFromChestCell>();
  }

  PlayerManager* pm = nullptr;
};

// ---------------------------------------------------------------- the draw

TEST_F(ChestLootTest, GoldGemsAndCardsFollowTheTable) {
  struct Case {
    const char* name;
    LootChestInfo table;
    int multiplier;
    int expectGold, expectGems;  // gems -1: none
    int expectTanks, expectCards;
    int expectErrors;
  };
  // Five cards but no tank to hold them: each card logs one error, so three chests log 5 x 3 = 15.
  LootChestInfo noTypes = Table(25, 5, 0);
  // Opened three times over, this table gives 40 x 3 = 120 gold, 7 x 3 = 21 gems and 4 x 3 = 12
  // cards, still spread over 2 tanks.
  LootChestInfo gems = Table(40, 4, 2);
  gems.minGems = gems.maxGems = 7;
  gems.chancePercentage = 100;
  // Each drawn tank gets one card before the rest are shared out, so 1 card over 3 tanks still
  // comes to 3 cards.
  LootChestInfo fewCards = Table(10, 1, 3);
  Case cases[] = {
      {"no tank draws: gold only, each card an error", noTypes, 1, 25, -1, 0, 0, 5},
      {"no tank draws, three chests: fifteen errors", noTypes, 3, 75, -1, 0, 0, 15},
      {"one chest", gems, 1, 40, 7, 2, 4, 0},
      {"three chests triple gold, gems and cards, not the tanks", gems, 3, 120, 21, 2, 12, 0},
      {"fewer cards than tanks: one card each", fewCards, 1, 10, -1, 3, 3, 0},
      {"gem chance 0: no gems entry", Table(5, 2, 1), 1, 5, -1, 1, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetTables(c.table);
    // Cleared for each case, so the error count at the end belongs to this draw alone.
    log.Clear();
    LootMap m = Loot(TypeChest::Drop, c.multiplier).GenerateLoot(0);
    EXPECT_EQ(Amount(m, "gold"), c.expectGold);
    // Checked apart from the amount, because Amount gives 0 both for no entry and for an entry of
    // 0.
    EXPECT_EQ(m.Contains("gems"), c.expectGems >= 0);
    if (c.expectGems >= 0) {
      EXPECT_EQ(Amount(m, "gems"), c.expectGems);
    }
    EXPECT_EQ(static_cast<int>(Tanks(m).size()), c.expectTanks);
    EXPECT_EQ(CardSum(m), c.expectCards);
    for (const auto& id : Tanks(m)) EXPECT_GE(Amount(m, id), 1) << id;
    EXPECT_EQ(log.Count("something goes wrong during random card generation"), c.expectErrors);
    EXPECT_EQ(m.entries().front().first, "gold");  // the first cell is always the gold
  }
  // Nothing of the draw reaches the inventory.
  EXPECT_EQ(pm->inventory.gold, 0);
  // No chest opened, nothing drawn: not even the one card per drawn tank.
  SetTables(gems);
  for (int none : {0, -2}) EXPECT_TRUE(Loot(TypeChest::Drop, none).GenerateLoot(0).empty()) << none;
}

TEST_F(ChestLootTest, GemsStayInsideTheRangeAndComeAtTheirChance) {
  LootChestInfo t = Table(1);
  t.minGems = 2;
  t.maxGems = 4;
  t.chancePercentage = 30;
  SetTables(t);
  ChestLoot& l = Loot(TypeChest::Drop);
  std::map<int, int> seen;
  // At 30 percent about 1200 of 4000 draws carry gems. The tolerance of 0.03 allows 120 either
  // way, roughly four standard deviations, so chance alone rarely fails the test.
  const int n = 4000;
  for (int i = 0; i < n; ++i) {
    LootMap m = l.GenerateLoot(0);
    if (m.Contains("gems")) ++seen[Amount(m, "gems")];
  }
  int with = 0;
  for (auto [g, k] : seen) {
    EXPECT_GE(g, 2);
    EXPECT_LE(g, 4);  // both ends included
    with += k;
  }
  // Together with the bounds above, three distinct values mean that 2, 3 and 4 all came up.
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_NEAR(with / double(n), 0.30, 0.03);
}

TEST_F(ChestLootTest, RarityWeightsAndGuaranteedRarities) {
  struct Case {
    const char* name;
    int wc, wr, we, wl;
    std::vector<Rarity> guaranteed;
    std::vector<Rarity> expectFirst;  // rarities of the drawn tanks, in order
  };
  using R = Rarity;
  // A guaranteed rarity applies to the draw at its own position, and later draws fall back to the
  // weights. With Common and Epic guaranteed and only Legendary weighted, three draws give Common,
  // Epic, Legendary.
  Case cases[] = {
      {"weights 0/0/0/10: every draw Legendary", 0, 0, 0, 10, {}, {R::Legendary, R::Legendary, R::Legendary}},
      {"guaranteed rarities win by position", 0, 0, 0, 10, {R::Common, R::Epic}, {R::Common, R::Epic, R::Legendary}},
      {"only Common weighted", 10, 0, 0, 0, {}, {R::Common, R::Common, R::Common}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LootChestInfo t = Table(1, 3, 3);
    t.weightCommon = c.wc, t.weightRare = c.wr, t.weightEpic = c.we, t.weightLegendary = c.wl;
    t.guaranteedRarityCards = c.guaranteed;
    SetTables(t);
    ChestLoot& l = Loot(TypeChest::Drop);
    // The tanks are random, so the order of rarities has to hold in each of 20 rounds, not just in
    // one lucky draw.
    for (int round = 0; round < 20; ++round) {
      std::vector<Rarity> got;
      // Tanks returns its own strings, so the loop does not depend on the temporary loot map,
      // which is gone by the first pass.
      for (const auto& id : Tanks(l.GenerateLoot(0))) got.push_back(RarityOf(id));
      ASSERT_EQ(got, c.expectFirst);
    }
  }
  // One Epic tank only: a second Epic draw finds no new tank and gives up after its tries.
  LootChestInfo epic = Table(1, 2, 2);
  // Both draws are guaranteed Epic, so the second has no other rarity to fall back on.
  epic.guaranteedRarityCards = {R::Epic, R::Epic};
  SetTables(epic);
  LootMap m = Loot(TypeChest::Drop).GenerateLoot(0);
  EXPECT_EQ(Tanks(m), std::vector<std::string>{"E1"});
  EXPECT_EQ(Amount(m, "E1"), 2);  // the extra card goes to the only drawn tank
}

TEST_F(ChestLootTest, RarityDrawBoundaries) {
  struct Case {
    int wc, wr, we, wl;
    std::map<Rarity, double> share;  // expected share of each rarity
  };
  using R = Rarity;
  // A share is the weight over the sum of the weights: 3 and 1 give 3/4 Common and 1/4 Epic, and a
  // weight of 0 is never drawn while another is positive.
  Case cases[] = {
      {0, 0, 0, 0, {{R::Legendary, 1.0}}},  // nothing weighted: the fall-through
      {1, 1, 1, 1, {{R::Common, 0.25}, {R::Rare, 0.25}, {R::Epic, 0.25}, {R::Legendary, 0.25}}},
      {3, 0, 1, 0, {{R::Common, 0.75}, {R::Epic, 0.25}}},
      {0, 5, 0, 0, {{R::Rare, 1.0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<int>{c.wc, c.wr, c.we, c.wl}));
    std::map<Rarity, int> got;
    const int n = 4000;
    for (int i = 0; i < n; ++i) ++got[ChestLoot::GetRandomCard(c.wc, c.wr, c.we, c.wl)];
    // Catches a rarity that was drawn although its case gives it no share.
    for (auto [r, k] : got) EXPECT_TRUE(c.share.count(r)) << ToString(r) << " drawn";
    // got[r] is 0 for a rarity that never came up, so its absence fails against the expected
    // share.
    for (auto [r, share] : c.share) EXPECT_NEAR(got[r] / double(n), share, 0.03) << ToString(r);
  }
}

// The extra cards go to the first drawn tank whose running weight sum reaches f, so with
// weights 10 and 10 the first tank takes f = 0..10 (11 of the 20 values), not half.
TEST_F(ChestLootTest, ARunningSumEqualToTheDrawPicksThatTank) {
  // Both tanks take one card first, which leaves 19999 extra cards to share out, enough to tell
  // 11/20 from an even split.
  LootChestInfo t = Table(0, 20001, 2);
  t.guaranteedRarityCards = {Rarity::Rare, Rarity::Rare};
  SetTables(t);
  LootMap m = Loot(TypeChest::Drop).GenerateLoot(0);
  std::vector<std::string> tanks = Tanks(m);
  ASSERT_EQ(tanks.size(), 2u);
  const double extra = 20001 - 2;
  // Subtracts the tank's first card, which is not part of the weighted draw. The accepted band
  // ends at 0.55 - 0.012 = 0.538, so a half-and-half split would fail.
  EXPECT_NEAR((Amount(m, tanks[0]) - 1) / extra, 11.0 / 20, 0.012);
  EXPECT_NEAR((Amount(m, tanks[1]) - 1) / extra, 9.0 / 20, 0.012);
  // The shares may vary, but no card may be lost or added.
  EXPECT_EQ(CardSum(m), 20001);
}

TEST_F(ChestLootTest, GetRandomTankDrawsOnlyThatRarity) {
  std::set<std::string> seen;
  // With three Legendary tanks, 200 draws leave practically no chance that one of them stays
  // unseen.
  for (int i = 0; i < 200; ++i) {
    const TankInfo* t = ChestLoot::GetRandomTank(Rarity::Legendary);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rarity, Rarity::Legendary);
    seen.insert(t->id);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"L1", "L2", "L3"}));
  auto& tanks = HeroTanksManager::instance->tanks;
  // Removes E1 from the manager's own list, which leaves Epic without tanks. The draw then has to
  // return null.
  std::erase_if(tanks, [](const TankInfo& t) { return t.rarity == Rarity::Epic; });
  EXPECT_EQ(ChestLoot::GetRandomTank(Rarity::Epic), nullptr);
  // A draw of a rarity without tanks adds nothing; the cards it would hold go to the others.
  LootChestInfo t = Table(1, 4, 2);
  // The Epic position adds no tank, so the Common one takes its first card and the other three: 4
  // in all.
  t.guaranteedRarityCards = {Rarity::Epic, Rarity::Common};
  SetTables(t);
  LootMap m = Loot(TypeChest::Drop).GenerateLoot(0);
  ASSERT_EQ(Tanks(m).size(), 1u);
  EXPECT_EQ(RarityOf(Tanks(m)[0]), Rarity::Common);
  EXPECT_EQ(CardSum(m), 4);
}

TEST_F(ChestLootTest, ExtraCashRaisesOnlyBattleChestsOutsideTheInventory) {
  struct Case {
    TypeChest type;
    bool inInventory, extraCash;
    int multiplier;
    int expectGold;
  };
  Case cases[] = {
      {TypeChest::Drop, false, false, 1, 25},
      {TypeChest::Drop, false, true, 1, 32},   // 25 x 1.3 = 32.5, truncated
      {TypeChest::Drop, false, true, 2, 64},   // truncated before the multiplier: not 65
      {TypeChest::Drop, true, true, 1, 25},    // opened on the inventory page
      {TypeChest::Hours4, false, true, 1, 25},
      {TypeChest::Hours12, false, true, 1, 25},
      {TypeChest::Buy, false, true, 1, 25},
  };
  SetTables(Table(25));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(ToString(c.type)) + (c.inInventory ? " in inventory" : "") + (c.extraCash ? " extraCash" : "") +
                 " x" + std::to_string(c.multiplier));
    pm->boosters.extraCash = c.extraCash;
    ChestLoot& l = Loot(c.type, c.multiplier);
    // Set by hand on the bare component. AnOpenInventoryPageMarksTheViewAndIsRefreshedByADoubling
    // covers how an open page sets it.
    l.inInventory = c.inInventory;
    EXPECT_EQ(Amount(l.GenerateLoot(0), "gold"), c.expectGold);
  }
}

TEST_F(ChestLootTest, TheLevelComesFromTheCallerOrTheProfile) {
  struct Case {
    const char* name;
    TypeChest type;
    int32_t level;
    int expectGold;  // -1: empty loot
  };
  SetTables(Table(100), 3);  // tables for levels 0, 1, 2: gold 100, 101, 102
  // The index and the number are put on different values, 1 and 2, so the gold tells which of them
  // a chest used: 101 for the index, 102 for the number.
  pm->GetLevelInfo(2);       // CurrentLevelIndex 1
  pm->SetCurrentLevel(2);    // level number 2
  Case cases[] = {
      {"Drop at -1: the level index", TypeChest::Drop, -1, 101},
      {"Hours4 at -1: the level number", TypeChest::Hours4, -1, 102},
      {"Buy at -1: the level number", TypeChest::Buy, -1, 102},
      {"a stored level", TypeChest::Hours12, 0, 100},
      {"past the table", TypeChest::Drop, 3, -1},
      {"negative", TypeChest::Drop, -2, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LootMap m = Loot(c.type).GenerateLoot(c.level);
    if (c.expectGold < 0) EXPECT_TRUE(m.empty());
    else EXPECT_EQ(Amount(m, "gold"), c.expectGold);
  }
  pm->SetCurrentLevel(3);  // the last level's number is one past the last index
  // Hours4 takes level number 3 here, while the tables end at index 2, so the loot is empty.
  EXPECT_TRUE(Loot(TypeChest::Hours4).GenerateLoot(-1).empty());
  // A type the catalogue does not define yields nothing either.
  HeroTanksManager::instance->chests.erase(HeroTanksManager::instance->chests.begin());
  EXPECT_TRUE(Loot(TypeChest::Drop).GenerateLoot(0).empty());
}

// ---------------------------------------------------------------- opening into the inventory

TEST_F(ChestLootTest, OpeningAddsTheLootAndWritesTheInventoryOnce) {
  LootChestInfo t = Table(30, 3, 2);
  t.minGems = t.maxGems = 5;
  t.chancePercentage = 100;
  SetTables(t);
  ChestLoot& l = Loot(TypeChest::Drop);
  int writes = 0;
  {
    // The inner scope removes the hook before Restart, and the count is copied out because the
    // counter does not survive the scope.
    WriteCounter counter("Inventory.gd");
    l.RefreshGenerateLoot(0);
    writes = counter.count;
  }
  // Gold, gems and cards must go into one commit, not one for each kind of loot.
  EXPECT_EQ(writes, 1);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "multiplier = 1"));
  EXPECT_EQ(pm->inventory.gold, 30);
  EXPECT_EQ(pm->inventory.gems, 5);
  // Copied before Restart, so the comparison below does not depend on l outliving it.
  const LootMap shown = l.saveLoot;
  PlayerManager& again = Restart(LootContent());  // what the file holds
  EXPECT_EQ(again.inventory.gold, 30);
  EXPECT_EQ(again.inventory.gems, 5);
  // Compares totals with the loot itself, which needs a new player who starts without cards of the
  // drawn tanks.
  for (const auto& id : Tanks(shown)) EXPECT_EQ(again.GetCountCardsForTank(id), Amount(shown, id)) << id;
}

TEST_F(ChestLootTest, AnEmptyLootAddsAndWritesNothing) {
  SetTables(Table(30), 2);
  ChestLoot& view = View(TypeChest::Drop);
  int writes = 0;
  {
    WriteCounter counter("Inventory.gd");
    // Two levels give tables 0 and 1, so level 5 yields an empty loot. That must neither commit a
    // file nor build a cell.
    view.RefreshGenerateLoot(5);
    writes = counter.count;
  }
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(pm->inventory.gold, 0);
  EXPECT_TRUE(view.saveLoot.empty());
  EXPECT_TRUE(Cells(view).empty());
}

TEST_F(ChestLootTest, WithoutAProfileNothingIsDrawn) {
  SetTables(Table(30));
  ChestLoot& l = Loot(TypeChest::Drop);
  engine->Destroy(&pm->gameObject());
  // The manager's removal has taken effect after this frame, as the assertion below confirms. The
  // component was created earlier, while the manager still existed.
  Frames(1);
  ASSERT_EQ(PlayerManager::instance, nullptr);
  log.Clear();
  l.RefreshGenerateLoot(0);
  EXPECT_TRUE(l.saveLoot.empty());
  EXPECT_TRUE(log.Contains("PlayerManager instance has no attribute, ChestLoot"));
}

// ---------------------------------------------------------------- the view

TEST_F(ChestLootTest, CellsSitThreeToARowInMapOrder) {
  LootChestInfo t = Table(50, 8, 6);
  t.minGems = t.maxGems = 3;
  t.chancePercentage = 100;
  // The rarities fit the catalogue: it has at least two Common and two Rare tanks, a Legendary and
  // the one Epic, so six different tanks can be found. Common comes first because the colour of
  // cell 2 is checked below.
  t.guaranteedRarityCards = {Rarity::Common, Rarity::Common, Rarity::Rare, Rarity::Rare, Rarity::Legendary, Rarity::Epic};
  SetTables(t);
  ChestLoot& view = View(TypeChest::Drop);
  view.RefreshGenerateLoot(0);
  std::vector<LootFromChestCell*> cells = Cells(view);
  ASSERT_EQ(cells.size(), 8u);  // gold, gems, six tanks: three rows
  EXPECT_EQ(view.spaceBetweenRows, 120);
  const auto& entries = view.saveLoot.entries();
  // Expected layout: the columns sit at x = -230, 0 and 230 and the rows at y = -120, -430 and
  // -740, one cell height plus one gap apart.
  const float w = 200, h = 190, gapX = 30, gapY = 120;
  for (size_t i = 0; i < cells.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cells[i]->key, entries[i].first);
    EXPECT_EQ(cells[i]->textCount->text, "+" + std::to_string(entries[i].second));
    EXPECT_EQ(cells[i]->gameObject().name, "Loot_" + entries[i].first);
    Vector2 pos = cells[i]->GetComponent<RectTransform>()->anchoredPosition;
    const float xs[] = {-(w + gapX), 0, w + gapX};
    EXPECT_FLOAT_EQ(pos.x, xs[i % 3]);
    // The integer division has to come before the cast: it gives the row, so cells 3 to 5 share
    // row 1.
    EXPECT_FLOAT_EQ(pos.y, -gapY - static_cast<float>(i / 3) * (h + gapY));
    const float iconScale = i < 2 ? 0.87f : 1.0f;  // gold and gems draw their icon smaller
    EXPECT_FLOAT_EQ(cells[i]->transform().Find("ImageIcon")->localScale().x, iconScale);
    EXPECT_EQ(cells[i]->imageIcon->picture.kind, i == 0   ? LootPicture::Kind::Gold
                                                 : i == 1 ? LootPicture::Kind::Gems
                                                          : LootPicture::Kind::TankCard);
  }
  EXPECT_EQ(cells[2]->imageIcon->picture.color, RarityColor(Rarity::Common));
  // Eight cells fill three rows of 190 + 120 units, so the scrolled content is 930 high.
  EXPECT_FLOAT_EQ(view.scrollRect->content->size().y, (h + gapY) * 3);
}

TEST_F(ChestLootTest, ChestsOpenedInOneViewAddUpAndADoublingAddsTheSum) {
  struct Case {
    TypeChest type;
    bool accumulates;
  };
  // Buy is the exception: its view shows only the latest opening, although both openings reach the
  // inventory.
  Case cases[] = {{TypeChest::Hours4, true}, {TypeChest::Drop, true}, {TypeChest::Hours12, true}, {TypeChest::Buy, false}};
  SetTables(Table(40, 2, 1));
  for (const auto& c : cases) {
    SCOPED_TRACE(ToString(c.type));
    // The inventory carries over from case to case, so the checks compare with the gold held
    // before this view opened.
    const int goldBefore = pm->inventory.gold;
    ChestLoot& view = View(c.type);
    view.RefreshGenerateLoot(0);
    view.RefreshGenerateLoot(1);  // gold 40 + 41
    EXPECT_EQ(pm->inventory.gold, goldBefore + 81);
    Frames(1);
    std::vector<LootFromChestCell*> cells = Cells(view);
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells[0]->textCount->text, c.accumulates ? "+81" : "+41");
    int tankCards = 0;
    for (auto* cell : cells)
      if (cell->key != "gold") tankCards += std::stoi(cell->textCount->text.substr(1));
    // Each opening gives 2 cards, so an accumulating view shows 4 and Buy shows 2.
    EXPECT_EQ(tankCards, c.accumulates ? 4 : 2);
    // Buy keeps nothing in saveLoot, so there is no entry to double.
    if (!c.accumulates) {
      EXPECT_TRUE(view.saveLoot.empty());
      continue;
    }
    // Doubling adds the whole shown sum, not just the last opening: 81 more gold in the inventory
    // and 162 in the cell's entry.
    view.DoubleLoot("gold");
    EXPECT_EQ(pm->inventory.gold, goldBefore + 81 + 81);
    EXPECT_EQ(Amount(view.saveLoot, "gold"), 162);
    EXPECT_TRUE(view.rewarded);
  }
}

TEST_F(ChestLootTest, TheDoublingButtonShowsOnlyForFreeAndBattleChestsAndOnlyOnce) {
  SetTables(Table(40, 2, 1));
  // SetTables defines no Unknown chest, so that view has no cells at all, while Buy has cells
  // without buttons.
  for (TypeChest type : {TypeChest::Buy, TypeChest::Unknown, TypeChest::Drop}) {
    SCOPED_TRACE(ToString(type));
    ChestLoot& view = View(type);
    view.RefreshGenerateLoot(0);
    Frames(1);
    std::vector<DoubleCards*> shown = view.scrollRect->content->gameObject().GetComponentsInChildren<DoubleCards>();
    const bool offered = type == TypeChest::Drop;
    EXPECT_EQ(shown.size(), offered ? Cells(view).size() : 0u);
    if (!offered) continue;
    EXPECT_EQ(shown[0]->gameObject().name, "ButtonX2_gold");
    // Doubles the tank's entry, not the gold, to show that doubling one entry takes the buttons
    // from all cells.
    view.DoubleLoot(shown[1]->lootFromChestCell->key);
    Frames(1);
    EXPECT_TRUE(view.scrollRect->content->gameObject().GetComponentsInChildren<DoubleCards>().empty());
    view.RefreshGenerateLoot(0);  // a new opening may be doubled again
    EXPECT_FALSE(view.rewarded);
    Frames(1);
    EXPECT_FALSE(view.scrollRect->content->gameObject().GetComponentsInChildren<DoubleCards>().empty());
  }
}

// Holds the reward callback instead of running it, so a test decides when the video has paid out.
// The other two callbacks are never called.
struct FakeAds : AdvertisingService {
  std::vector<std::string> asked;
  std::function<void()> pending;
  void ShowRewardVideo(const std::string& location, const std::string& button, std::function<void()> rewarded,
                       std::function<void()>, std::function<void()>) override {
    asked.push_back(location + "/" + button);
    pending = std::move(rewarded);
  }
  void ShowInterstitialAds(const std::string&, const std::string&, std::function<void()> closed) override {
    if (closed) closed();
  }
};

struct FakeAnalytics : AnalyticsService {
  std::vector<std::pair<std::string, AnalyticsParameters>> events;
  void LogEvent(const std::string& name, const AnalyticsParameters& p) override { events.emplace_back(name, p); }
};

TEST_F(ChestLootTest, PressingX2DoublesTheEntryOnceTheVideoRewards) {
  SetTables(Table(40, 2, 1));
  FakeAds ads;
  FakeAnalytics analytics;
  AdvertisingService::instance = &ads;
  AnalyticsService::instance = &analytics;
  ChestLoot& view = View(TypeChest::Drop);
  view.RefreshGenerateLoot(0);
  Frames(1);
  LootFromChestCell* gold = Cells(view)[0];
  auto* button = gold->GetComponentInChildren<Button>();
  ASSERT_NE(button, nullptr);
  // The press only asks for the video. The gold stays at 40 until the stored callback runs and
  // brings it to 80.
  button->onClick.Invoke();
  EXPECT_EQ(ads.asked, std::vector<std::string>{"DoubleCards/OnClick"});
  EXPECT_EQ(pm->inventory.gold, 40);  // nothing until the reward is earned
  EXPECT_EQ(gold->textCount->text, "+40");
  ads.pending();
  EXPECT_EQ(pm->inventory.gold, 80);
  EXPECT_EQ(gold->textCount->text, "+80");
  ASSERT_EQ(analytics.events.size(), 1u);
  EXPECT_EQ(analytics.events[0].first, "Rewarded");
  EXPECT_EQ(analytics.events[0].second, (AnalyticsParameters{{"X2Loot", "gold"}}));
  // A reward that arrives after the view is gone changes nothing.
  button->onClick.Invoke();
  // The callback held by the fake outlives the view, so it has to notice that its target is gone.
  engine->Destroy(&view.gameObject());
  Frames(1);
  ads.pending();
  EXPECT_EQ(pm->inventory.gold, 80);
}

TEST_F(ChestLootTest, WithoutAnAdvertisingServiceTheRewardComesAtOnce) {
  SetTables(Table(40, 2, 1));
  // No advertising service is installed in this test, so the click itself pays out: 40 + 40 = 80
  // before the next line runs.
  ChestLoot& view = View(TypeChest::Hours4);
  view.RefreshGenerateLoot(0);
  Frames(1);
  LootFromChestCell* gold = Cells(view)[0];
  gold->GetComponentInChildren<Button>()->onClick.Invoke();
  EXPECT_EQ(pm->inventory.gold, 80);
  EXPECT_EQ(gold->textCount->text, "+80");
  EXPECT_TRUE(log.Contains(LogLevel::Info, "No advertising service: reward granted at once (DoubleCards)"));
  // Refusing instead leaves the loot alone.
  grantRewardWithoutService = false;
  // A new opening clears rewarded and brings the buttons back, so the following press is a real
  // request that gets refused.
  view.RefreshGenerateLoot(0);
  Frames(1);
  Cells(view)[0]->GetComponentInChildren<Button>()->onClick.Invoke();
  EXPECT_FALSE(view.rewarded);
}

// Stands in for the inventory page and counts how often the loot view asks it to refresh.
class FakeInventoryPage : public Behaviour<FakeInventoryPage>, public InventoryPageView {
 public:
  int refreshed = 0;
  void RefreshInventory() override { ++refreshed; }
};

TEST_F(ChestLootTest, AnOpenInventoryPageMarksTheViewAndIsRefreshedByADoubling) {
  SetTables(Table(25));
  pm->boosters.extraCash = true;
  // Has to exist before View runs its first frame, after which inInventory is expected to be set.
  auto* page = engine->CreateObject("InventoryPage")->AddComponent<FakeInventoryPage>();
  ChestLoot& view = View(TypeChest::Drop);
  EXPECT_TRUE(view.inInventory);
  view.RefreshGenerateLoot(0);
  // With the booster applied this would be 32.
  EXPECT_EQ(pm->inventory.gold, 25);  // no extraCash on the inventory page
  view.DoubleLoot("gold");
  EXPECT_EQ(page->refreshed, 1);
  // Gold stands at 25 + 25 = 50 by now, and a key without an entry must leave it there.
  view.DoubleLoot("Tank99");  // not shown: nothing happens
  EXPECT_EQ(pm->inventory.gold, 50);
}

}  // namespace
}  // namespace ts::testing
