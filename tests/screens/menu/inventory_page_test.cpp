// The inventory page: which cells the grid shows and where, and opening chests from it
// (one per tap, with the level the chest was won at, the cell counting down and leaving).
#include <gtest/gtest.h>

#include "loot/chest_loot.h"
#include "profile/player_manager.h"
#include "screens/menu/base_main_menu.h"
#include "screens/menu/inventory_page.h"
#include "tests/screens/support/game_fixture.h"

namespace ts::testing {
namespace {

// Opens the inventory page in the running game and checks its grid against the profile, before and
// after chests are opened from it. Tests put chests and cards into the PlayerManager first and
// call Open afterwards, so the grid is built from them. Taps go through Press by cell name, and
// the results are read both from the cells and from the profile's chest list.
class InventoryPage : public GameFixture {
 protected:
  // Needs a started menu, since BaseMainMenu::instance is dereferenced straight away. Page may be
  // used only after this has returned true.
  bool Open() {
    BaseMainMenu::instance->OpenInventory();
    return RunUntil([this] { return ActiveScene() == "Inventory" && BaseMainMenu::isDoneLoading.get(); }, 10) &&
           engine->FindObjectOfType<Inventory>() != nullptr;
  }
  Inventory& Page() { return *engine->FindObjectOfType<Inventory>(); }
  PlayerManager& pm() { return *PlayerManager::instance; }
  // Looked up by name on each call, so null means that the cell has left the grid.
  ButtonInventoryCell* Cell(const std::string& name) {
    GameObject* go = engine->Find(name);
    return go ? go->GetComponent<ButtonInventoryCell>() : nullptr;
  }
};

TEST_F(InventoryPage, TheNewPlayersDropChestOpensFromTheGrid) {
  ASSERT_TRUE(StartToMenu());
  ASSERT_TRUE(Open());
  ButtonInventoryCell* chest = Cell("Chest_Drop_1");
  ASSERT_NE(chest, nullptr);
  EXPECT_EQ(chest->textLevel->text, "Level 1");
  const int gold = pm().inventory.gold;
  ASSERT_EQ(Press("Chest_Drop_1"), "");
  Frames(2);
  EXPECT_TRUE(Page().chestView->activeSelf());
  // Only a gain is checked, not a fixed amount.
  EXPECT_GT(pm().inventory.gold, gold);
  EXPECT_EQ(Cell("Chest_Drop_1"), nullptr);
  EXPECT_TRUE(pm().inventory.chests->empty()) << "the emptied entry leaves the list";
  ASSERT_EQ(Press("ButtonCloseChest"), "");
  EXPECT_FALSE(Page().chestView->activeSelf());
  // Saved: a restart has no chest to open again.
  NewEngine();
  ASSERT_TRUE(StartToMenu());
  EXPECT_TRUE(!PlayerManager::instance->inventory.chests || PlayerManager::instance->inventory.chests->empty());
}

TEST_F(InventoryPage, ThreeChestsOfOneLevelAreOneCellThatThreeTapsEmpty) {
  ASSERT_TRUE(StartToMenu());
  pm().ResetChestData();
  // Three chests of stored level 4. Cell names and labels show the level plus one, hence
  // Chest_Drop_5 and "Level 5", while the profile keeps 4.
  pm().AddChestToInventory(TypeChest::Drop, 3, 4);
  ASSERT_TRUE(Open());
  ButtonInventoryCell* cell = Cell("Chest_Drop_5");
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->textLevel->text, "Level 5");
  EXPECT_EQ(cell->textCount->text, "3");
  // The level comes from the cell, whatever its label says.
  cell->textLevel->text = "Level 12 (bonus 3)";
  for (int tap = 1; tap <= 3; ++tap) {
    Page().HideChestLoot();  // the chest view covers the grid
    ASSERT_EQ(Press("Chest_Drop_5"), "") << tap;
    Frames(1);
    EXPECT_EQ(Page().chestLoot->typeChest, TypeChest::Drop);
    if (tap < 3) {
      ASSERT_NE(Cell("Chest_Drop_5"), nullptr);
      // The label and the saved count go down together: 2 after the first tap, 1 after the second.
      // The third tap removes both the cell and the entry.
      EXPECT_EQ(Cell("Chest_Drop_5")->textCount->text, std::to_string(3 - tap));
      EXPECT_EQ(pm().inventory.chests->front()->count, 3 - tap);
      EXPECT_EQ(pm().inventory.chests->front()->level, 4);
    }
  }
  EXPECT_EQ(Cell("Chest_Drop_5"), nullptr);
  EXPECT_TRUE(pm().inventory.chests->empty());
}

TEST_F(InventoryPage, CardsWithoutCountStayOutAndSevenCellsInFiveColumnsMakeTwoRows) {
  ASSERT_TRUE(StartToMenu());
  pm().ResetChestData();
  pm().inventory.cards.emplace();
  const char* ids[] = {"Tank1", "Tank2", "Tank3", "Tank4", "Tank5", "Tank6", "Tank7", "Tank8"};
  // Tank4, at index 3, gets a count of 0 and must have no cell, which leaves seven.
  for (int i = 0; i < 8; ++i) pm().inventory.cards->Set(ids[i], i == 3 ? 0 : i + 1);
  ASSERT_TRUE(Open());
  Inventory& page = Page();
  ASSERT_EQ(page.cells.size(), 7u);
  EXPECT_EQ(Cell("Cards_Tank4"), nullptr);
  const float h = 160, w = 140, border = 30, W = page.scrollContent->rect().width;
  // Two rows: 160 + 30 + the row gap + 160 + 30, which is 380 plus the gap.
  EXPECT_FLOAT_EQ(page.scrollContent->sizeDelta.y, h * 1 + border + page.spaceBetweenRows + h + border);
  auto pos = [&](size_t i) { return page.cells[i]->gameObject().GetComponent<RectTransform>()->anchoredPosition; };
  EXPECT_FLOAT_EQ(pos(0).x, border);
  // The fifth cell ends at the right border, so the columns spread over the whole width. Index 5
  // then starts the second row, and y is negative because rows go down.
  EXPECT_FLOAT_EQ(pos(4).x, W - border - w);
  EXPECT_FLOAT_EQ(pos(5).x, border);
  EXPECT_FLOAT_EQ(pos(5).y, -(h + border + page.spaceBetweenRows));
}

TEST_F(InventoryPage, OneColumnStacksTheCellsAtTheBorder) {
  ASSERT_TRUE(StartToMenu());
  ASSERT_TRUE(Open());
  Inventory& page = Page();
  // With a single column there are no gaps to share the spare width, so x must stay at the border
  // of 30.
  page.gridSize = 1;
  float height = 0;
  for (int i = 0; i < 3; ++i) {
    Vector2 p = page.CellPosition(i, 900, 140, 160, &height);
    EXPECT_FLOAT_EQ(p.x, 30) << i;
    EXPECT_FLOAT_EQ(p.y, -(160.0f * i + 30 + 10.0f * i)) << i;
  }
  // Height as left by the last call: the third cell starts 320 + 30 + 20 = 370 down, and its own
  // 160 and the lower border of 30 make 560.
  EXPECT_FLOAT_EQ(height, 160 * 2 + 30 + 20 + 160 + 30);
}

}  // namespace
}  // namespace ts::testing
