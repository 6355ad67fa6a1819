/*
 * Fills a horizontal strip with a cell for each owned tank, lets the player pick one, and shows
 * its name and model. A click goes from the cell to the list: Click writes the tank id into the
 * garage, then SelectedCell updates the cells and replaces the model. Slots works out positions
 * from the cells' current scales, so Update slides the neighbours apart while ScaleTo enlarges the
 * selected one. A cell needs its list and rect before it gets its data, which BuildTankCell sees
 * to.
 */
#include "screens/menu/pregame_tanks_scroll.h"

#include <algorithm>
#include <cmath>

#include "battle/session/hero_templates.h"
#include "content/tank_model.h"
#include "platform/ui/selectable.h"
#include "profile/hero_tanks_manager.h"
#include "profile/level_words.h"
#include "profile/player_manager.h"
#include "screens/common/screen_widgets.h"

namespace ts {

namespace {
Color RarityColor(Rarity r) {
  switch (r) {
    case Rarity::Common: return Color::Hex(0xbfc7d1);
    case Rarity::Rare: return Color::Hex(0x4fa3ff);
    case Rarity::Epic: return Color::Hex(0xb66dff);
    case Rarity::Legendary: return Color::Hex(0xffb030);
  }
  return Color::white();
}
}  // namespace

void PregameTanksScroll::Start() {
  // AddedCells may have run before Start; rebuilding here would replace the caller's selection
  // with index 0. A call that stopped at its guard leaves built_ false, so Start tries again.
  if (!built_) AddedCells(0);
}

void PregameTanksScroll::AddedCells(int indexSelected) {
  PlayerManager* pm = PlayerManager::instance;
  if (!pm || !prefabTankCell || !scrollRect || !scrollRect->content) return;
  built_ = true;
  for (const Ref<RectTransform>& c : cells)
    if (c) gameObject().engine().Destroy(&c->gameObject());
  cells.clear();
  ButtonPregameTankCell* toSelect = nullptr;
  int index = 0;
  static const std::vector<Box<TankSavedData>> kNone;
  for (const auto& entry : pm->garage.tanks ? *pm->garage.tanks : kNone) {
    const TankSavedData* data = entry.get();
    if (!data) continue;
    // The index counts garage entries, unowned ones included, so indexSelected is not a cell
    // number. With levels 1, 0, 3 there are two cells: index 2 selects the second, and index 1
    // selects nothing.
    const int i = index++;
    if (data->level <= 0) continue;  // not owned
    ButtonPregameTankCell* cell = prefabTankCell(scrollRect->content->transform());
    if (!cell) break;
    cell->SetTankData(*data);
    cells.emplace_back(cell->rt.get());
    if (i == indexSelected) toSelect = cell;
  }
  float width = 0;
  Slots(&width);
  RectTransform& content = *scrollRect->content;
  content.anchorMin = {0, 0};
  content.anchorMax = {0, 1};
  content.pivot = {0, 0.5f};
  content.sizeDelta.x = width;
  // Cells go to their slots first, at their unselected scale; the click then enlarges one and
  // Update slides the rest. The click also makes that tank the played one.
  SnapToSlots();
  if (toSelect) toSelect->Click();
}

// Each cell takes its scaled width plus the gap, and destroyed cells take no slot. Three 128-unit
// cells at scale 1 start at 30, 188 and 346 with a content width of 504; with the middle one at
// 1.3 the last starts at 384.4 and the width is 542.4. An empty list gives 60.
std::vector<float> PregameTanksScroll::Slots(float* contentWidth) const {
  std::vector<float> xs;
  float x = startBorder;
  for (const Ref<RectTransform>& c : cells) {
    if (!c) continue;
    xs.push_back(x);
    x += c->sizeDelta.x * c->transform().localScale().x + spaceBetweenCells;
  }
  if (contentWidth) *contentWidth = (xs.empty() ? startBorder : x - spaceBetweenCells) + startBorder;
  return xs;
}

void PregameTanksScroll::SnapToSlots() {
  std::vector<float> xs = Slots(nullptr);
  size_t k = 0;
  for (const Ref<RectTransform>& c : cells)
    if (c) c->anchoredPosition.x = xs[k++];
}

void PregameTanksScroll::Update() {
  std::vector<float> xs = Slots(nullptr);
  const float step = slideSpeed * Time::deltaTime();
  size_t k = 0;
  for (const Ref<RectTransform>& c : cells) {
    if (!c) continue;
    float& x = c->anchoredPosition.x;
    float target = xs[k++];
    // A cell nearer than one step lands exactly on its slot instead of swinging around it. At 60
    // frames a second a step is 50 units.
    x = std::fabs(target - x) <= step ? target : x + (target > x ? step : -step);
  }
  float width = 0;
  Slots(&width);
  if (scrollRect && scrollRect->content && scrollRect->content->sizeDelta.x != width) {
    scrollRect->content->sizeDelta.x = width;
    scrollRect->Clamp();
  }
}

void PregameTanksScroll::SelectedCell(ButtonPregameTankCell* cell) {
  for (const Ref<RectTransform>& c : cells) {
    if (!c) continue;
    if (auto* b = c->gameObject().GetComponent<ButtonPregameTankCell>()) b->SetSelected(b == cell);
  }
  if (!cell) return;
  Engine& engine = gameObject().engine();
  // The old model goes before the new one is looked up, so a tank without a template leaves the
  // turntable empty.
  if (tankPreviewObject) engine.Destroy(tankPreviewObject.get());
  tankPreviewObject = nullptr;
  const std::string id = cell->tankData.id.value_or("");
  if (selectedName) {
    const TankInfo* info = HeroTanksManager::instance ? HeroTanksManager::instance->GetTankInfo(id) : nullptr;
    selectedName->text = (info ? info->name : id) + "  -  " + TankLevelText(cell->tankData.level);
  }
  // The model only: the battle behaviour of the hero template stays out of the menu.
  const HeroTemplateDef* def = heroes ? heroes->Find(id) : nullptr;
  if (!viewTankContainer || !def) return;
  GameObject* model = engine.CreateObject("PreviewTank_" + id, viewTankContainer.get());
  BuildTankModel(engine, *model, def->look);
  tankPreviewObject = model;
}

void ButtonPregameTankCell::SetTankData(const TankSavedData& data) {
  tankData = data;
  const std::string id = data.id.value_or("");
  gameObject().name = "Tank_" + id;
  const TankInfo* info = HeroTanksManager::instance ? HeroTanksManager::instance->GetTankInfo(id) : nullptr;
  if (textName) textName->text = info ? info->name : id;
  if (textLevel) textLevel->text = TankLevelText(data.level);
  if (iconImage && tanksScroll && tanksScroll->heroes)
    if (const HeroTemplateDef* def = tanksScroll->heroes->Find(id)) iconImage->color = def->look.body;
  if (info) SetRarity(info->rarity);
}

void ButtonPregameTankCell::SetRarity(Rarity rarity) {
  // Relies on rarities numbered from 0: value 2 gives 3 stars, so images 0 to 2 show and the last
  // is hidden.
  const int stars = static_cast<int>(rarity) + 1;
  Image* s[] = {imageStar1.get(), imageStar2.get(), imageStar3.get(), imageStar4.get()};
  for (int i = 0; i < 4; ++i) {
    if (!s[i]) continue;
    s[i]->gameObject().SetActive(i < stars);
    s[i]->color = RarityColor(rarity);
  }
}

void ButtonPregameTankCell::SetSelected(bool value) {
  if (value == isSelected) return;
  isSelected = value;
  if (selectedObj) selectedObj->SetActive(value);
  const float target = value ? scaleSelected : scaleNormal;
  if (!isActiveAndEnabled()) {
    transform().SetLocalScale(Vector3(target, target, 1));  // a hidden list has nothing to animate
    return;
  }
  // Two running animations would both write the scale. The new one starts from whatever scale the
  // stopped one reached.
  StopSequence("ScaleTo");
  StartSequence("ScaleTo", ScaleTo(target));
}

// Moves linearly by elapsed time: from 1 to 1.3 in 0.1 s, the scale is 1.15 after 0.05 s. A
// duration of 0 skips the loop, and the division with it.
Sequence ButtonPregameTankCell::ScaleTo(float target) {
  Transform& t = transform();
  const float from = t.localScale().x;
  const float start = Time::time();
  while (scaleDuration > 0 && Time::time() - start < scaleDuration) {
    float s = from + (target - from) * std::clamp((Time::time() - start) / scaleDuration, 0.0f, 1.0f);
    t.SetLocalScale(Vector3(s, s, 1));
    co_await NextFrame();
  }
  t.SetLocalScale(Vector3(target, target, 1));
}

void ButtonPregameTankCell::Click() {
  PlayerManager* pm = PlayerManager::instance;
  if (pm) pm->garage.selectedPlayTankId = tankData.id.value_or("");
  if (tanksScroll) tanksScroll->SelectedCell(this);
  else SetSelected(true);
}

ButtonPregameTankCell* BuildTankCell(Engine& engine, Transform& content, PregameTanksScroll& scroll) {
  // The left-centre pivot makes anchoredPosition.x the left edge, as Slots assumes, so a selected
  // cell grows to the right.
  RectTransform* rt = MakeRect(engine, content, "Tank", {0, 0.5f}, {0, 0.5f}, {}, {128, 128}, {0, 0.5f});
  auto* cell = rt->gameObject().AddComponent<ButtonPregameTankCell>();
  cell->rt = rt;
  cell->tanksScroll = &scroll;
  RectTransform* frame = MakeRect(engine, rt->transform(), "Selected", {0, 0}, {1, 1}, {}, {10, 10});
  AddImage(*frame, "rounded", ScreenStyle::kAccent);
  // Must match isSelected, which starts false: SetSelected ignores a value that is already set.
  frame->gameObject().SetActive(false);
  cell->selectedObj = &frame->gameObject();
  RectTransform* back = MakeFill(engine, rt->transform(), "Background");
  AddImage(*back, "rounded", ScreenStyle::kPanelLight, true);
  RectTransform* icon = MakeRect(engine, rt->transform(), "Icon", {0.5f, 1}, {0.5f, 1}, {0, -36}, {76, 40});
  cell->iconImage = AddImage(*icon, "rounded", Color::Hex(0x4f8a3c));
  RectTransform* name = MakeRect(engine, rt->transform(), "Name", {0, 0}, {1, 0}, {0, 46}, {-8, 28});
  cell->textName = AddText(*name, "", 20, Color::white());
  RectTransform* level = MakeRect(engine, rt->transform(), "Level", {0, 0}, {1, 0}, {0, 22}, {0, 22});
  cell->textLevel = AddText(*level, "", 18, ScreenStyle::kAccent);
  Ref<Image>* stars[] = {&cell->imageStar1, &cell->imageStar2, &cell->imageStar3, &cell->imageStar4};
  for (int i = 0; i < 4; ++i) {
    RectTransform* s = MakeRect(engine, rt->transform(), "Star" + std::to_string(i + 1), {0, 1}, {0, 1},
                                {16.0f + 15.0f * static_cast<float>(i), -12}, {11, 11});
    *stars[i] = AddImage(*s, "circle", Color::white());
  }
  rt->gameObject().AddComponent<Button>()->onClick.AddListener([self = Ref<ButtonPregameTankCell>(cell)] {
    if (self) self->Click();
  });
  return cell;
}

void TankTurntable::Update() {
  Transform& t = transform();
  // 30 degrees a second makes a full turn in 12 seconds at any frame rate.
  t.SetLocalRotation(Quaternion::Euler(0, degreesPerSecond * Time::deltaTime(), 0) * t.localRotation());
}

}  // namespace ts
