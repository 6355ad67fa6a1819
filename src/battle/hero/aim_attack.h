#pragma once
// The attack area of the battle screen: the hero fires from the first moment; a finger
// down (re)starts the shooting and a finger up stops it. The mouse does not hold the
// trigger: on a desktop a click on the battlefield is no reason to stop firing, so the
// mouse's press (re)starts the shooting and its release leaves it running.
//
// FireStateBadge shows the shooting's state on the battle screen (firing, stopped until
// the next press on the attack area, jammed by an EMP), so firing never stops unseen.
#include "platform/engine.h"
#include "platform/ui/graphic.h"

namespace ts {

class AimAttack : public Behaviour<AimAttack> {
 public:
  /// The area's screen position, remembered at start.
  Vector3 startPosition;

  void Start() override;
  void OnPointerDown(const PointerEventData& data) override;
  void OnPointerUp(const PointerEventData& data) override;
};

class FireStateBadge : public Behaviour<FireStateBadge> {
 public:
  enum class State { None, Firing, Stopped, Jammed };
  Ref<Text> label;
  Ref<Image> dot;

  void LateUpdate() override;
  State state() const { return state_; }
  /// The hero's shooting state now (None without a live hero).
  static State Read();

 private:
  State state_ = State::None;
};

}  // namespace ts
