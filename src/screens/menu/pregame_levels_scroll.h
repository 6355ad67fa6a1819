#pragma once
// The level choice of the pre-battle panel: one cell per completed level and the next
// one, in a horizontal scroll view (drag, mouse wheel, keys). Selecting a cell makes its
// level the profile's current level at once (the progress file is saved), so the level
// selected is the level the battle button plays.
#include <functional>
#include <string>
#include <vector>

#include "battle/core/level_def.h"
#include "platform/engine.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"

namespace ts {

class ButtonSelectLevel;

class PregameLevelsScroll : public Behaviour<PregameLevelsScroll> {
 public:
  /// Builds one cell under the content (the cells are made in code, so each one's
  /// listeners belong to it).
  std::function<ButtonSelectLevel*(Transform& content)> prefabLevelCell;
  float startBorder = 30;
  float spaceBetweenCells = 30;
  std::vector<Ref<RectTransform>> cells;
  Ref<ScrollRect> scrollRect;
  /// Enemy templates that make a level a boss level (the general kinds).
  std::vector<std::string> bossTemplates;
  /// Canvas units the content moves per mouse-wheel step.
  float wheelStep = 120;

  void Update() override;
  void LoadCells();
  void AddedCells(int indexSelected);
  void SelectedCell(ButtonSelectLevel* cell);
  ButtonSelectLevel* GetSelectedCell() const;
};

/// The kind a level shows on its cell: "SURVIVAL" for a timetable level, "BOSS" for a
/// preset level whose waves bring one of `bossTemplates`, else "".
std::string LevelKindTag(const LevelSceneDef& level, const std::vector<std::string>& bossTemplates);

class ButtonSelectLevel : public Behaviour<ButtonSelectLevel> {
 public:
  int32_t levelNumber = 1;  // counted from 1
  bool isSelected = false;
  Ref<Text> textNumber;
  /// What kind of level it is ("SURVIVAL", "BOSS"), empty for plain waves.
  Ref<Text> textKind;
  Ref<Image> imageBkg;
  Color activeSprite = Color::Hex(0xffb030);   // the background when selected
  Color passiveSprite{0.12f, 0.16f, 0.22f, 0.96f};
  Ref<PregameLevelsScroll> levelsScroll;

  void SetLevelNumber(int32_t value);
  void SetSelected(bool value);
  void Click();
  bool IsSelected() const { return isSelected; }
};

/// A level cell named "Level<n>" once numbered (96 x 96 canvas units).
ButtonSelectLevel* BuildLevelCell(Engine& engine, Transform& content, PregameLevelsScroll& scroll);

}  // namespace ts
