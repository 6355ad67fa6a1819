#pragma once
// A value in [minValue, maxValue] shown by a fill rectangle and a handle, set by code or
// by pressing and dragging along the slider.
#include "platform/object.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace ts {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Behaviour<Slider, Selectable> {
 public:
  Ref<RectTransform> fillRect;    // its anchors are set to cover the filled part
  Ref<RectTransform> handleRect;  // its anchors are set to the value's place
  SliderDirection direction = SliderDirection::LeftToRight;
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  UiEvent<float> onValueChanged;

  float value() const { return value_; }
  /// Clamped (and rounded with wholeNumbers); listeners run when the value changes.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  void SetNormalizedValue(float n);

  void Update() override;
  void OnPointerDown(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;

 private:
  float Clean(float v) const;
  void SetFromPointer(Vector2 screen);
  void UpdateVisuals();
  float value_ = 0;
};

}  // namespace ts
