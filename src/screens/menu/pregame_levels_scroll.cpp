/*
 * Fills the horizontal list of levels in the pre-battle panel and keeps one of them selected.
 * LoadCells rebuilds the row from the player's progress and clicks the cell of the current level.
 * Each click runs through SelectedCell, which updates all cells, and the selected one stores its
 * number in PlayerManager, where the battle start reads it. A cell also shows a tag for survival
 * and boss levels, derived from the level's scene definition.
 */
#include "screens/menu/pregame_levels_scroll.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/log.h"
#include "platform/ui/input_system.h"
#include "platform/ui/selectable.h"
#include "profile/level_words.h"
#include "profile/player_manager.h"
#include "screens/common/screen_widgets.h"
#include "screens/menu/new_main_menu.h"

namespace ts {

// AddedCells appends to `cells` and starts again at the left border, so the old row has to be
// destroyed and forgotten first, or the new one would lie on top of it. The current level counts
// from 1, the index from 0.
void PregameLevelsScroll::LoadCells() {
  for (const Ref<RectTransform>& c : cells)
    if (c) gameObject().engine().Destroy(&c->gameObject());
  cells.clear();
  if (PlayerManager* pm = PlayerManager::instance) AddedCells(pm->GetCurrentLevel() - 1);
}

void PregameLevelsScroll::AddedCells(int indexSelected) {
  PlayerManager* pm = PlayerManager::instance;
  if (!NewMainMenu::instance || !pm || !prefabLevelCell || !scrollRect || !scrollRect->content) return;
  RectTransform& content = *scrollRect->content;
  // Shows the completed levels and the next one: 4 completed of 20 give 5 cells. With all 20
  // completed, the minimum keeps it at 20.
  const int n = std::min(pm->GetCountCompleteLevels() + 1, pm->GetCountLevels());
  float x = startBorder;
  std::vector<ButtonSelectLevel*> made;
  for (int i = 0; i < n; ++i) {
    ButtonSelectLevel* cell = prefabLevelCell(content.transform());
    if (!cell) break;
    cell->SetLevelNumber(i + 1);
    auto* rt = cell->gameObject().GetComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0.5f};
    rt->pivot = {0, 0.5f};
    rt->anchoredPosition = {x, 0};
    x += rt->sizeDelta.x * rt->transform().localScale().x + spaceBetweenCells;
    cells.emplace_back(rt);
    made.push_back(cell);
  }
  // The content ends one border after the last cell.
  float end = made.empty() ? startBorder : x - spaceBetweenCells;
  content.anchorMin = {0, 0};
  content.anchorMax = {0, 1};
  content.pivot = {0, 0.5f};
  // `end` leaves out the spacing after the last cell. With a border of 20, a spacing of 10 and
  // three cells of 96, x ends at 338, `end` is 328 and the width 348. An empty list gets just the
  // two borders.
  content.sizeDelta.x = startBorder + end;
  Log::Info("current level = " + std::to_string(pm->GetCurrentLevel()));
  if (!made.empty()) {
    // Scrolls to the current level's share of the row, pushed one cell further towards the nearer
    // end. Of 10 cells, level 8 gives 0.8 and then 0.9, level 3 gives 0.2, and level 10 is clamped
    // from 1.1 to 1. The emptiness check above also prevents a division by zero.
    const float c = static_cast<float>(made.size());
    const float b = static_cast<float>(pm->GetCurrentLevel()) / c;
    scrollRect->SetHorizontalNormalizedPosition(std::clamp(b > 0.5f ? b + 1 / c : b - 1 / c, 0.0f, 1.0f));
  }
  if (indexSelected >= 0 && indexSelected < static_cast<int>(made.size())) made[static_cast<size_t>(indexSelected)]->Click();
}

// Passes through all cells and not just the old and new one, so at most one stays selected.
void PregameLevelsScroll::SelectedCell(ButtonSelectLevel* cell) {
  for (const Ref<RectTransform>& c : cells) {
    if (!c) continue;
    auto* b = c->gameObject().GetComponent<ButtonSelectLevel>();
    if (b) b->SetSelected(b == cell);
  }
}

ButtonSelectLevel* PregameLevelsScroll::GetSelectedCell() const {
  for (const Ref<RectTransform>& c : cells) {
    if (!c) continue;
    auto* b = c->gameObject().GetComponent<ButtonSelectLevel>();
    if (b && b->IsSelected()) return b;
  }
  return nullptr;
}

void PregameLevelsScroll::Update() {
  // The mouse wheel scrolls the list while the mouse is over it.
  float steps = Input::mouseScrollDelta();
  if (steps == 0 || !scrollRect || !scrollRect->content) return;
  auto* view = scrollRect->viewport ? scrollRect->viewport.get() : scrollRect->gameObject().GetComponent<RectTransform>();
  if (!view || !view->screenRect().Contains(Input::mousePosition())) return;
  // Away from the user moves the list on to the right-hand (later) levels.
  scrollRect->content->anchoredPosition.x -= steps * wheelStep;
  // The line above writes the position directly, so it can overshoot the ends until this brings it
  // back.
  scrollRect->Clamp();
}

namespace {
// Searches the whole JSON tree, whatever its layout, for an object whose "tank" is one of the
// bosses. The string test comes before get, which would throw on another type.
bool MentionsBoss(const nlohmann::json& j, const std::vector<std::string>& bosses) {
  if (j.is_object()) {
    auto t = j.find("tank");
    if (t != j.end() && t->is_string() &&
        std::find(bosses.begin(), bosses.end(), t->get<std::string>()) != bosses.end())
      return true;
  }
  if (j.is_object() || j.is_array())
    for (const auto& item : j)
      if (MentionsBoss(item, bosses)) return true;
  return false;
}
}  // namespace

std::string LevelKindTag(const LevelSceneDef& level, const std::vector<std::string>& bossTemplates) {
  if (level.spawner == "timetable") return "SURVIVAL";
  if (level.spawner == "preset" && level.waves && MentionsBoss(level.waves->raw(), bossTemplates)) return "BOSS";
  return "";
}

// `levelsScroll` must be set before this call, as BuildLevelCell does, or the boss list is taken
// as empty. The tag is cleared first, so a number outside the level list leaves it blank.
void ButtonSelectLevel::SetLevelNumber(int32_t value) {
  levelNumber = value;
  gameObject().name = "Level" + std::to_string(value);
  if (textNumber) textNumber->text = std::to_string(value);
  if (!textKind) return;
  textKind->text = "";
  PlayerManager* pm = PlayerManager::instance;
  NewMainMenu* page = NewMainMenu::instance;
  if (pm && page && page->levelScenes && value >= 1 && value <= pm->GetCountLevels())
    if (const LevelSceneDef* def = page->levelScenes->Find(pm->levels[size_t(value - 1)].nameScene))
      textKind->text = LevelKindTag(*def, levelsScroll ? levelsScroll->bossTemplates : std::vector<std::string>{});
}

void ButtonSelectLevel::SetSelected(bool value) {
  isSelected = value;
  if (imageBkg) imageBkg->color = value ? activeSprite : passiveSprite;
  if (textNumber) textNumber->color = value ? Color(0.1f, 0.08f, 0.02f, 1) : Color::white();
  // Deselecting changes only the colours; otherwise the cells passed after the chosen one would
  // overwrite the current level.
  if (!value) return;
  if (PlayerManager* pm = PlayerManager::instance) {
    pm->SetCurrentLevel(levelNumber);
    Log::Info("ButtonSelectLevel SetSelected = true");
  }
}

void ButtonSelectLevel::Click() {
  if (levelsScroll) levelsScroll->SelectedCell(this);
  else SetSelected(true);
}

ButtonSelectLevel* BuildLevelCell(Engine& engine, Transform& content, PregameLevelsScroll& scroll) {
  RectTransform* rt = MakeRect(engine, content, "Level", {0, 0.5f}, {0, 0.5f}, {}, {96, 96}, {0, 0.5f});
  auto* cell = rt->gameObject().AddComponent<ButtonSelectLevel>();
  cell->imageBkg = AddImage(*rt, "rounded", cell->passiveSprite, true);
  RectTransform* caption = MakeRect(engine, rt->transform(), "Caption", {0, 1}, {1, 1}, {0, -16}, {0, 24});
  AddText(*caption, kStageWord, 16, ScreenStyle::kTextDim);
  RectTransform* number = MakeRect(engine, rt->transform(), "Number", {0, 0}, {1, 1}, {0, -8}, {0, -24});
  cell->textNumber = AddText(*number, "1", 44, Color::white());
  RectTransform* kind = MakeRect(engine, rt->transform(), "Kind", {0, 0}, {1, 0}, {0, 12}, {0, 18});
  cell->textKind = AddText(*kind, "", 14, Color::Hex(0xff8a5c));
  cell->levelsScroll = &scroll;
  rt->gameObject().AddComponent<Button>()->onClick.AddListener([self = Ref<ButtonSelectLevel>(cell)] {
    if (self) self->Click();
  });
  return cell;
}

}  // namespace ts
