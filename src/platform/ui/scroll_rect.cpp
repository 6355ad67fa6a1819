/*
 * Moves a content rectangle within a viewport by changing its anchoredPosition. Drags and Clamp go
 * through MoveContent, which limits the offset, while SetNormalizedPosition computes the target
 * corner directly. Both measure in screen pixels and divide by the content parent's scale before
 * writing. Listeners run only for drags that really moved the content.
 */
#include "platform/ui/scroll_rect.h"

#include <algorithm>

#include "platform/game_object.h"
#include "platform/transform.h"

namespace ts {

namespace {
// Pixels per unit of the content's parent: at scale 2, a 20-pixel move changes anchoredPosition by
// 10. A missing parent rectangle or a zero scale gives 1, so callers can always divide.
float ContentParentScale(const RectTransform& content, int axis) {
  Transform* p = content.transform().parent();
  const RectTransform* pr = p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
  if (!pr) return 1;
  UiLayout l = pr->ComputeLayout();
  float s = axis == 0 ? l.map.scale.x : l.map.scale.y;
  return s != 0 ? s : 1;
}
}  // namespace

const RectTransform* ScrollRect::Viewport() const {
  if (const RectTransform* v = viewport.get()) return v;
  return gameObject().GetComponent<RectTransform>();
}

Vector2 ScrollRect::normalizedPosition() const {
  const RectTransform* c = content.get();
  const RectTransform* v = Viewport();
  if (!c || !v) return {0, 1};
  UiRect cr = c->screenRect(), vr = v->screenRect();
  float hx = cr.width - vr.width, hy = cr.height - vr.height;
  // With content 300 wide, a viewport 100 wide and the content's left edge 50 pixels left of the
  // viewport's, x is 50 / 200 = 0.25.
  return {hx > 0 ? (vr.x - cr.x) / hx : 0.0f, hy > 0 ? (vr.y - cr.y) / hy : 1.0f};
}

void ScrollRect::SetNormalizedPosition(Vector2 n) {
  RectTransform* c = content.get();
  const RectTransform* v = Viewport();
  if (!c || !v) return;
  UiRect cr = c->screenRect(), vr = v->screenRect();
  n = {std::clamp(n.x, 0.0f, 1.0f), std::clamp(n.y, 0.0f, 1.0f)};
  float hx = cr.width - vr.width, hy = cr.height - vr.height;
  // Where the content's bottom-left corner has to be.
  float tx = hx > 0 ? vr.x - n.x * hx : vr.x;
  float ty = hy > 0 ? vr.y - n.y * hy : vr.y + vr.height - cr.height;
  c->anchoredPosition.x += (tx - cr.x) / ContentParentScale(*c, 0);
  c->anchoredPosition.y += (ty - cr.y) / ContentParentScale(*c, 1);
}

void ScrollRect::Clamp() { MoveContent({0, 0}, false); }

void ScrollRect::MoveContent(Vector2 d, bool notify) {
  RectTransform* c = content.get();
  const RectTransform* v = Viewport();
  if (!c || !v) return;
  if (!horizontal) d.x = 0;
  if (!vertical) d.y = 0;
  UiRect cr = c->screenRect(), vr = v->screenRect();
  // Returns the allowed offset, not the new position. For size 300 in a viewport of 100 at 0, pos
  // stays within -200..0, so from -180 a delta of -50 yields -20. A zero delta still pulls stray
  // content back, which is what Clamp uses.
  auto limit = [](float pos, float size, float vpos, float vsize, float delta, bool topAligned) {
    float target = pos + delta;
    if (size <= vsize) return (topAligned ? vpos + vsize - size : vpos) - pos;  // fits: pinned
    target = std::clamp(target, vpos + vsize - size, vpos);
    return target - pos;
  };
  float dx = limit(cr.x, cr.width, vr.x, vr.width, d.x, false);
  float dy = limit(cr.y, cr.height, vr.y, vr.height, d.y, true);
  // Repeated after limiting, because the limit can return a correction even for a zero delta and a
  // locked axis must not move.
  if (!horizontal) dx = 0;
  if (!vertical) dy = 0;
  c->anchoredPosition.x += dx / ContentParentScale(*c, 0);
  c->anchoredPosition.y += dy / ContentParentScale(*c, 1);
  if (notify && (dx != 0 || dy != 0)) onValueChanged.Invoke(normalizedPosition());
}

void ScrollRect::OnDrag(const PointerEventData& e) {
  if (!isActiveAndEnabled()) return;
  MoveContent(e.delta, true);
}

}  // namespace ts
