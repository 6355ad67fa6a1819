// The garage page: the upgrade and buy buttons (prices, looks, what a press spends, and
// that a stale press never overspends), "MAX", the passive skills' dimmed cells and
// pop-up, the bars, and the cells sliding to a new order.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/scene_manager.h"
#include "profile/hero_tanks_manager.h"
#include "profile/passive_skills_manager.h"
#include "profile/player_manager.h"
#include "screens/menu/base_main_menu.h"
#include "screens/menu/garage.h"
#include "tests/screens/support/game_fixture.h"

namespace ts::testing {
namespace {

// Runs the real game to the garage page and checks what its buttons show and spend. Tests write
// balances and levels straight into the PlayerManager, call RefreshParams to redraw the page, then
// press and compare the profile with the labels. The redraw is a separate step, and the
// stale-press test leaves it out on purpose. Page and managers are reached through their instance
// pointers, so nothing here may be used until OpenGarage has returned true.
class GaragePage : public GameFixture {
 protected:
  // Waits for both the scene name and the loading flag, then checks that the page exists. Failure
  // comes back as false, so callers wrap it in ASSERT_TRUE and stop before they dereference
  // Garage::instance.
  bool OpenGarage() {
    if (!StartToMenu()) return false;
    BaseMainMenu::instance->OpenGarage();
    return RunUntil([this] { return ActiveScene() == "Garage" && BaseMainMenu::isDoneLoading.get(); }, 10) &&
           Garage::instance != nullptr;
  }
  PlayerManager& pm() { return *PlayerManager::instance; }
  HeroTanksManager& cat() { return *HeroTanksManager::instance; }
  // Gives the saved entry itself, so assigning to its level changes the profile. The id must
  // exist, as the lookup result is dereferenced at once.
  TankSavedData& Tank(const std::string& id) { return *pm().GetTankData(id); }
  // The card list can be absent from a profile, so it is created on first use. The number given
  // replaces the held count.
  void SetCards(const std::string& id, int n) {
    if (!pm().inventory.cards) pm().inventory.cards.emplace();
    pm().inventory.cards->Set(id, n);
  }
  ButtonTankCell* Cell(const std::string& id) {
    GameObject* go = engine->Find("GarageTank_" + id);
    return go ? go->GetComponent<ButtonTankCell>() : nullptr;
  }
  // A failed ASSERT in here leaves only this helper; the calling test carries on.
  void Select(const std::string& id) {
    ASSERT_NE(Cell(id), nullptr) << id;
    ASSERT_EQ(Press("GarageTank_" + id), "");
    Frames(2);
  }
};

TEST_F(GaragePage, OpensOnTheFirstTankAndUpgradesWithCardsAndGold) {
  ASSERT_TRUE(OpenGarage());
  Garage& g = *Garage::instance;
  EXPECT_EQ(pm().garage.selectedGarageTankId.value_or(""), "Tank1");
  // One cell per garage entry, owned or not.
  EXPECT_EQ(g.tanksScroll->cells.size(), cat().tanks.size());
  const int32_t gold = cat().GetCountGoldForUpgrade(Rarity::Common, 2);
  const int32_t cards = cat().GetCountCardsForUpgrade(2);
  // Holding 3 cards and 7 gold more than the price makes the leftovers show exactly what the
  // upgrade took.
  SetCards("Tank1", cards + 3);
  pm().inventory.gold = gold + 7;
  g.RefreshParams();
  ButtonUpgradeTank& up = *g.buttonUpgrade;
  EXPECT_TRUE(up.gameObject().activeSelf());
  EXPECT_FALSE(g.buttonBuyTank->gameObject().activeSelf());
  EXPECT_EQ(up.textUpgradePrice->text, std::to_string(gold));
  EXPECT_TRUE(up.btn->interactable);
  EXPECT_EQ(Press("ButtonUpgrade"), "");
  EXPECT_EQ(Tank("Tank1").level, 2);
  EXPECT_EQ(pm().inventory.gold, 7);
  EXPECT_EQ(pm().GetCountCardsForTank("Tank1"), 3);
  EXPECT_EQ(g.textLevel->text, "2");
  EXPECT_EQ(Cell("Tank1")->textLevel->text, "2");
  EXPECT_TRUE(g.levelUpPS->activeSelf());
  Seconds(11.2f);
  EXPECT_FALSE(g.levelUpPS->activeSelf());
  // Both files of the change reached the disk together.
  NewEngine();
  ASSERT_TRUE(StartToMenu());
  EXPECT_EQ(PlayerManager::instance->GetTankData("Tank1")->level, 2);
  EXPECT_EQ(PlayerManager::instance->inventory.gold, 7);
}

// A button drawn pressable a moment ago, pressed by a key or a script after the balance
// changed, spends nothing.
TEST_F(GaragePage, AStaleUpgradeOrBuyPressSpendsNothing) {
  ASSERT_TRUE(OpenGarage());
  Garage& g = *Garage::instance;
  SetCards("Tank1", 100);
  pm().inventory.gold = 100000;
  g.RefreshParams();
  // The button has to be lit before the balance drops, or the refused press below would prove
  // nothing about stale buttons.
  ASSERT_TRUE(g.buttonUpgrade->btn->interactable);
  pm().inventory.gold = 0;  // spent elsewhere; the button still looks pressable
  EXPECT_FALSE(g.ClickUpgrade());
  EXPECT_EQ(pm().inventory.gold, 0);
  EXPECT_EQ(Tank("Tank1").level, 1);
  EXPECT_EQ(pm().GetCountCardsForTank("Tank1"), 100);
  EXPECT_FALSE(g.buttonUpgrade->btn->interactable) << "the refused press shows the true state";
  EXPECT_FALSE(g.levelUpPS->activeSelf());

  Select("Tank2");
  // With no cards held the whole price falls on gems, so cutting them from 1000 to 1 is enough to
  // make the purchase impossible.
  SetCards("Tank2", 0);
  pm().inventory.gems = 1000;
  g.RefreshParams();
  ASSERT_TRUE(g.buttonBuyTank->btn->interactable);
  pm().inventory.gems = 1;
  EXPECT_FALSE(g.ClickBuy());
  EXPECT_EQ(pm().inventory.gems, 1);
  EXPECT_EQ(Tank("Tank2").level, 0);
}

// One row of the buy table: what the player holds, how the button must look, and what is left
// after a press. Tank2 costs 5 cards and missing ones are paid in gems, so 2 held at a price of 10
// gives (5 - 2) * 10 = 30 gems.
struct BuyCase {
  const char* name;
  int cardsHeld, cardPrice, gems;
  const char* text1;  // "" : hidden
  // Compared only when text1 is not empty.
  const char* price;
  // unlockShown is set in the rows where the cards alone cover the cost; active says whether the
  // purchase can be paid at all.
  bool unlockShown, active;
  int cardsAfter, gemsAfter, levelAfter;
};

class GarageBuy : public GaragePage, public ::testing::WithParamInterface<BuyCase> {};

TEST_P(GarageBuy, PricesLooksAndWhatABuyTakes) {
  const BuyCase& c = GetParam();
  ASSERT_TRUE(OpenGarage());
  Garage& g = *Garage::instance;
  // Sets the gem price per card from the row, so the expected sums don't depend on the game's own
  // price for Common tanks.
  for (auto& p : cat().tanksTypePriceForUpgrades)
    if (p.rarity == Rarity::Common) p.priceCardInGems = c.cardPrice;
  Select("Tank2");
  // The table's numbers are worked out for 5 cards; another count in the game data stops the test
  // here instead of failing every sum.
  ASSERT_EQ(cat().GetTankInfo("Tank2")->countCardsForBuy, 5);
  SetCards("Tank2", c.cardsHeld);
  pm().inventory.gems = c.gems;
  g.RefreshParams();
  ButtonBuyTank& b = *g.buttonBuyTank;
  ASSERT_TRUE(b.gameObject().activeSelf());
  EXPECT_FALSE(g.buttonUpgrade->gameObject().activeSelf());
  EXPECT_EQ(b.text1->gameObject().activeSelf(), std::string(c.text1) != "");
  if (std::string(c.text1) != "") {
    EXPECT_EQ(b.text1->text, c.text1);
    EXPECT_EQ(b.textBuyPrice->text, c.price);
  }
  EXPECT_EQ(b.textUnlock->gameObject().activeSelf(), c.unlockShown);
  EXPECT_EQ(b.btn->interactable, c.active);
  // Called even when the button is inactive: in the OneGemShort row 29 gems don't cover 30, and
  // cards, gems and level must all stay as they were.
  g.ClickBuy();
  EXPECT_EQ(pm().GetCountCardsForTank("Tank2"), c.cardsAfter);
  EXPECT_EQ(pm().inventory.gems, c.gemsAfter);
  EXPECT_EQ(Tank("Tank2").level, c.levelAfter);
}

// A surplus is neither spent nor turned into gems: 7 cards less 5 leaves 2, with the 4 gems
// untouched. The row name becomes part of the test name, so it may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, GarageBuy,
    ::testing::Values(BuyCase{"TwoOfFiveCardsAtTenGems", 2, 10, 30, "for 3 cards", "30", false, true, 0, 0, 1},
                      BuyCase{"OneGemShort", 2, 10, 29, "for 3 cards", "30", false, false, 2, 29, 0},
                      BuyCase{"SurplusCardsAreKept", 7, 10, 4, "", "", true, true, 2, 4, 1},
                      BuyCase{"ExactlyEnoughCards", 5, 10, 0, "", "", true, true, 0, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GaragePage, ButtonLooksFollowTheirState) {
  ASSERT_TRUE(OpenGarage());
  ButtonUpgradeTank& up = *Garage::instance->buttonUpgrade;
  struct Look {
    bool active;
    int r, g, b;
  };
  for (Look l : {Look{true, 246, 238, 111}, Look{false, 97, 115, 129}}) {
    up.SetIsActive(l.active);
    const Color c = up.textUpgrade->color;
    // Channels are floats from 0 to 1. Rounding, not truncating, keeps a value such as 245.99 from
    // reading as 245.
    EXPECT_EQ(std::lround(c.r * 255), l.r);
    EXPECT_EQ(std::lround(c.g * 255), l.g);
    EXPECT_EQ(std::lround(c.b * 255), l.b);
    EXPECT_EQ(up.shineGO->activeSelf(), l.active);
    EXPECT_EQ(up.btn->interactable, l.active);
    EXPECT_EQ(up.textUpgradePrice->color == Color::white(), l.active);
  }
}

TEST_F(GaragePage, AtMaxLevelShowsMaxAndNeitherButton) {
  ASSERT_TRUE(OpenGarage());
  Garage& g = *Garage::instance;
  Tank("Tank1").level = cat().GetTankInfo("Tank1")->maxLevel;
  SetCards("Tank1", 100000);
  // Cards and gold are both plentiful, so the level cap is the one thing left to refuse the
  // upgrade.
  pm().inventory.gold = 1 << 30;
  g.RefreshParams();
  EXPECT_EQ(g.textLevel->text, "MAX");
  EXPECT_FALSE(g.buttonUpgrade->gameObject().activeSelf());
  EXPECT_FALSE(g.buttonBuyTank->gameObject().activeSelf());
  EXPECT_FALSE(g.imageUpHealth->activeSelf());
  EXPECT_FALSE(g.imageUpPower->activeSelf());
  EXPECT_FALSE(g.ClickUpgrade());
  EXPECT_EQ(Tank("Tank1").level, cat().GetTankInfo("Tank1")->maxLevel);
}

TEST_F(GaragePage, BarsScaleByTheStrongestTankAndAZeroScaleDrawsNothing) {
  ASSERT_TRUE(OpenGarage());
  Garage& g = *Garage::instance;
  const TankInfo& t1 = *cat().GetTankInfo("Tank1");
  const int h = static_cast<int>(cat().GetTankHealth(t1, 1));
  EXPECT_EQ(g.textHealth->text, std::to_string(h));
  EXPECT_NEAR(g.imageBarHealth->fillAmount, h / g.maxHealthAllTanks, 1e-4);
  // The gain is the difference of the two truncated healths, so it agrees with the whole numbers
  // shown. For example, 100.6 rising to 110.5 would read 100 and +10, where truncating the
  // difference of 9.9 would give +9.
  EXPECT_EQ(g.textHealthIncrease->text, "+" + std::to_string(static_cast<int>(cat().GetTankHealth(t1, 2)) - h));
  // A zero maximum would turn the fill into a division by zero; the bars must come out empty
  // instead.
  g.maxHealthAllTanks = 0;
  g.maxPowerAllTanks = 0;
  g.RefreshParams();
  EXPECT_EQ(g.imageBarHealth->fillAmount, 0);
  EXPECT_EQ(g.imageBarPower->fillAmount, 0);
}

TEST_F(GaragePage, PassiveSkillNotYetOpenIsDimmedAndItsPopupSaysWhen) {
  ASSERT_TRUE(OpenGarage());
  Garage& g = *Garage::instance;
  // Tank1 carries "armor" and "reload"; armor's first rank is made to open at 5.
  for (PassiveSkill& p : PassiveSkillsManager::instance->passiveSkills)
    if (p.id == "armor") p.ranks.front().levelOpened = 5;
  // One level short of the 5 that armor now needs, so armor is dimmed while reload stays at full
  // alpha.
  Tank("Tank1").level = 4;
  g.RefreshParams();
  Frames(1);  // the cells of the first refresh are gone at the frame's end
  auto cell = [&](const std::string& id) {
    GameObject* go = engine->Find("Passive_" + id);
    return go ? go->GetComponent<ButtonPassiveSkillCell>() : nullptr;
  };
  ASSERT_NE(cell("armor"), nullptr);
  ASSERT_NE(cell("reload"), nullptr);
  EXPECT_FLOAT_EQ(cell("armor")->imageIcon->color.a, 0.2f);
  EXPECT_FLOAT_EQ(cell("reload")->imageIcon->color.a, 1.0f);
  auto pos = [&](const std::string& id) { return cell(id)->gameObject().GetComponent<RectTransform>()->anchoredPosition; };
  EXPECT_EQ(pos("armor"), Vector2(-47, 40));
  // The second cell sits 90 units to the left of the first, on the same row.
  EXPECT_EQ(pos("reload"), Vector2(-137, 40));
  ASSERT_EQ(Press("Passive_armor"), "");
  EXPECT_TRUE(g.popUpGameObject->activeSelf());
  EXPECT_EQ(g.textType->text, "PASSIVE SKILL");
  EXPECT_EQ(g.textLevelOpened->text, "OPENED IN 5 LEVEL");
  // The same skill again closes it (its OK button too); an active skill shows no level line.
  g.ClickSkill(cell("armor")->skill);
  EXPECT_FALSE(g.popUpGameObject->activeSelf());
  ASSERT_EQ(Press("Passive_armor"), "");
  ASSERT_EQ(Press("ButtonSkillPopupClose"), "");
  EXPECT_FALSE(g.popUpGameObject->activeSelf());
  ASSERT_EQ(Press("ButtonActiveSkill1"), "");
  EXPECT_EQ(g.textType->text, "ACTIVE SKILL");
  EXPECT_EQ(g.textLevelOpened->text, "");
  EXPECT_FALSE(g.textTitle->text.empty());
}

TEST_F(GaragePage, AStrongerTankSlidesAheadAtTheListSpeed) {
  ASSERT_TRUE(OpenGarage());
  Garage& g = *Garage::instance;
  // Own two tanks; the second passes the first when it is raised well above it.
  Tank("Tank2").level = 1;
  pm().SortTanks();
  g.tanksScroll->AddedCells(0);
  Frames(2);
  // The order is read from the profile, so the test doesn't depend on which tank is stronger to
  // begin with.
  const std::string first = pm().garage.tanks->at(0)->id.value_or("");
  const std::string second = first == "Tank1" ? "Tank2" : "Tank1";
  const float before = Cell(second)->rt->anchoredPosition.x;
  Tank(second).level = 10;
  // The raise goes through the manager, which must put the tank first in the saved list; the cell
  // then has to follow.
  pm().IncreaseTankLevel(second);
  ASSERT_EQ(pm().garage.tanks->at(0)->id.value_or(""), second);
  const float target = g.tanksScroll->startBorder;
  Frames(1);
  const float moved = before - Cell(second)->rt->anchoredPosition.x;
  // At 3000 units a second, one frame of 1/60 second moves the cell 50 units, so it slides and
  // doesn't jump.
  EXPECT_NEAR(moved, 3000.0f / 60.0f, 0.5f);
  Seconds(1);
  // An exact match: the slide must end on the border without overshooting it.
  EXPECT_EQ(Cell(second)->rt->anchoredPosition.x, target);
}

}  // namespace
}  // namespace ts::testing
