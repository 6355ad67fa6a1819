/*
 * Shows the player's saved cards and chests as a scrolling grid of cells, with a chest view laid
 * over the page. A refresh discards the cells and builds them again from the saved inventory,
 * passing one running index through the cards and then the chests so that they share a single
 * grid. Clicking a chest cell shows its loot through the page, takes one chest off the saved count
 * within one profile change, and rebuilds the grid when that was the cell's last chest. The scene
 * registration supplies what the page code relies on: the scroll content, the cell factory and the
 * chest view.
 */
#include "screens/menu/inventory_page.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/scene_manager.h"
#include "platform/ui/back_action.h"
#include "platform/ui/input_system.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "profile/hero_tanks_manager.h"
#include "profile/player_manager.h"
#include "screens/common/loading_screen_manager.h"
#include "screens/common/menu_focus.h"
#include "screens/common/screen_widgets.h"
#include "screens/menu/base_main_menu.h"
#include "screens/menu/garage.h"

namespace ts {

namespace {
// A tank the catalogue does not know (null) is coloured as Common; white is reached only by a
// rarity value outside the four cases.
Color CardColor(const TankInfo* info) {
  switch (info ? info->rarity : Rarity::Common) {
    case Rarity::Common: return Color::Hex(0x8f9aa6);
    case Rarity::Rare: return Color::Hex(0x3f86d8);
    case Rarity::Epic: return Color::Hex(0x9350d8);
    case Rarity::Legendary: return Color::Hex(0xe09a20);
  }
  return Color::white();
}
constexpr Color kChestColor = Color::Hex(0xb8742e);
}  // namespace

// Levels are stored from zero and shown from one, so level 0 reads "Level 1". A level of -1 means
// none and leaves the label's text as it was; for cards the label is hidden altogether.
void ButtonInventoryCell::SetData(Color icon, int32_t value, TYPE newType, int32_t newLevel) {
  if (imageIcon) imageIcon->color = icon;
  count = value;
  if (textCount) textCount->text = std::to_string(value);
  type = newType;
  level = newLevel;
  if (textLevel) {
    textLevel->gameObject().SetActive(type == TYPE::Chest);
    if (type == TYPE::Chest && level != -1) textLevel->text = "Level " + std::to_string(level + 1);
  }
}

void ButtonInventoryCell::Click() {
  if (type != TYPE::Chest || !inventory) return;
  PlayerManager* pm = PlayerManager::instance;
  if (!pm) {
    LogNoPlayerManager("ButtonInventoryCell");
    return;
  }
  if (count <= 0) return;
  // Taken before the cell is destroyed, because the page is still needed afterwards for the
  // rebuild.
  Inventory& page = *inventory;
  {
    // The loot and the removal of the chest reach the disk as one change: a crash between
    // them must not leave the chest to be opened twice.
    PlayerManager::Change change(*pm);
    page.ShowChestLoot(TypeChest::Drop, level);
    pm->AddChestToInventory(TypeChest::Drop, -1, level);
    // `count` is the cell's own copy and still holds the number before this opening. With 3 chests
    // the cell drops to 2 and stays, and the return closes the change; with 1 it falls through to
    // remove the spent entry.
    if (count - 1 > 0) {
      count -= 1;
      if (textCount) textCount->text = std::to_string(count);
      return;
    }
    if (pm->inventory.chests) {
      auto& list = *pm->inventory.chests;
      // Null entries are stepped over, and at most one spent entry is erased per click. The save
      // follows the erase so that the stored list no longer holds it.
      auto it = std::find_if(list.begin(), list.end(), [](const auto& c) { return c && c->count <= 0; });
      if (it != list.end()) list.erase(it);
      pm->SaveInventory();
    }
  }
  gameObject().engine().Destroy(&gameObject());
  page.Refresh();
}

void Inventory::Start() {
  HideChestLoot();
  Refresh();
}

// The back press only closes an open chest view here; with none open it does nothing, and while a
// loading screen is up it is ignored.
void Inventory::Update() {
  if (LoadingScreenManager::IsLoading() || !Input::backPressed()) return;
  if (chestView && chestView->activeSelf()) HideChestLoot();
}

// Places cell `i` row by row from the content's top-left corner, with y negative downwards. For
// example, with width 900, cells 140 by 160, 5 columns, border 20 and row spacing 10, the gap is
// (900 - 700 - 40) / 4 = 40; cell 7 is column 2, row 1, at x = 180 * 2 + 20 = 380 and y = -190.
// The height reported is 190 + 160 + 20 = 370.
Vector2 Inventory::CellPosition(int i, float width, float w, float h, float* height) const {
  // Keeps the modulo and division below from dividing by zero when the grid size is unset or
  // negative.
  const int g = std::max(1, gridSize);
  const int column = i % g, row = i / g;
  // One column has no gaps to spread: it sits at the border.
  const float gap = g > 1 ? (width - w * static_cast<float>(g) - 2.0f * static_cast<float>(border)) / static_cast<float>(g - 1) : 0;
  const float x = (gap + w) * static_cast<float>(column) + static_cast<float>(border);
  const float y = -(h * static_cast<float>(row) + static_cast<float>(border) + spaceBetweenRows * static_cast<float>(row));
  if (height) *height = -y + h + static_cast<float>(border);
  return {x, y};
}

// Each call sets the content height to fit the cell just added, so cells must be added in rising
// index order or the content would end up too short to scroll to the last row.
ButtonInventoryCell* Inventory::AddCell(int i, Color icon, int32_t count, ButtonInventoryCell::TYPE type, int32_t level) {
  if (!buttonInventoryCellPrefab || !scrollContent) return nullptr;
  ButtonInventoryCell* cell = buttonInventoryCellPrefab(scrollContent->transform());
  if (!cell) return nullptr;
  cell->inventory = this;
  cell->SetData(icon, count, type, level);
  auto* rt = cell->gameObject().GetComponent<RectTransform>();
  if (rt) {
    float height = 0;
    // CellPosition measures from the top-left corner, so anchors and pivot must both sit there
    // whatever the factory chose.
    rt->anchorMin = rt->anchorMax = {0, 1};
    rt->pivot = {0, 1};
    rt->anchoredPosition = CellPosition(i, scrollContent->rect().width, rt->sizeDelta.x, rt->sizeDelta.y, &height);
    scrollContent->sizeDelta.y = height;
  }
  cells.emplace_back(cell);
  return cell;
}

// Takes the first free grid index and returns the next one, for the following group to continue
// from. Cards whose tank is unknown are still listed, under their id.
int Inventory::AddCellsCards(int index) {
  PlayerManager* pm = PlayerManager::instance;
  if (!pm || !pm->inventory.cards) return index;
  HeroTanksManager* cat = HeroTanksManager::instance;
  for (const auto& [id, n] : pm->inventory.cards->entries()) {
    if (n <= 0) continue;
    const TankInfo* info = cat ? cat->GetTankInfo(id) : nullptr;
    if (ButtonInventoryCell* c = AddCell(index++, CardColor(info), n, ButtonInventoryCell::TYPE::Card, -1)) {
      c->gameObject().name = "Cards_" + id;
      if (c->textName) c->textName->text = info ? info->name : id;
    }
  }
  return index;
}

int Inventory::AddCellsChest(int index) {
  PlayerManager* pm = PlayerManager::instance;
  if (!pm || !pm->inventory.chests) return index;
  HeroTanksManager* cat = HeroTanksManager::instance;
  for (const auto& entry : *pm->inventory.chests) {
    if (!entry || entry->count <= 0) continue;
    const std::string name = entry->name.value_or("");
    // Unknown chests are skipped before the index advances, so they leave no hole in the grid.
    // Without a catalogue the check is skipped and each chest with a positive count is listed.
    if (cat && !cat->GetChestInfo(name)) {
      Log::Warning("Inventory: no chest definition for '" + name + "'");
      continue;
    }
    if (ButtonInventoryCell* c = AddCell(index++, kChestColor, entry->count, ButtonInventoryCell::TYPE::Chest, entry->level)) {
      c->gameObject().name = "Chest_" + name + "_" + std::to_string(entry->level + 1);
      if (c->textName) c->textName->text = "CHEST";
    }
  }
  return index;
}

void Inventory::Refresh() {
  for (const auto& c : cells)
    if (c) {
      c->gameObject().name += "_gone";  // its name is free for the new cell at once
      gameObject().engine().Destroy(&c->gameObject());
    }
  cells.clear();
  // Only AddCell sets the height, so without this an emptied inventory would keep the old scroll
  // range.
  if (scrollContent) scrollContent->sizeDelta.y = 0;
  // The inner call runs first: 3 cards take slots 0 to 2, 2 chests take 3 and 4, and n is 5.
  int n = AddCellsChest(AddCellsCards(0));
  if (textEmpty) textEmpty->gameObject().SetActive(n == 0);
}

void Inventory::ShowChestLoot(TypeChest typeChest, int32_t chestLevel) {
  if (!chestLoot) return;
  PlayMenuSound(gameObject(), "pickup");
  if (chestView) chestView->SetActive(true);
  chestLoot->gameObject().SetActive(true);
  // The type is set on the loot view first, because the call that generates the loot is given only
  // the level.
  chestLoot->typeChest = typeChest;
  chestLoot->RefreshGenerateLoot(chestLevel);
}

void Inventory::HideChestLoot() {
  if (chestView) chestView->SetActive(false);
}

void Inventory::ClickBack() {
  if (BaseMainMenu::instance) BaseMainMenu::instance->ClickBack();
}

namespace {

ButtonInventoryCell* BuildInventoryCell(Engine& engine, Transform& content) {
  RectTransform* rt = MakeRect(engine, content, "InventoryCell", {0, 1}, {0, 1}, {}, {140, 160}, {0, 1});
  auto* cell = rt->gameObject().AddComponent<ButtonInventoryCell>();
  AddImage(*rt, "rounded", ScreenStyle::kPanelLight, true);
  RectTransform* icon = MakeRect(engine, rt->transform(), "ImageIcon", {0.5f, 1}, {0.5f, 1}, {0, -50}, {84, 64});
  cell->imageIcon = AddImage(*icon, "rounded", Color::white());
  RectTransform* count = MakeRect(engine, rt->transform(), "Count", {1, 1}, {1, 1}, {-10, -8}, {60, 26}, {1, 1});
  cell->textCount = AddText(*count, "", 22, Color::white(), UiTextAlign::MiddleRight);
  RectTransform* name = MakeRect(engine, rt->transform(), "Name", {0, 0}, {1, 0}, {0, 44}, {-8, 24});
  cell->textName = AddText(*name, "", 18, Color::white());
  RectTransform* level = MakeRect(engine, rt->transform(), "Level", {0, 0}, {1, 0}, {0, 18}, {-8, 24});
  cell->textLevel = AddText(*level, "", 18, ScreenStyle::kAccent);
  // The listener holds a Ref and tests it, so a click arriving after the cell is gone does
  // nothing.
  rt->gameObject().AddComponent<Button>()->onClick.AddListener([self = Ref<ButtonInventoryCell>(cell)] {
    if (self) self->Click();
  });
  return cell;
}

}  // namespace

void RegisterInventoryScene(Engine& engine) {
  SceneDef def;
  def.steps.push_back([&engine] {
    GameObject* canvas = MakeScreenCanvas(engine, "InventoryCanvas", 5);
    auto* page = canvas->AddComponent<Inventory>();
    Transform& root = canvas->transform();
    RectTransform* area = MakeFill(engine, root, "InventoryPanel");
    area->gameObject().AddComponent<FocusScope>()->priority = 0;
    RectTransform* title = MakeRect(engine, area->transform(), "Title", {0.5f, 1}, {0.5f, 1}, {0, -112}, {600, 50});
    AddText(*title, "INVENTORY", 40, ScreenStyle::kAccent);
    MakeButton(engine, area->transform(), "ButtonInventoryBack", "BACK", {0, 1}, {0, 1}, {100, -112}, {160, 60},
               ScreenStyle::kSecondary, 28, [page] { page->ClickBack(); });

    // The grid in a vertical scroll view between the title and the tab bar.
    RectTransform* view = MakeRect(engine, area->transform(), "InventoryScroll", {0.5f, 0}, {0.5f, 1}, {0, 122},
                                   {900, -272}, {0.5f, 0});
    AddImage(*view, "rounded", Color(0, 0, 0, 0.35f), true);
    view->gameObject().AddComponent<RectMask2D>();
    auto* scroll = view->gameObject().AddComponent<ScrollRect>();
    scroll->horizontal = false;
    // Stretched across the view's width and hung from its top: the columns spread over the view's
    // width, and a larger sizeDelta.y extends the content downwards.
    RectTransform* content = MakeRect(engine, view->transform(), "Content", {0, 1}, {1, 1}, {}, {0, 0}, {0.5f, 1});
    scroll->content = content;
    page->scrollContent = content;
    page->buttonInventoryCellPrefab = [&engine](Transform& parent) { return BuildInventoryCell(engine, parent); };
    RectTransform* empty = MakeRect(engine, view->transform(), "Empty", {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {800, 60});
    page->textEmpty = AddText(*empty, "Nothing here yet: chests won in battle and cards wait here", 24, ScreenStyle::kTextDim);

    // The chest view over the page.
    RectTransform* dim = MakeFill(engine, root, "InventoryChestView");
    AddImage(*dim, "", Color(0, 0, 0, 0.7f), true);
    auto* scope = dim->gameObject().AddComponent<FocusScope>();
    // Ranks above the page's own scope, which has priority 0, while the chest view covers it.
    scope->priority = 20;
    dim->gameObject().AddComponent<BackHandler>()->onBack = [page] { page->HideChestLoot(); };
    RectTransform* box = MakeRect(engine, dim->transform(), "Box", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 10}, {760, 460});
    AddImage(*box, "rounded", ScreenStyle::kPanel, true);
    RectTransform* lootArea = MakeRect(engine, box->transform(), "Loot", {0, 0}, {1, 1}, {0, 30}, {-30, -110});
    page->chestLoot = BuildChestLootView(engine, *lootArea, {.typeChest = TypeChest::Drop, .name = "InventoryChestLoot"});
    MadeButton close = MakeButton(engine, box->transform(), "ButtonCloseChest", "OK", {0.5f, 0}, {0.5f, 0}, {0, 46},
                                  {220, 64}, ScreenStyle::kPrimary, 30, [page] { page->HideChestLoot(); });
    scope->defaultButton = close.button;
    // The view is built visible; the page's Start hides it through this reference.
    page->chestView = &dim->gameObject();
  });
  engine.scenes().Register("Inventory", std::move(def));
}

}  // namespace ts
