#pragma once
// The rectangle of a widget, laid out inside its parent's rectangle (Unity's conventions):
// the anchors mark fractions of the parent rectangle, the pivot a fraction of this one;
// the pivot sits at the anchors' reference point plus `anchoredPosition`; the size is the
// anchors' span plus `sizeDelta`. Units are canvas units (pixels divided by the canvas's
// scale factor); the object's Transform local scale (x, y) scales the widget and its
// children around the pivot. Screen rectangles are pixels with the origin bottom-left.
//
// The rectangle is computed from the hierarchy on demand, so a change is seen at once.
#include "platform/component.h"
#include "platform/frontend.h"
#include "platform/vector.h"

namespace ts {

class Canvas;

/// Local-to-screen mapping: screen = local * scale + offset.
struct UiAffine {
  Vector2 scale = Vector2::one();
  Vector2 offset;
  Vector2 Apply(Vector2 p) const { return {p.x * scale.x + offset.x, p.y * scale.y + offset.y}; }
  UiRect Apply(const UiRect& r) const;
};

/// A rectangle in the local space of `map`.
struct UiLayout {
  UiRect rect;           // this widget's rectangle, in its parent's units
  UiAffine map;          // this widget's local units to screen pixels (its own scale included)
  UiRect screen;         // `rect` in pixels (relative to `worldAnchor` when set)
  const Canvas* canvas = nullptr;  // the root canvas, nullptr when there is none
  bool world = false;    // under a world-space canvas: `screen` is relative to the anchor
};

class RectTransform : public Behaviour<RectTransform> {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition;       // canvas units
  Vector2 sizeDelta{100, 100};    // canvas units

  /// Layout of this widget (walks up to the root canvas).
  UiLayout ComputeLayout() const;
  /// Layout given the parent's, for top-down passes. nullptr: this is a root.
  UiLayout ComputeLayout(const UiLayout* parent) const;
  /// Layout of a root whose Canvas (or nullptr) is already known.
  UiLayout ComputeRootLayout(const Canvas* canvas) const;

  /// Rectangle in pixels, origin bottom-left (relative to the world anchor for
  /// world-space canvases).
  UiRect screenRect() const { return ComputeLayout().screen; }
  /// Rectangle in local units relative to the pivot (x = -pivot.x * width).
  UiRect rect() const;
  Vector2 size() const;

  /// The pivot's screen position in pixels (z 0), what game code calls the widget's
  /// world position on a screen-space canvas.
  Vector3 position() const;
  /// Moves the widget so that its pivot lands on `screen` (z ignored) by changing
  /// `anchoredPosition`.
  void SetPosition(Vector3 screen);
  /// Pixels per local unit of this widget (the canvas scale factor times the scales of
  /// the widget and its parents), what game code calls the world scale.
  Vector3 lossyScale() const;
  /// Sets `sizeDelta` so the rectangle gets this size with the current anchors.
  void SetSize(Vector2 size);
  /// Stretches over the whole parent rectangle.
  void Stretch();
};

}  // namespace ts
