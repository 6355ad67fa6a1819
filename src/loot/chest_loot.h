#pragma once
// Opening chests: the loot draw from the catalogue's loot tables, the view that shows it
// (one cell per loot entry, three to a row in a scroll view) and the doubling of one
// entry for a rewarded video.
//
// The loot is added to the profile's inventory as soon as it is drawn. A view keeps the
// loot of every free or battle chest ("Hours4", "Drop", "Hours12") opened in it since it
// was created, so opening two such chests in one visit shows their sum and a doubling
// adds the summed amount.
#include <cstdint>
#include <string>

#include "loot/loot_icon.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "profile/save_records.h"
#include "profile/tank_info.h"

namespace ts {

class ChestLoot;

/// One loot entry on screen.
class LootFromChestCell : public Behaviour<LootFromChestCell> {
 public:
  Ref<LootIcon> imageIcon;
  Ref<Text> textCount;
  /// Optional caption under the card: the picture's label ("Gold", "Gems", the tank name).
  Ref<Text> textName;
  std::string key;  // "gold", "gems" or a tank id

  /// Shows "+count", the picture and its caption; the children named "ImageIcon" of gold
  /// and gem cells are drawn at 0.87 of their size.
  void SetData(const std::string& name, int32_t count, const LootPicture& icon);
};

/// The small "x2" button of a cell: doubles that entry for a rewarded video, once per
/// opening. It hides itself for `Buy` and `Unknown` chests and once a doubling was taken.
class DoubleCards : public Behaviour<DoubleCards> {
 public:
  Ref<Text> textCount;                   // the cell's count text
  Ref<ChestLoot> chestLoot;              // found above it on the first frame when unset
  Ref<LootFromChestCell> lootFromChestCell;

  void Start() override;
  void Update() override;
  /// Asks for a rewarded video (location "DoubleCards", button "OnClick"); when it is
  /// rewarded, doubles the entry and shows twice the number the cell showed.
  void OnClick();

  static constexpr MethodEntry<DoubleCards> kMethods[] = {{"OnClick", &DoubleCards::OnClick}};

 private:
  bool ShouldHide() const;
};

/// An inventory page implements this; a doubling refreshes it, and a ChestLoot that finds
/// one in the open scenes on its first frame knows it opens inventory chests.
class InventoryPageView {
 public:
  virtual ~InventoryPageView() = default;
  virtual void RefreshInventory() = 0;
};

class ChestLoot : public Behaviour<ChestLoot> {
 public:
  TypeChest typeChest = TypeChest::Unknown;  // set by the caller before opening
  GameProgressData gameProgress;             // not used
  /// The loot shown by the view: the amounts a doubling uses.
  LootMap saveLoot;
  /// A doubling was taken for the loot on screen.
  bool rewarded = false;
  /// Set on the first frame when an inventory page is open: no extraCash bonus then.
  bool inInventory = false;
  /// Number of chests opened together. [Limit: >= 1; below 1 the loot is empty]
  int32_t multiplier = 1;
  /// Template of one cell (LootFromChestCell at its root, point anchors). Its
  /// RectTransform sizeDelta and its local scale give the layout step.
  Ref<GameObject> prefabLootChestCell;
  float spaceBetweenRows = 110;   // canvas units; 120 for free and battle chests
  float spaceBetweenCells = 30;   // canvas units
  Ref<ScrollRect> scrollRect;     // its content holds the cells
  LootPicture spriteIconGems = GemsPicture();
  LootPicture spriteIconGold = GoldPicture();

  void Start() override;

  /// Draws the loot of one opening of `typeChest` at `level` (-1: the profile's level);
  /// adds nothing to the inventory. Empty when the level has no table.
  LootMap GenerateLoot(int32_t level);
  /// Draws, adds to the inventory (one save of the files) and shows the loot. Callers pass
  /// -1 except the inventory page, which passes the opened chest's stored level.
  void RefreshGenerateLoot(int32_t chestLevel);
  /// Adds the shown amount of one entry once more and marks the opening as rewarded.
  void DoubleLoot(const std::string& key);

  /// One weighted rarity draw from the engine's random source: f in [0, total); Common
  /// when f < wCommon, Rare when f < wCommon + wRare, Epic when below the next sum, else
  /// Legendary (so all-zero weights give Legendary).
  static Rarity GetRandomCard(int32_t wCommon, int32_t wRare, int32_t wEpic, int32_t wLegendary);
  /// A uniformly drawn catalogue tank of that rarity; nullptr when there is none (or no
  /// catalogue).
  static const TankInfo* GetRandomTank(Rarity rarity);

  /// The picture shown for a loot key.
  LootPicture PictureFor(const std::string& key) const;
};

struct ChestLootViewDef {
  TypeChest typeChest = TypeChest::Unknown;
  int32_t multiplier = 1;
  std::string name = "ChestLoot";  // object name of the view
};

/// Builds a chest-loot view (scroll view + cell template) stretched over `parent` and
/// returns its component; the screens call this for the win / game-over panels, the
/// inventory page, the shop and the menu, then RefreshGenerateLoot to open a chest.
/// Object names for scripts: each cell is "Loot_<key>" ("Loot_gold", "Loot_Tank3"), its
/// doubling button "ButtonX2_<key>". The cells are 200 x 190 canvas units, three to a
/// row, so the view wants a parent of at least 700 x 260 (scrolls vertically beyond).
ChestLoot* BuildChestLootView(Engine& engine, RectTransform& parent, const ChestLootViewDef& def = {});

}  // namespace ts
