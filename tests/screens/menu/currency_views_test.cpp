// The currency counters and the availability badges follow the profile's numbers: on
// their first frame and whenever an earning or spending operation refreshes the views.
#include <gtest/gtest.h>

#include "platform/ui/graphic.h"
#include "screens/menu/currency_views.h"
#include "tests/profile/profile_fixture.h"

namespace ts::testing {
namespace {

class CurrencyViews : public ProfileFixture {};

TEST_F(CurrencyViews, BadgesAndCountersFollowTheProfile) {
  PlayerManager& pm = Start();
  GameObject* goldObj = engine->CreateObject("Gold");
  auto* goldText = goldObj->AddComponent<Text>();
  goldObj->AddComponent<GoldText>();
  GameObject* badgeObj = engine->CreateObject("Badge");
  auto* badge = badgeObj->AddComponent<AvailableSomething>();
  badge->checkInventory = true;
  GameObject* view = engine->CreateObject("View");
  GameObject* count = engine->CreateObject("Count");
  auto* countText = count->AddComponent<Text>();
  badge->viewAvailableInventory = view;
  badge->textInventoryCount = countText;
  GameObject* upBadgeObj = engine->CreateObject("UpgradeBadge");
  auto* up = upBadgeObj->AddComponent<AvailableSomething>();
  up->checkUpgradeTank = true;
  GameObject* upView = engine->CreateObject("UpView");
  up->viewAvailableUpgradeTank = upView;
  Frames(1);
  EXPECT_EQ(goldText->text, "100");
  EXPECT_FALSE(view->activeSelf());

  pm.inventory.cards->Set("TankR", 3);
  pm.inventory.cards->Set("TankE", 0);  // two card entries, one at 0
  pm.IncGold(-90);
  EXPECT_EQ(goldText->text, "10");
  EXPECT_TRUE(view->activeSelf());
  EXPECT_EQ(countText->text, "1");
  EXPECT_EQ(pm.GetCountInventorySlots(), 1);
  // Tank1 at level 1 needs 2 cards and 10 gold.
  EXPECT_FALSE(upView->activeSelf());
  pm.inventory.cards->Set("Tank1", 2);
  pm.RefreshView();
  EXPECT_TRUE(upView->activeSelf());
  pm.GetTankData("Tank1")->level = 5;  // at maxLevel it never lights the badge
  pm.RefreshAllAvailablesBadges();
  EXPECT_FALSE(upView->activeSelf());
}

}  // namespace
}  // namespace ts::testing
