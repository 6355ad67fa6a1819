#pragma once
// Scroll views: a content rectangle moved by dragging inside a viewport, clamped so the
// content never leaves a gap at either end; and the mask that clips a subtree to its
// rectangle (drawing and pointer hits).
#include "platform/object.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_event.h"

namespace ts {

/// Clips this object's graphics and its children's to its rectangle.
class RectMask2D : public Behaviour<RectMask2D> {};

class ScrollRect : public Behaviour<ScrollRect> {
 public:
  Ref<RectTransform> content;
  Ref<RectTransform> viewport;  // unset: this object's rectangle
  bool horizontal = true;
  bool vertical = true;
  UiEvent<Vector2> onValueChanged;  // the normalized position after a scroll

  /// 0..1 per axis: x 0 = left edge shown, y 1 = top edge shown. An axis whose content
  /// fits in the viewport reads 0 (x) or 1 (y).
  Vector2 normalizedPosition() const;
  void SetNormalizedPosition(Vector2 n);
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void SetHorizontalNormalizedPosition(float x) { SetNormalizedPosition({x, normalizedPosition().y}); }
  void SetVerticalNormalizedPosition(float y) { SetNormalizedPosition({normalizedPosition().x, y}); }
  /// Keeps the content inside its bounds after code moved or resized it.
  void Clamp();

  void OnDrag(const PointerEventData& e) override;

 private:
  const RectTransform* Viewport() const;
  /// Moves the content by a screen-pixel offset, limited to its bounds.
  void MoveContent(Vector2 deltaPixels, bool notify);
};

}  // namespace ts
