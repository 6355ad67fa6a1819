#pragma once
// "Inventory": what the player holds and has not used, as a grid: the cards of each tank
// and the unopened chests won in battles (the new player's Drop chest among them). A chest
// cell opens one chest per tap in the page's chest view, with the loot table of the level
// it was won at; the cell counts down and leaves the grid with its last chest.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "loot/chest_loot.h"
#include "platform/engine.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace ts {

class Inventory;

class ButtonInventoryCell : public Behaviour<ButtonInventoryCell> {
 public:
  enum class TYPE : int32_t { Card = 0, Chest = 1, Booster = 2 };
  Ref<Image> imageIcon;
  Ref<Text> textCount, textLevel, textName;
  TYPE type = TYPE::Card;
  int32_t count = 0;
  /// The chest's level index as stored with the chest (never read back from the label).
  int32_t level = -1;
  Ref<Inventory> inventory;

  void SetData(Color icon, int32_t count, TYPE newType, int32_t level);
  void Click();
};

class Inventory : public Behaviour<Inventory>, public InventoryPageView {
 public:
  std::function<ButtonInventoryCell*(Transform& content)> buttonInventoryCellPrefab;
  Ref<RectTransform> scrollContent;
  int32_t border = 30;
  int32_t gridSize = 5;  // columns [Limit: >= 1; below 1 counts as 1]
  float spaceBetweenRows = 10;
  Ref<ChestLoot> chestLoot;
  Ref<GameObject> chestView;  // the panel around the chest view
  Ref<Text> textEmpty;        // shown when the grid has nothing
  std::vector<Ref<ButtonInventoryCell>> cells;

  void Start() override;
  void Update() override;

  void Refresh();
  void RefreshInventory() override { Refresh(); }
  int AddCellsCards(int index);
  int AddCellsChest(int index);
  ButtonInventoryCell* AddCell(int i, Color icon, int32_t count, ButtonInventoryCell::TYPE type, int32_t level);
  /// Opens one chest of `chestLevel` in the chest view (its loot reaches the inventory).
  void ShowChestLoot(TypeChest typeChest, int32_t chestLevel);
  void HideChestLoot();
  void ClickBack();
  /// The position of cell i in the content (x from the left, y down from the top) for a
  /// content `width` and cells of `w` x `h`; the content height after it in `height`.
  Vector2 CellPosition(int i, float width, float w, float h, float* height) const;
};

void RegisterInventoryScene(Engine& engine);

}  // namespace ts
