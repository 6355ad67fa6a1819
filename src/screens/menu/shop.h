#pragma once
// "Shop": gold and chests for gems, gems through the store (the desktop build's store is
// a demonstration that charges nothing), and the one-battle boosters for a rewarded video
// that the main menu's booster panel offers.
//
// Gems bought through the store have one credit path, CreditGemPack, which every
// completed purchase goes through once (the purchase manager's `creditPurchase`); the
// buttons' callbacks only report the outcome.
#include <cstdint>
#include <string>

#include "loot/chest_loot.h"
#include "platform/color.h"
#include "platform/engine.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "profile/profile_views.h"
#include "profile/save_records.h"

namespace ts {

class Shop;

/// The six gem packs: the gems each brings, the pack operation's name and its event.
struct GemPack {
  int pack;
  int32_t gems;
  const char* operation;
  const char* event;
};
inline constexpr GemPack kGemPacks[] = {
    {1, 100, "BuyFistfulOfGems", "ShopBuyFistfulOfGems"}, {2, 625, "BuyPouchOfGems", "ShopBuyPouchOfGems"},
    {3, 1500, "BuyBucketOfGems", "ShopBuyBucketOfGems"},  {4, 3150, "BuyBarrelOfGems", "ShopBuyBarrelOfGems"},
    {5, 8100, "BuyWagonOfGems", "ShopBuyWagonOfGems"},    {6, 17500, "BuyMountainOfGems", "ShopBuyMountainOfGems"}};
const GemPack* FindGemPack(int pack);

/// Credits pack `pack` for store transaction `transactionId` once (gems and the pack's
/// event). True when it is credited now or was before; false without a profile or for an
/// unknown pack.
bool CreditGemPack(int pack, const std::string& transactionId);

/// The gem price colour of an affordable tile (red 213, green 254, blue 222).
inline constexpr Color kAffordablePrice{213.0f / 255.0f, 254.0f / 255.0f, 222.0f / 255.0f, 1};
inline constexpr Color kShortPrice{0.95f, 0.25f, 0.2f, 1};

/// A selectable offer tile.
class ButtonBuy : public Behaviour<ButtonBuy> {
 public:
  Ref<Shop> shop;
  void Click();
};

class ButtonBuyGold : public Behaviour<ButtonBuyGold>, public ProfileView {
 public:
  int32_t countGems = 0, countGold = 0;
  Ref<Text> textCountGems, textCountGold;
  void Start() override;
  ProfileViewKind profileViewKind() const override { return ProfileViewKind::GoldPurchaseButton; }
  void RefreshProfileView() override { Refresh(); }
  void Refresh();
  bool Click();
};

class ButtonBuyChest : public Behaviour<ButtonBuyChest>, public ProfileView {
 public:
  int32_t countGems = 0;
  Ref<Text> textCountGems;
  Ref<Shop> shop;
  void Start() override;
  ProfileViewKind profileViewKind() const override { return ProfileViewKind::ChestPurchaseButton; }
  void RefreshProfileView() override { Refresh(); }
  void Refresh();
  bool Click();
};

class ButtonBuyDiamond : public Behaviour<ButtonBuyDiamond> {
 public:
  int32_t packID = 1;
  int32_t RewardGem = 0;  // shown on the tile; the credit comes from the pack table
  Ref<Text> textStatus;   // the last outcome, for the player
  void Click();
};

class ButtonRewardedBooster : public Behaviour<ButtonRewardedBooster> {
 public:
  BoosterType boosterType = BoosterType::ExtraHP;
  Ref<GameObject> imageVideo;
  Ref<Text> textMain;
  Color colorMainText{0.6f, 0.95f, 0.6f, 1};
  Ref<Button> btn;
  bool taken = false;
  void GetBooster();
  void CompleteGetBooster();
};

/// The name of a booster type in events ("ExtraHP", "HalfRepairPrice", "ExtraCash", "ExtraChest").
const char* BoosterName(BoosterType t);

class Shop : public Behaviour<Shop> {
 public:
  Ref<GameObject> panelPageMoney, panelPageDiamonds;
  Ref<Button> buttonMoney, buttonDiamonds;  // the two tabs (their colour is the selected look)
  Ref<RectTransform> selectedRect;
  Ref<ButtonBuy> selectedBtnBuy;
  Ref<ChestLoot> chestLoot;
  Ref<GameObject> chestView;

  void Start() override;
  void Update() override;
  void ClickButtonBuy(ButtonBuy* btn);
  void ClickPageMoney();
  void ClickPageDiamonds();
  void ResetButtons();
  void ClickBack();
  void ShowChestLoot();
  void HideChestLoot();
};

void RegisterShopScene(Engine& engine);

}  // namespace ts
