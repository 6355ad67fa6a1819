/*
 * Sells gold and chests for gems, sells gem packs through the store, and grants a booster for a
 * rewarded video. RegisterShopScene stores a step that builds the two pages, the chest view and
 * their listeners; Shop then switches between them. A press on a tile first lets ButtonBuy move
 * the selection frame, then runs the offer's own Click, which pays or opens the store. Gem prices
 * are paid inside a PlayerManager::Change, while store purchases are credited by CreditGemPack and
 * not by the button. The booster button works apart from the pages.
 */
#include "screens/menu/shop.h"

#include "loot/loot_services.h"
#include "platform/log.h"
#include "platform/scene_manager.h"
#include "platform/sdk/store.h"
#include "platform/sdk/store_iap_manager.h"
#include "platform/ui/back_action.h"
#include "platform/ui/input_system.h"
#include "profile/player_manager.h"
#include "screens/common/loading_screen_manager.h"
#include "screens/common/menu_focus.h"
#include "screens/common/screen_widgets.h"
#include "screens/menu/base_main_menu.h"
#include "screens/menu/garage.h"

namespace ts {

const GemPack* FindGemPack(int pack) {
  for (const GemPack& p : kGemPacks)
    if (p.pack == pack) return &p;
  return nullptr;
}

bool CreditGemPack(int pack, const std::string& transactionId) {
  const GemPack* p = FindGemPack(pack);
  PlayerManager* pm = PlayerManager::instance;
  if (!p || !pm) {
    if (!pm) LogNoPlayerManager("CreditGemPack");
    return false;
  }
  // The result of CreditPurchase decides only the event, so a transaction credited before is not
  // counted twice; the function returns true either way.
  if (pm->CreditPurchase(transactionId, p->gems)) LogAnalyticsEvent(p->event, {{"gems", std::to_string(p->gems)}});
  return true;
}

// The default branch covers ExtraHP, and would also name a type added later until it gets its own
// case.
const char* BoosterName(BoosterType t) {
  switch (t) {
    case BoosterType::HalfRepairPrice: return "HalfRepairPrice";
    case BoosterType::ExtraCash: return "ExtraCash";
    case BoosterType::ExtraChest: return "ExtraChest";
    default: return "ExtraHP";
  }
}

// ------------------------------------------------------------------ tiles

void ButtonBuy::Click() {
  if (shop) shop->ClickButtonBuy(this);
}

void ButtonBuyGold::Start() {
  // The amounts are written once here, so countGems and countGold must be set before Start runs;
  // Refresh later changes only the price colour.
  if (textCountGems) textCountGems->text = std::to_string(countGems);
  if (textCountGold) textCountGold->text = std::to_string(countGold);
  Refresh();
}

void ButtonBuyGold::Refresh() {
  PlayerManager* pm = PlayerManager::instance;
  // A balance equal to the price counts as affordable, as in Click: 20 gems buy the 20-gem offer.
  if (pm && textCountGems) textCountGems->color = pm->inventory.gems < countGems ? kShortPrice : kAffordablePrice;
}

bool ButtonBuyGold::Click() {
  PlayerManager* pm = PlayerManager::instance;
  // The colour is only a hint and the tile stays clickable, so the balance is checked again here.
  // False means nothing was spent.
  if (!pm || pm->inventory.gems < countGems) return false;
  PlayMenuSound(gameObject(), "coin");
  {
    // Groups both amounts into one change, and the inner block ends it before the event goes out.
    PlayerManager::Change change(*pm);
    pm->IncGems(-countGems);
    pm->IncGold(countGold);
  }
  LogAnalyticsEvent("ShopBuyGold", {{"PriceGems", std::to_string(countGems)}, {"RewardGold", std::to_string(countGold)}});
  return true;
}

void ButtonBuyChest::Start() {
  if (textCountGems) textCountGems->text = std::to_string(countGems);
  Refresh();
}

void ButtonBuyChest::Refresh() {
  PlayerManager* pm = PlayerManager::instance;
  if (pm && textCountGems) textCountGems->color = pm->inventory.gems < countGems ? kShortPrice : kAffordablePrice;
}

bool ButtonBuyChest::Click() {
  PlayerManager* pm = PlayerManager::instance;
  if (!pm || pm->inventory.gems < countGems) return false;
  {
    // The price and the loot are one change of the files.
    PlayerManager::Change change(*pm);
    pm->IncGems(-countGems);
    if (shop) shop->ShowChestLoot();
  }
  LogAnalyticsEvent("ShopBuyChest", {{"Gems", std::to_string(countGems)}});
  return true;
}

void ButtonBuyDiamond::Click() {
  IAPManager* iap = IAPManager::instance;
  if (!iap) {
    if (textStatus) textStatus->text = "The store is not available";
    return;
  }
  // The answer may arrive after the tile is gone, so the pack number is copied for the event, and
  // self is checked before the text is touched.
  const int32_t pack = packID;
  iap->BuyProduct(pack, [self = Ref<ButtonBuyDiamond>(this), pack](bool success, const std::string& text) {
    // The gems came through the credit path; this only tells what happened.
    if (success) LogAnalyticsEvent("ShopBuyDiamond_Pack_" + std::to_string(pack));
    else Log::Info("ButtonBuyDiamond: " + text);
    if (self && self->textStatus)
      self->textStatus->text = success ? "Thank you! " + std::to_string(self->RewardGem) + " gems added" : text;
  });
}

void ButtonRewardedBooster::GetBooster() {
  if (taken) return;
  // The offer is not marked taken until the callback runs, so if it does not run the button can be
  // pressed again.
  ShowRewardVideo("RewardBooster", "ButtonRewardBooster", [self = Ref<ButtonRewardedBooster>(this)] {
    if (self) self->CompleteGetBooster();
  });
}

void ButtonRewardedBooster::CompleteGetBooster() {
  // Tested again because a second press during the video could bring two callbacks; the first one
  // wins and the booster is activated once.
  if (taken) return;
  taken = true;
  LogAnalyticsEvent("Rewarded", {{"Booster", BoosterName(boosterType)}});
  if (btn) btn->interactable = false;
  if (imageVideo) imageVideo->SetActive(false);
  if (textMain) textMain->color = colorMainText;
  if (PlayerManager* pm = PlayerManager::instance) pm->ActivateBooster(boosterType);
  else LogNoPlayerManager("ButtonRewardedBooster");
}

// ------------------------------------------------------------------ page

void Shop::Start() {
  if (selectedRect) selectedRect->gameObject().SetActive(false);
  selectedBtnBuy = nullptr;
  for (GameObject* p : {panelPageMoney.get(), panelPageDiamonds.get()})
    if (p) p->SetActive(true);
  // The scene is built with the chest view showing; this is what hides it at the start.
  HideChestLoot();
  ClickPageMoney();
}

void Shop::Update() {
  if (LoadingScreenManager::IsLoading() || !Input::backPressed()) return;
  // The view's BackHandler closes it too; hiding twice does no harm, since HideChestLoot only
  // switches the object off.
  if (chestView && chestView->activeSelf()) HideChestLoot();
}

// Clears the tile selection together with the tab colours, so a page change does not leave the
// frame on. Callers highlight their tab afterwards, or the reset would turn it white again.
void Shop::ResetButtons() {
  if (selectedRect) selectedRect->gameObject().SetActive(false);
  selectedBtnBuy = nullptr;
  for (Button* b : {buttonMoney.get(), buttonDiamonds.get()})
    if (b) b->colors.normalColor = Color::white();
}

void Shop::ClickPageMoney() {
  if (panelPageMoney) panelPageMoney->SetActive(true);
  if (panelPageDiamonds) panelPageDiamonds->SetActive(false);
  ResetButtons();
  if (buttonMoney) buttonMoney->colors.normalColor = ScreenStyle::kTabHighlight;
}

void Shop::ClickPageDiamonds() {
  if (panelPageMoney) panelPageMoney->SetActive(false);
  if (panelPageDiamonds) panelPageDiamonds->SetActive(true);
  ResetButtons();
  if (buttonDiamonds) buttonDiamonds->colors.normalColor = ScreenStyle::kTabHighlight;
}

void Shop::ClickButtonBuy(ButtonBuy* btn) {
  // This only marks the tile. Pressing the selected tile again returns here, but the offer's Click
  // still runs, so it buys again.
  if (!btn || selectedBtnBuy.get() == btn) return;
  selectedBtnBuy = btn;
  if (!selectedRect) return;
  // The frame goes to the tile: the tile's parent is the frame's parent.
  if (auto* rt = btn->gameObject().GetComponent<RectTransform>()) {
    // anchoredPosition counts from the anchors, so both must be copied. The size is not: the frame
    // keeps its own.
    selectedRect->anchorMin = rt->anchorMin;
    selectedRect->anchorMax = rt->anchorMax;
    selectedRect->anchoredPosition.x = rt->anchoredPosition.x;
    selectedRect->anchoredPosition.y = rt->anchoredPosition.y;
  }
  selectedRect->gameObject().SetActive(true);
}

void Shop::ClickBack() {
  if (BaseMainMenu::instance) BaseMainMenu::instance->ClickBack();
}

void Shop::ShowChestLoot() {
  if (!chestLoot) return;
  PlayMenuSound(gameObject(), "pickup");
  if (chestView) chestView->SetActive(true);
  // The type is set before the loot is generated, so that the generation sees Buy.
  chestLoot->typeChest = TypeChest::Buy;
  chestLoot->RefreshGenerateLoot(-1);
}

void Shop::HideChestLoot() {
  if (chestView) chestView->SetActive(false);
}

// ------------------------------------------------------------------ building

namespace {

struct Tile {
  RectTransform* rt;
  Button* button;
  ButtonBuy* buy;
};

Tile MakeTile(Engine& engine, Transform& parent, Shop& shop, const std::string& name, Vector2 pos, Vector2 size,
              const std::string& title, Color titleColor) {
  RectTransform* rt = MakeRect(engine, parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
  AddImage(*rt, "rounded", ScreenStyle::kPanelLight, true);
  auto* buy = rt->gameObject().AddComponent<ButtonBuy>();
  buy->shop = &shop;
  RectTransform* t = MakeRect(engine, rt->transform(), "Title", {0, 1}, {1, 1}, {0, -14}, {-16, 36}, {0.5f, 1});
  AddText(*t, title, 26, titleColor);
  Button* b = rt->gameObject().AddComponent<Button>();
  return {rt, b, buy};
}

// Returns the text so that gold and chest tiles can fill it in Start and recolour it in Refresh.
Text* PriceLine(Engine& engine, Transform& tile, const std::string& text, Color icon) {
  RectTransform* row = MakeRect(engine, tile, "Price", {0, 0}, {1, 0}, {0, 20}, {-20, 40}, {0.5f, 0});
  AddImage(*row, "rounded", Color(0, 0, 0, 0.4f));
  RectTransform* ic = MakeRect(engine, row->transform(), "Icon", {0, 0.5f}, {0, 0.5f}, {24, 0}, {24, 24});
  AddImage(*ic, "circle", icon);
  return AddText(*MakeRect(engine, row->transform(), "Text", {0, 0}, {1, 1}, {14, 0}, {-40, 0}), text, 24, Color::white());
}

}  // namespace

void RegisterShopScene(Engine& engine) {
  SceneDef def;
  // Nothing is built yet: the step is stored with the scene and runs later. It holds engine by
  // reference, so the engine must outlive the registration.
  def.steps.push_back([&engine] {
    GameObject* canvas = MakeScreenCanvas(engine, "ShopCanvas", 5);
    auto* shop = canvas->AddComponent<Shop>();
    Transform& root = canvas->transform();
    RectTransform* area = MakeFill(engine, root, "ShopPanel");
    area->gameObject().AddComponent<FocusScope>()->priority = 0;
    // The lambdas hold shop as a plain pointer: the buttons are children of the canvas that
    // carries it.
    MakeButton(engine, area->transform(), "ButtonShopBack", "BACK", {0, 1}, {0, 1}, {100, -122}, {160, 60},
               ScreenStyle::kSecondary, 28, [shop] { shop->ClickBack(); });
    MadeButton gold = MakeButton(engine, area->transform(), "ButtonShopGold", "GOLD & CHESTS", {0.5f, 1}, {0.5f, 1},
                                 {-150, -122}, {270, 60}, ScreenStyle::kSecondary, 26, [shop] { shop->ClickPageMoney(); });
    MadeButton gems = MakeButton(engine, area->transform(), "ButtonShopGems", "GEMS", {0.5f, 1}, {0.5f, 1}, {150, -122},
                                 {270, 60}, ScreenStyle::kSecondary, 26, [shop] { shop->ClickPageDiamonds(); });
    shop->buttonMoney = gold.button;
    shop->buttonDiamonds = gems.button;

    // Gold and chests for gems.
    RectTransform* money = MakeRect(engine, area->transform(), "PanelMoney", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -20},
                                    {920, 380});
    // Made before the tiles, so they draw over it. At 214 x 324 behind a 200 x 310 tile it shows
    // as a rim of 7 units.
    RectTransform* frame = MakeRect(engine, money->transform(), "SelectedFrame", {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {214, 324});
    AddImage(*frame, "rounded", ScreenStyle::kAccent);
    shop->selectedRect = frame;
    struct GoldOffer {
      int32_t gems, gold;
    };
    // Larger offers give more gold per gem: 50, 60 and about 67.
    const GoldOffer offers[] = {{20, 1000}, {50, 3000}, {120, 8000}};
    for (int i = 0; i < 3; ++i) {
      const GoldOffer o = offers[i];
      // The tiles stand 230 units apart at x -345, -115 and 115, and the chest at 345 completes
      // the row.
      Tile t = MakeTile(engine, money->transform(), *shop, "BuyGold" + std::to_string(i + 1),
                        {-345.0f + 230.0f * static_cast<float>(i), 0}, {200, 310}, "GOLD", ScreenStyle::kGold);
      auto* g = t.rt->gameObject().AddComponent<ButtonBuyGold>();
      g->countGems = o.gems;
      g->countGold = o.gold;
      RectTransform* amount = MakeRect(engine, t.rt->transform(), "Amount", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 20}, {180, 50});
      g->textCountGold = AddText(*amount, "", 40, ScreenStyle::kGold);
      g->textCountGems = PriceLine(engine, t.rt->transform(), "", ScreenStyle::kGems);
      // The frame moves first, then the purchase runs; one press does both, with no confirmation.
      t.button->onClick.AddListener([b = Ref<ButtonBuy>(t.buy), g = Ref<ButtonBuyGold>(g)] {
        if (b) b->Click();
        if (g) g->Click();
      });
    }
    {
      Tile t = MakeTile(engine, money->transform(), *shop, "BuyChest1", {345, 0}, {200, 310}, "CHEST", ScreenStyle::kAccent);
      auto* c = t.rt->gameObject().AddComponent<ButtonBuyChest>();
      c->countGems = 60;
      c->shop = shop;
      RectTransform* pic = MakeRect(engine, t.rt->transform(), "Picture", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 20}, {110, 80});
      AddImage(*pic, "rounded", Color::Hex(0xb8742e));
      c->textCountGems = PriceLine(engine, t.rt->transform(), "", ScreenStyle::kGems);
      t.button->onClick.AddListener([b = Ref<ButtonBuy>(t.buy), c = Ref<ButtonBuyChest>(c)] {
        if (b) b->Click();
        if (c) c->Click();
      });
    }
    shop->panelPageMoney = &money->gameObject();

    // Gems through the store.
    RectTransform* diamonds = MakeRect(engine, area->transform(), "PanelDiamonds", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -20},
                                       {920, 400});
    RectTransform* notice = MakeRect(engine, diamonds->transform(), "DemoNotice", {0.5f, 1}, {0.5f, 1}, {0, 6}, {900, 30},
                                     {0.5f, 1});
    AddText(*notice, DesktopStore::kNotice, 22, Color(1, 0.6f, 0.5f, 1));
    RectTransform* status = MakeRect(engine, diamonds->transform(), "Status", {0.5f, 0}, {0.5f, 0}, {0, -6}, {900, 30},
                                     {0.5f, 0});
    // One line shared by the six tiles, so a later outcome replaces an earlier one.
    Text* statusText = AddText(*status, "", 20, ScreenStyle::kTextDim);
    // Three columns and two rows: i = 4 gives column 1, so x 0, and the lower row at y -95. The
    // six is fixed here, so a pack added to kGemPacks gets no tile until this loop and the grid
    // change.
    for (int i = 0; i < 6; ++i) {
      const GemPack& p = kGemPacks[i];
      Tile t = MakeTile(engine, diamonds->transform(), *shop, "BuyGems" + std::to_string(p.pack),
                        {-300.0f + 300.0f * static_cast<float>(i % 3), i < 3 ? 85.0f : -95.0f}, {270, 160}, "GEMS",
                        ScreenStyle::kGems);
      auto* d = t.rt->gameObject().AddComponent<ButtonBuyDiamond>();
      d->packID = p.pack;
      // Taken from the same table row that CreditGemPack reads, so the tile and the thank-you text
      // agree with the credit.
      d->RewardGem = p.gems;
      d->textStatus = statusText;
      RectTransform* amount = MakeRect(engine, t.rt->transform(), "Amount", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 4}, {240, 44});
      AddText(*amount, std::to_string(p.gems), 36, ScreenStyle::kGems);
      PriceLine(engine, t.rt->transform(), "FREE (DEMO)", Color::white());
      t.button->onClick.AddListener([b = Ref<ButtonBuy>(t.buy), d = Ref<ButtonBuyDiamond>(d)] {
        if (b) b->Click();
        if (d) d->Click();
      });
    }
    shop->panelPageDiamonds = &diamonds->gameObject();

    // The bought chest's loot over the page.
    RectTransform* dim = MakeFill(engine, root, "ShopChestView");
    AddImage(*dim, "", Color(0, 0, 0, 0.7f), true);
    auto* scope = dim->gameObject().AddComponent<FocusScope>();
    // Above the page's 0, so the loot view takes the focus while it is open.
    scope->priority = 20;
    dim->gameObject().AddComponent<BackHandler>()->onBack = [shop] { shop->HideChestLoot(); };
    RectTransform* box = MakeRect(engine, dim->transform(), "Box", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 10}, {760, 460});
    AddImage(*box, "rounded", ScreenStyle::kPanel, true);
    RectTransform* lootArea = MakeRect(engine, box->transform(), "Loot", {0, 0}, {1, 1}, {0, 30}, {-30, -110});
    shop->chestLoot = BuildChestLootView(engine, *lootArea, {.typeChest = TypeChest::Buy, .name = "ShopChestLoot"});
    MadeButton close = MakeButton(engine, box->transform(), "ButtonCloseShopChest", "OK", {0.5f, 0}, {0.5f, 0}, {0, 46},
                                  {220, 64}, ScreenStyle::kPrimary, 30, [shop] { shop->HideChestLoot(); });
    scope->defaultButton = close.button;
    shop->chestView = &dim->gameObject();
  });
  // The definition is moved away, so steps must be added before this line.
  engine.scenes().Register("Shop", std::move(def));
}

}  // namespace ts
