#pragma once
// The tank choice of the pre-battle panel: one cell per owned tank in garage order, the
// selected one raised and shown turning on the turntable. Clicking a cell makes its tank
// the one played (kept in memory; it reaches the garage file with the next save).
#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "profile/save_records.h"
#include "profile/tank_info.h"

namespace ts {

class ButtonPregameTankCell;
struct HeroTemplates;

class PregameTanksScroll : public Behaviour<PregameTanksScroll> {
 public:
  std::function<ButtonPregameTankCell*(Transform& content)> prefabTankCell;
  float startBorder = 30;
  float spaceBetweenCells = 30;
  float slideSpeed = 3000;  // canvas units per second towards a cell's slot
  std::vector<Ref<RectTransform>> cells;
  /// The turntable the selected tank's model stands on.
  Ref<Transform> viewTankContainer;
  Ref<GameObject> tankPreviewObject;
  Ref<ScrollRect> scrollRect;
  /// The models of the tanks (from the hero templates' looks).
  const HeroTemplates* heroes = nullptr;
  /// Shown under the turntable: the selected tank's name and level.
  Ref<Text> selectedName;

  void Start() override;
  void Update() override;
  void AddedCells(int indexSelected);
  void SelectedCell(ButtonPregameTankCell* cell);
  /// Slot x of each cell (left edges, canvas units of the content) and the content width.
  std::vector<float> Slots(float* contentWidth) const;
  /// Puts every cell on its slot at once (no slide).
  void SnapToSlots();

 private:
  bool built_ = false;
};

class ButtonPregameTankCell : public Behaviour<ButtonPregameTankCell> {
 public:
  Ref<RectTransform> rt;
  bool isSelected = false;
  Ref<GameObject> selectedObj;
  TankSavedData tankData;
  Ref<Text> textName, textLevel;
  Ref<Image> iconImage;
  Ref<Image> imageStar1, imageStar2, imageStar3, imageStar4;
  Ref<PregameTanksScroll> tanksScroll;
  float scaleSelected = 1.3f, scaleNormal = 1;
  float scaleDuration = 0.1f;  // seconds of the scale animation

  void SetTankData(const TankSavedData& data);
  void SetSelected(bool value);
  void Click();
  void SetRarity(Rarity rarity);
  const TankSavedData& GetTankData() const { return tankData; }
  bool IsSelected() const { return isSelected; }
  Sequence ScaleTo(float target);
};

/// A tank cell named "Tank_<id>" once its data is set (150 x 150 canvas units).
ButtonPregameTankCell* BuildTankCell(Engine& engine, Transform& content, PregameTanksScroll& scroll);

/// Turns its object about the vertical axis (the turntable of the menu).
class TankTurntable : public Behaviour<TankTurntable> {
 public:
  float degreesPerSecond = 30;
  void Update() override;
};

}  // namespace ts
