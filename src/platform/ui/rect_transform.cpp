/*
 * Computes a widget's rectangle and its mapping to pixels from the object hierarchy, storing no
 * result. ComputeLayout climbs to the root, where ComputeRootLayout sets the starting rectangle
 * and scale, and each level on the way back applies its anchors, pivot and local scale to its
 * parent's layout. The getters read that result, while the setters invert the same formulas to
 * change the anchored position or size delta.
 */
#include "platform/ui/rect_transform.h"

#include <cmath>

#include "platform/engine.h"
#include "platform/ui/canvas.h"

namespace ts {

// A negative scale swaps the corners, hence the minimum and absolute values: x 10, width 20 at
// scale -1 maps to -10 and -30, giving x -30, width 20.
UiRect UiAffine::Apply(const UiRect& r) const {
  Vector2 a = Apply(Vector2{r.x, r.y});
  Vector2 b = Apply(Vector2{r.x + r.width, r.y + r.height});
  return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

namespace {

// Looks at the direct parent only; a parent without a RectTransform makes this widget a root.
const RectTransform* ParentRect(const RectTransform& rt) {
  Transform* p = rt.transform().parent();
  return p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
}

// Scaling by `s` around the point `pivot` of the local space, then `outer`.
UiAffine ScaledAround(const UiAffine& outer, Vector2 pivot, Vector2 s) {
  // local -> pivot + (local - pivot) * s -> outer
  UiAffine inner{s, {pivot.x - pivot.x * s.x, pivot.y - pivot.y * s.y}};
  // Example on one axis: outer scale 2 and offset 10, pivot 50, s 3. The inner offset is -100, so
  // the result has scale 6 and offset -190, and the pivot stays at 50 * 2 + 10 = 110.
  return {{outer.scale.x * inner.scale.x, outer.scale.y * inner.scale.y},
          {outer.scale.x * inner.offset.x + outer.offset.x, outer.scale.y * inner.offset.y + outer.offset.y}};
}

}  // namespace

// Recomputes every ancestor on each call; a top-down pass saves that by handing each child its
// parent's layout.
UiLayout RectTransform::ComputeLayout() const {
  const RectTransform* parent = ParentRect(*this);
  if (!parent) return ComputeLayout(nullptr);
  UiLayout pl = parent->ComputeLayout();
  return ComputeLayout(&pl);
}

UiLayout RectTransform::ComputeLayout(const UiLayout* parent) const {
  if (!parent) return ComputeRootLayout(gameObject().GetComponent<Canvas>());
  UiLayout out;
  Vector3 ls = transform().localScale();
  out.canvas = parent->canvas;
  out.world = parent->world;
  const UiRect& p = parent->rect;
  Vector2 amin{p.x + p.width * anchorMin.x, p.y + p.height * anchorMin.y};
  Vector2 amax{p.x + p.width * anchorMax.x, p.y + p.height * anchorMax.y};
  // Example: parent width 800 at x 0, anchors 0 to 1, sizeDelta -20, pivot 0.5. The width is 780,
  // the pivot lands at 400 and the rectangle starts at 10.
  Vector2 sz{amax.x - amin.x + sizeDelta.x, amax.y - amin.y + sizeDelta.y};
  Vector2 pivotPos{amin.x + (amax.x - amin.x) * pivot.x + anchoredPosition.x,
                   amin.y + (amax.y - amin.y) * pivot.y + anchoredPosition.y};
  out.rect = {pivotPos.x - sz.x * pivot.x, pivotPos.y - sz.y * pivot.y, sz.x, sz.y};
  out.map = ScaledAround(parent->map, pivotPos, {ls.x, ls.y});
  out.screen = out.map.Apply(out.rect);
  return out;
}

UiLayout RectTransform::ComputeRootLayout(const Canvas* canvas) const {
  UiLayout out;
  Vector3 ls = transform().localScale();
  out.canvas = canvas;
  if (canvas && canvas->renderMode == RenderMode::WorldSpace) {
    out.world = true;
    // Puts the pivot at the local origin, so with a zero map offset it falls on the world anchor.
    out.rect = {-pivot.x * sizeDelta.x, -pivot.y * sizeDelta.y, sizeDelta.x, sizeDelta.y};
    float k = canvas->worldPixelsPerUnit;
    out.map = {{k * ls.x, k * ls.y}, {0, 0}};
  } else {
    // A screen-space root covers the screen; its own anchors and scale are not used
    // (the scale is the canvas scale factor).
    const DisplayState& d = Engine::Get().display();
    float s = canvas ? canvas->scaleFactor() : 1.0f;
    // Written as a negation so that NaN is caught as well as zero and negatives, before the
    // divisions below.
    if (!(s > 0)) s = 1;
    out.rect = {0, 0, d.width / s, d.height / s};
    out.map = {{s, s}, {0, 0}};
  }
  out.screen = out.map.Apply(out.rect);
  return out;
}

UiRect RectTransform::rect() const {
  Vector2 s = size();
  return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

Vector2 RectTransform::size() const {
  UiLayout l = ComputeLayout();
  return {l.rect.width, l.rect.height};
}

Vector3 RectTransform::position() const {
  UiLayout l = ComputeLayout();
  Vector2 p = l.map.Apply(Vector2{l.rect.x + l.rect.width * pivot.x, l.rect.y + l.rect.height * pivot.y});
  return {p.x, p.y, 0};
}

// Converts the pixel distance into the parent's units, because a widget's own scale does not move
// its pivot: 30 pixels under a parent scale of 2 add 15. An axis with parent scale 0 is left
// alone, as no offset could move it.
void RectTransform::SetPosition(Vector3 screen) {
  const RectTransform* parent = ParentRect(*this);
  if (!parent) return;  // a root's place is the screen's
  UiLayout pl = parent->ComputeLayout();
  Vector3 now = position();
  if (pl.map.scale.x != 0) anchoredPosition.x += (screen.x - now.x) / pl.map.scale.x;
  if (pl.map.scale.y != 0) anchoredPosition.y += (screen.y - now.y) / pl.map.scale.y;
}

Vector3 RectTransform::lossyScale() const {
  UiLayout l = ComputeLayout();
  return {l.map.scale.x, l.map.scale.y, transform().lossyScale().z};
}

// The inverse of the size formula in ComputeLayout: 780 wanted over a span of 800 stores -20.
void RectTransform::SetSize(Vector2 s) {
  const RectTransform* parent = ParentRect(*this);
  Vector2 span;
  if (parent) {
    UiLayout pl = parent->ComputeLayout();
    span = {pl.rect.width * (anchorMax.x - anchorMin.x), pl.rect.height * (anchorMax.y - anchorMin.y)};
  }
  sizeDelta = {s.x - span.x, s.y - span.y};
}

// Pivot and local scale are kept, so a scale other than 1 still makes the widget larger or smaller
// than its parent.
void RectTransform::Stretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  anchoredPosition = {0, 0};
  sizeDelta = {0, 0};
}

}  // namespace ts
