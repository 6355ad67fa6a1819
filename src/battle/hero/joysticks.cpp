/*
 * Turns pointer events into the hero's joystickDir and isJoystickActive. The base class follows
 * one finger from press to release, moves the knob and passes the deflection to the TouchBegan,
 * TouchMoved and TouchEnded of the concrete joystick. The fixed one keeps its centre, while the
 * floating one first moves its base towards the press. While isJoystickActive is set, HeroKeyInput
 * leaves the wish alone.
 */
#include "battle/hero/joysticks.h"

#include "battle/core/game_manager.h"
#include "battle/hero/hero_tank.h"
#include "platform/mathf.h"

namespace ts {

namespace {
HeroTank* Hero() { return BattleHero(); }
// The mouse's pointer id (-1) is also "no finger" for touchId, so the mouse is tracked as
// a finger of its own id.
constexpr int kMouseFinger = -2;
int FingerOf(const PointerEventData& data) { return data.pointerId == -1 ? kMouseFinger : data.pointerId; }
}  // namespace

RectTransform* BaseJoystick::Knob() const {
  return centerJoystick ? centerJoystick->gameObject().GetComponent<RectTransform>() : nullptr;
}

void BaseJoystick::Start() {
  if (!rectTransform) rectTransform = gameObject().GetComponent<RectTransform>();
  if (RectTransform* knob = Knob()) {
    Vector3 p = knob->position();
    startCenterPosition = Vector2(p.x, p.y);
  }
  // A radius set beforehand wins; otherwise a rect 200 wide gives 100.
  if (maxRadius <= 0 && rectTransform) maxRadius = rectTransform->screenRect().width * 0.5f;
}

void BaseJoystick::OnPointerDown(const PointerEventData& data) {
  // The first finger claims the joystick, and others are ignored until it lifts.
  if (touchId == -1) touchId = FingerOf(data);
  if (FingerOf(data) == touchId) TouchBegan(data);
}

void BaseJoystick::OnDrag(const PointerEventData& data) {
  if (touchId == -1 || FingerOf(data) != touchId) return;
  Vector2 delta = data.position - startCenterPosition;
  Vector2 shown = Vector2::ClampMagnitude(delta, maxRadius);
  if (RectTransform* knob = Knob()) {
    knob->SetPosition(Vector3(startCenterPosition.x + shown.x, startCenterPosition.y + shown.y, 0));
    lastCenterPosition = knob->position();
  }
  // The knob stops at the rim but the axis does not: a drag of 150 with radius 100 gives length
  // 1.5. HeroTank::Move clamps the wish itself.
  TouchMoved(data, maxRadius > 0 ? delta / maxRadius : Vector2::zero());
}

void BaseJoystick::OnPointerUp(const PointerEventData& data) {
  if (touchId == -1 || FingerOf(data) != touchId) return;
  if (RectTransform* knob = Knob()) knob->SetPosition(Vector3(startCenterPosition.x, startCenterPosition.y, 0));
  TouchEnded(data, lastCenterPosition);
  touchId = -1;
}

// ------------------------------------------------------------------ fixed

void MoveJoystick::TouchBegan(const PointerEventData& data) {
  if (HeroTank* hero = Hero()) hero->isJoystickActive = true;
  // Handles the press as a drag, so a finger that never moves still steers.
  OnDrag(data);
}

void MoveJoystick::TouchMoved(const PointerEventData& /*data*/, Vector2 axis) {
  if (HeroTank* hero = Hero()) hero->joystickDir = Vector3(axis.x, 0, axis.y);
}

void MoveJoystick::TouchEnded(const PointerEventData& /*data*/, Vector3 /*pos*/) {
  if (HeroTank* hero = Hero()) {
    // The hero reads the wish every physics step, so the last one would keep it driving after
    // release.
    hero->joystickDir = Vector3::zero();
    hero->isJoystickActive = false;
  }
}

// ------------------------------------------------------------------ floating

void MoveJoystick2::Start() {
  // Must run first: the radius and rect set below replace the ones it chooses.
  BaseJoystick::Start();
  if (bkgJoystick) {
    auto* bkg = bkgJoystick->gameObject().GetComponent<RectTransform>();
    startBkgPosition = bkg->position();
    rectTransform = bkg;
    // Local size times overall scale: 200 wide at scale 1.5 gives a radius of 150.
    maxRadius = bkg->size().x * bkg->lossyScale().x * 0.5f;
  }
  if (!canvasScaler)
    if (auto* canvas = gameObject().GetComponentInParent<Canvas>())
      canvasScaler = canvas->gameObject().GetComponent<CanvasScaler>();
}

void MoveJoystick2::TouchBegan(const PointerEventData& data) {
  if (bkgJoystick && accessMoveRect) {
    auto* bkg = bkgJoystick->gameObject().GetComponent<RectTransform>();
    float s = canvasScaler ? canvasScaler->transform().localScale().x : 1.0f;
    Vector3 p = accessMoveRect->position();
    Vector2 size = accessMoveRect->size();
    // Keeps the base inside the allowed area: centre 300, width 400 and scale 1.5 allow 0 to 600,
    // so a press at 650 puts it at 600.
    float x = Mathf::Clamp(data.position.x, p.x - s * size.x / 2, p.x + s * size.x / 2);
    float y = Mathf::Clamp(data.position.y, p.y - s * size.y / 2, p.y + s * size.y / 2);
    bkg->SetPosition(Vector3(x, y, bkg->position().z));
    if (RectTransform* knob = Knob()) {
      Vector3 k = knob->position();
      // The centre is read again after the base has moved, since OnDrag measures the deflection
      // from it.
      startCenterPosition = Vector2(k.x, k.y);
    }
  }
  lastCenterPosition = Vector3::zero();
  if (HeroTank* hero = Hero()) hero->isJoystickActive = true;
  OnDrag(data);
}

void MoveJoystick2::TouchMoved(const PointerEventData& /*data*/, Vector2 axis) {
  if (HeroTank* hero = Hero()) hero->joystickDir = Vector3(axis.x, 0, axis.y);
}

void MoveJoystick2::TouchEnded(const PointerEventData& /*data*/, Vector3 /*pos*/) {
  if (HeroTank* hero = Hero()) {
    hero->joystickDir = Vector3::zero();
    hero->isJoystickActive = false;
  }
  // The base goes back to its resting place, ready for a press elsewhere.
  if (bkgJoystick) bkgJoystick->gameObject().GetComponent<RectTransform>()->SetPosition(startBkgPosition);
}

}  // namespace ts
