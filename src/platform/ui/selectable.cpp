/*
 * Tracks which pointer holds a widget down and colours its graphic to match. Pointer events update
 * pressedBy_ and tint at once; Update tints again, so changes to `interactable` or to a
 * CanvasGroup above show without an event. Disabled colour wins over pressed.
 */
#include "platform/ui/selectable.h"

#include "platform/game_object.h"
#include "platform/transform.h"
#include "platform/ui/canvas.h"

namespace ts {

bool Selectable::IsInteractable() const {
  if (!interactable) return false;
  for (const Transform* t = &transform(); t; t = t->parent())
    if (const CanvasGroup* g = t->gameObject().GetComponent<CanvasGroup>(); g && g->enabled() && !g->interactable)
      return false;
  return true;
}

Graphic* Selectable::ResolvedTarget() const {
  if (Graphic* g = targetGraphic.get()) return g;
  return gameObject().GetComponent<Graphic>();
}

void Selectable::ApplyTint() {
  Graphic* g = ResolvedTarget();
  if (!g) return;
  if (!IsInteractable()) g->tint = colors.disabledColor;
  else if (isPressed()) g->tint = colors.pressedColor;
  else g->tint = colors.normalColor;
}

void Selectable::Update() { ApplyTint(); }

void Selectable::OnPointerDown(const PointerEventData& e) {
  // The first pointer keeps the press; a second one is ignored until the first is released.
  if (!IsInteractable() || isPressed()) return;
  pressedBy_ = e.pointerId;
  ApplyTint();
}

void Selectable::OnPointerUp(const PointerEventData& e) {
  // Interactability isn't checked here, so a widget disabled while held still lets go.
  if (e.pointerId != pressedBy_) return;
  pressedBy_ = kNone;
  ApplyTint();
}

void Selectable::OnDisable() {
  pressedBy_ = kNone;
  if (Graphic* g = ResolvedTarget()) g->tint = colors.normalColor;
}

void Button::OnPointerClick(const PointerEventData&) {
  if (!IsInteractable() || !isActiveAndEnabled()) return;
  onClick.Invoke();
}

}  // namespace ts
