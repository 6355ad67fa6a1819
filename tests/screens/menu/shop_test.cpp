// The shop's gem payments (affordability look, an exact balance, a short one) and the
// rewarded boosters of the main menu's booster panel.
#include <gtest/gtest.h>

#include <cmath>

#include "profile/player_manager.h"
#include "screens/menu/base_main_menu.h"
#include "screens/menu/shop.h"
#include "tests/screens/support/game_fixture.h"
#include "tests/support/recording_analytics.h"

namespace ts::testing {
namespace {

class ShopPage : public GameFixture {
 protected:
  bool Open() {
    if (!StartToMenu()) return false;
    BaseMainMenu::instance->OpenShop();
    // Opening the shop only starts the page load, so frames run, for at most 10 seconds, until the
    // shop is the active scene and the load has finished.
    return RunUntil([this] { return ActiveScene() == "Shop" && BaseMainMenu::isDoneLoading.get(); }, 10);
  }
  PlayerManager& pm() { return *PlayerManager::instance; }
  // Null when no object has this name or it lacks the component T.
  template <class T>
  T* Tile(const std::string& name) {
    GameObject* go = engine->Find(name);
    return go ? go->GetComponent<T>() : nullptr;
  }
  // Compares the colour exactly, so a tile counts as affordable only while its text has the very
  // constant.
  static bool Affordable(const Text& t) { return t.color == kAffordablePrice; }
};

TEST_F(ShopPage, AGoldTilePricedAtTheBalanceLeavesZeroAndAShortOneDoesNothing) {
  RecordingAnalytics analytics;
  ASSERT_TRUE(Open());
  ButtonBuyGold* g = Tile<ButtonBuyGold>("BuyGold1");
  ASSERT_NE(g, nullptr);
  // The channels are fractions of 1; rounding rather than truncating keeps a value such as 212.99
  // from reading as 212.
  EXPECT_EQ(std::lround(kAffordablePrice.r * 255), 213);
  EXPECT_EQ(std::lround(kAffordablePrice.g * 255), 254);
  EXPECT_EQ(std::lround(kAffordablePrice.b * 255), 222);
  // IncGems takes a change, not a new balance, so the current gems are subtracted: at a price of
  // 80 with 30 gems held it adds 50, and with 100 held it adds -20.
  pm().IncGems(g->countGems - pm().inventory.gems);  // exactly the price
  EXPECT_TRUE(Affordable(*g->textCountGems));
  const int gold = pm().inventory.gold;
  ASSERT_EQ(Press("BuyGold1"), "");
  EXPECT_EQ(pm().inventory.gems, 0);
  EXPECT_EQ(pm().inventory.gold, gold + g->countGold);
  EXPECT_FALSE(Affordable(*g->textCountGems)) << "the tiles follow the balance";
  ASSERT_EQ(analytics.All("ShopBuyGold").size(), 1u);
  // The balance is now zero. The press itself still reports no error, so the refusal shows only in
  // the unchanged gems and gold.
  ASSERT_EQ(Press("BuyGold1"), "");
  EXPECT_EQ(pm().inventory.gems, 0);
  EXPECT_EQ(pm().inventory.gold, gold + g->countGold);
}

TEST_F(ShopPage, ABoughtChestOpensAtOnceAndEveryTileRefreshes) {
  ASSERT_TRUE(Open());
  ButtonBuyChest* c = Tile<ButtonBuyChest>("BuyChest1");
  ButtonBuyGold* g3 = Tile<ButtonBuyGold>("BuyGold3");
  ASSERT_NE(c, nullptr);
  // Leaves the balance one gem short of the gold tile once the chest is paid for. With a chest at
  // 50 and gold at 200 it becomes 249: enough for the gold now, but 199 after the chest.
  pm().IncGems(c->countGems + g3->countGems - 1 - pm().inventory.gems);
  EXPECT_TRUE(Affordable(*g3->textCountGems));
  ASSERT_EQ(Press("BuyChest1"), "");
  Frames(1);
  Shop* shop = engine->FindObjectOfType<Shop>();
  EXPECT_GE(pm().inventory.gems, g3->countGems - 1) << "the price, and the chest may hold gems";
  // Loot with gems in it can lift the balance back over the price, so the look is checked against
  // the actual balance instead of a fixed answer.
  EXPECT_EQ(Affordable(*g3->textCountGems), pm().inventory.gems >= g3->countGems);
  EXPECT_TRUE(shop->chestView->activeSelf());
  EXPECT_EQ(shop->chestLoot->typeChest, TypeChest::Buy);
  ASSERT_EQ(Press("ButtonCloseShopChest"), "");
  EXPECT_FALSE(shop->chestView->activeSelf());
  // The selection frame stays on the tile chosen twice.
  ButtonBuy* tile = Tile<ButtonBuy>("BuyGold2");
  shop->ClickButtonBuy(tile);
  const Vector2 at = shop->selectedRect->anchoredPosition;
  shop->ClickButtonBuy(tile);
  EXPECT_EQ(shop->selectedRect->anchoredPosition, at);
  EXPECT_EQ(shop->selectedBtnBuy.get(), tile);
}

TEST_F(ShopPage, ARewardedBoosterActivatesOnceForTheBattle) {
  RecordingAnalytics analytics;
  ASSERT_TRUE(StartToMenu());
  ASSERT_EQ(Press("ButtonBattle"), "");
  ASSERT_EQ(Press("ButtonBoosters"), "");
  Frames(1);
  ASSERT_TRUE(engine->Find("PreGameBoostersPanel")->activeSelf());
  // The order matters: the recorded events below are compared as a sequence in this same order.
  const char* names[] = {"ButtonBoosterExtraHP", "ButtonBoosterHalfRepairPrice", "ButtonBoosterExtraCash",
                         "ButtonBoosterExtraChest"};
  for (const char* n : names) {
    ASSERT_EQ(Press(n), "") << n;  // no advertising service here: the reward comes at once
    ButtonRewardedBooster* b = Tile<ButtonRewardedBooster>(n);
    EXPECT_FALSE(b->btn->interactable);
    EXPECT_FALSE(b->imageVideo->activeSelf());
    // The flags cannot show a second reward, since they would simply stay true. The event list
    // below does, because it must hold exactly one entry for each booster.
    ASSERT_EQ(Press(n), "");  // pressed again: nothing more
  }
  const BoostersData& bd = pm().boosters;
  EXPECT_TRUE(bd.extraHP && bd.HalfRepairPrice && bd.extraCash && bd.extraChest);
  std::vector<std::string> got;
  // Takes the value of the event's first parameter, the booster's name; at() throws if an event
  // came without parameters.
  for (const auto& p : analytics.All("Rewarded")) got.push_back(p.at(0).second);
  EXPECT_EQ(got, (std::vector<std::string>{"ExtraHP", "HalfRepairPrice", "ExtraCash", "ExtraChest"}));
  ASSERT_EQ(Press("ButtonBoostersBack"), "");
  EXPECT_EQ(engine->Find("PreGameBoostersPanel"), nullptr) << "hidden";
  EXPECT_TRUE(engine->Find("PreGamePanel")->activeSelf());
}

}  // namespace
}  // namespace ts::testing
