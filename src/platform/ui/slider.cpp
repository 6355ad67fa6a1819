/*
 * Keeps a value within its range and mirrors it in the anchors of the fill and handle. Pointer
 * input becomes a fraction of the track, then a value, and ends in SetValue, the one place that
 * notifies listeners. Update cleans the value again, because the public range fields can change at
 * any time, and does so silently.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/game_object.h"
#include "platform/transform.h"

namespace ts {

float Slider::Clean(float v) const {
  // Ordering the bounds allows minValue above maxValue, and std::clamp requires lo <= hi. NaN and
  // both infinities become the lower bound.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  if (!std::isfinite(v)) v = lo;
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  return v;
}

void Slider::SetValue(float v) {
  float c = Clean(v);
  // An unchanged value still refreshes the visuals but runs no listeners.
  if (c == value_) {
    UpdateVisuals();
    return;
  }
  value_ = c;
  UpdateVisuals();
  onValueChanged.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float v) {
  value_ = Clean(v);
  UpdateVisuals();
}

float Slider::normalizedValue() const {
  // Avoids dividing by zero for an empty range. A reversed range works: from 10 to 0, the value
  // 7.5 gives 0.25.
  if (maxValue == minValue) return 0;
  return std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float n) { SetValue(minValue + (maxValue - minValue) * std::clamp(n, 0.0f, 1.0f)); }

void Slider::Update() {
  Selectable::Update();
  value_ = Clean(value_);
  UpdateVisuals();
}

void Slider::UpdateVisuals() {
  float n = normalizedValue();
  bool vertical = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
  bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  int axis = vertical ? 1 : 0;
  auto set = [axis](Vector2& v, float f) { (axis == 0 ? v.x : v.y) = f; };
  if (RectTransform* f = fillRect.get()) {
    Vector2 mn{0, 0}, mx{1, 1};
    // Reversed directions grow from the far end: at n = 0.25 the fill spans 0.75 to 1 and the
    // handle sits at 0.75.
    if (reversed) set(mn, 1 - n);
    else set(mx, n);
    f->anchorMin = mn;
    f->anchorMax = mx;
  }
  if (RectTransform* h = handleRect.get()) {
    Vector2 mn{0, 0}, mx{1, 1};
    set(mn, reversed ? 1 - n : n);
    set(mx, reversed ? 1 - n : n);
    h->anchorMin = mn;
    h->anchorMax = mx;
  }
}

void Slider::SetFromPointer(Vector2 p) {
  if (!IsInteractable()) return;
  // The track is the fill's parent when there is one (Unity's layout), else this widget.
  const RectTransform* track = gameObject().GetComponent<RectTransform>();
  // The fill's own rectangle can't serve as the track, since its size follows the value.
  if (RectTransform* f = fillRect.get())
    if (Transform* parent = f->transform().parent())
      if (const RectTransform* pr = parent->gameObject().GetComponent<RectTransform>()) track = pr;
  if (!track) return;
  UiRect r = track->screenRect();
  bool vertical = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
  bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  float len = vertical ? r.height : r.width;
  if (len <= 0) return;
  // On a track starting at x = 100 and 200 wide, a pointer at 150 gives 0.25, or 0.75 when
  // reversed. Points beyond the ends are clamped by SetNormalizedValue.
  float n = vertical ? (p.y - r.y) / len : (p.x - r.x) / len;
  if (reversed) n = 1 - n;
  SetNormalizedValue(n);
}

void Slider::OnPointerDown(const PointerEventData& e) {
  Selectable::OnPointerDown(e);
  SetFromPointer(e.position);
}

void Slider::OnDrag(const PointerEventData& e) { SetFromPointer(e.position); }

}  // namespace ts
