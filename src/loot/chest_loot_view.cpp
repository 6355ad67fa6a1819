/*
 * Builds the widgets of a chest opening: a vertical scroll view stretched over the parent, and one
 * cell template that ChestLoot copies for each loot entry. BuildChestLootView connects template,
 * scroll view and chest settings to the ChestLoot component before returning it. The view starts
 * without cells; RefreshGenerateLoot creates them and sets the height of the content.
 */
#include <string>

#include "loot/chest_loot.h"
#include "platform/game_object.h"
#include "platform/transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_build.h"

namespace ts {

namespace {

constexpr const char* kCellTemplateName = "LootChestCell";

/// One cell: a dark card with the picture, the "+N" count and the small "x2" button.
/// Built once per engine and shared by every view (templates outlive scenes).
GameObject* CellTemplate(Engine& engine) {
  if (GameObject* existing = engine.GetTemplate(kCellTemplateName)) return existing;
  GameObject* root = engine.CreateTemplate(kCellTemplateName);
  auto* rt = root->AddComponent<RectTransform>();
  // Both anchors are the top centre of the content, which is why ChestLoot places cells at
  // negative, zero and positive x and at negative y.
  rt->anchorMin = rt->anchorMax = {0.5f, 1};
  // RefreshGenerateLoot reads this size back for its layout, so changing it moves the columns and
  // rows too.
  rt->sizeDelta = {200, 190};
  AddImage(*rt, "rounded", Color(0.07f, 0.1f, 0.15f, 0.96f));
  Transform& t = root->transform();

  // Stretched anchors with a negative size shrink the child: the rim measures 194 x 184 inside the
  // 200 x 190 card and the face 188 x 178, which leaves two borders of 3 units each.
  RectTransform* rim = MakeRect(engine, t, "Rim", {0, 0}, {1, 1}, {0, 0}, {-6, -6});
  AddImage(*rim, "rounded", Color(0.16f, 0.22f, 0.31f, 1));
  RectTransform* face = MakeRect(engine, t, "Face", {0, 0}, {1, 1}, {0, 0}, {-12, -12});
  AddImage(*face, "rounded", Color(0.1f, 0.14f, 0.2f, 1));
  RectTransform* glow = MakeRect(engine, t, "Glow", {0.5f, 1}, {0.5f, 1}, {0, -78}, {150, 130});
  AddImage(*glow, "circle", Color(0.45f, 0.65f, 1, 0.12f));

  // LootFromChestCell::SetData finds this object by its name to scale gold and gem icons; under
  // another name they would stay full size.
  RectTransform* iconRt = MakeRect(engine, t, "ImageIcon", {0.5f, 1}, {0.5f, 1}, {0, -78}, {128, 120});
  auto* icon = iconRt->gameObject().AddComponent<LootIcon>();

  RectTransform* countRt = MakeRect(engine, t, "TextCount", {0.5f, 0}, {0.5f, 0}, {0, 30}, {184, 44});
  // A placeholder until SetData runs. The doubling later parses this text, so the "+N" form has to
  // be kept.
  Text* count = AddText(*countRt, "+0", 36, Color::Hex(0xffe27a));

  // The caption sits under the card, in the gap between rows.
  RectTransform* nameRt = MakeRect(engine, t, "TextName", {0.5f, 0}, {0.5f, 0}, {0, -24}, {220, 34});
  Text* caption = AddText(*nameRt, "", 24, Color(0.82f, 0.87f, 0.95f, 1));

  auto* cell = root->AddComponent<LootFromChestCell>();
  cell->imageIcon = Ref<LootIcon>(icon);
  cell->textCount = Ref<Text>(count);
  cell->textName = Ref<Text>(caption);

  // Anchor and pivot are both the top right corner, so the button sits 8 units in from the card's
  // edges whatever its own size.
  RectTransform* x2 = MakeRect(engine, t, "ButtonX2", {1, 1}, {1, 1}, {-8, -8}, {62, 38}, {1, 1});
  Image* x2Back = AddImage(*x2, "rounded", Color::Hex(0x27c46b), true);
  auto* button = x2->gameObject().AddComponent<Button>();
  button->targetGraphic = Ref<Graphic>(static_cast<Graphic*>(x2Back));
  button->colors.pressedColor = Color(0.7f, 0.85f, 0.75f, 1);
  RectTransform* x2Text = MakeRect(engine, x2->transform(), "Text", {0, 0}, {1, 1}, {0, 0}, {0, 0});
  AddText(*x2Text, "x2", 24, Color::white());
  // chestLoot stays unset because the template serves many views; each copy finds its own
  // ChestLoot among its parents in Start.
  auto* dbl = x2->gameObject().AddComponent<DoubleCards>();
  dbl->textCount = Ref<Text>(count);
  dbl->lootFromChestCell = Ref<LootFromChestCell>(cell);
  // The method is bound by name, so the string must match the entry in DoubleCards::kMethods.
  button->onClick.AddPersistentListener(dbl, "OnClick");

  // Registered only once it is complete, under the name that the lookup at the top uses.
  engine.RegisterTemplate(kCellTemplateName, root);
  return root;
}

}  // namespace

ChestLoot* BuildChestLootView(Engine& engine, RectTransform& parent, const ChestLootViewDef& def) {
  RectTransform* view = MakeRect(engine, parent.transform(), def.name, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto* loot = view->gameObject().AddComponent<ChestLoot>();
  loot->typeChest = def.typeChest;
  loot->multiplier = def.multiplier;
  loot->prefabLootChestCell = Ref<GameObject>(CellTemplate(engine));

  // The scroll view: a dark well the cells scroll in, clipped to its rectangle.
  RectTransform* scrollRt = MakeRect(engine, view->transform(), "LootScroll", {0, 0}, {1, 1}, {0, 0}, {0, 0});
  AddImage(*scrollRt, "", Color(0.02f, 0.04f, 0.07f, 0.45f), true);
  scrollRt->gameObject().AddComponent<RectMask2D>();
  auto* scroll = scrollRt->gameObject().AddComponent<ScrollRect>();
  scroll->horizontal = false;
  // Anchored along the top edge with its pivot there and no height yet, so the content grows
  // downwards when RefreshGenerateLoot gives it a height.
  RectTransform* content = MakeRect(engine, scrollRt->transform(), "Content", {0, 1}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 1});
  scroll->content = Ref<RectTransform>(content);
  loot->scrollRect = Ref<ScrollRect>(scroll);
  return loot;
}

}  // namespace ts
