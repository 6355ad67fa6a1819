#pragma once
// The on-screen movement joysticks. A joystick tracks one finger (or the mouse) on its
// rectangle and turns the drag into an axis: the finger's offset from the knob's rest
// point divided by the radius, not limited to length 1. The fixed joystick stays where
// it is authored; the floating one jumps to where the thumb lands inside an allowed
// rectangle. Both write the hero's `joystickDir` = (axis.x, 0, axis.y).
//
// Positions are screen pixels, origin bottom-left (what pointer events carry).
#include "platform/engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace ts {

class BaseJoystick : public Behaviour<BaseJoystick> {
 public:
  /// The knob.
  Ref<Image> centerJoystick;
  /// The rectangle the finger is tracked on (this object's).
  Ref<RectTransform> rectTransform;
  Vector2 startCenterPosition;
  Vector3 lastCenterPosition;
  /// Screen pixels; set at start from the rectangle when not authored (> 0).
  float maxRadius = 0;
  /// The finger being tracked, -1 for none.
  int touchId = -1;

  void Start() override;
  void OnPointerDown(const PointerEventData& data) override;
  void OnDrag(const PointerEventData& data) override;
  void OnPointerUp(const PointerEventData& data) override;

  virtual void TouchBegan(const PointerEventData& data) {}
  virtual void TouchMoved(const PointerEventData& data, Vector2 axis) {}
  virtual void TouchEnded(const PointerEventData& data, Vector3 pos) {}

 protected:
  RectTransform* Knob() const;
};

class MoveJoystick : public Behaviour<MoveJoystick, BaseJoystick> {
 public:
  void TouchBegan(const PointerEventData& data) override;
  void TouchMoved(const PointerEventData& data, Vector2 axis) override;
  void TouchEnded(const PointerEventData& data, Vector3 pos) override;
};

class MoveJoystick2 : public Behaviour<MoveJoystick2, BaseJoystick> {
 public:
  /// Where the joystick may be placed.
  Ref<RectTransform> accessMoveRect;
  /// The joystick's background (its rectangle is the tracked one).
  Ref<Image> bkgJoystick;
  Vector3 startBkgPosition;
  /// The battle screen's scaler, if there is one.
  Ref<CanvasScaler> canvasScaler;

  void Start() override;
  void TouchBegan(const PointerEventData& data) override;
  void TouchMoved(const PointerEventData& data, Vector2 axis) override;
  void TouchEnded(const PointerEventData& data, Vector3 pos) override;
};

}  // namespace ts
