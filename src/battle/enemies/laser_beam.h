#pragma once
// A straight beam drawn from its object along its forward: the sniper's aiming sight
// and the melee tank's burning ray. Switching it on and off is all the game asks of it;
// while on, the beam stops at the first obstacle or tank in its way (up to `length`).
#include "platform/engine.h"
#include "platform/render/effects.h"

namespace ts {

/// The way from `from` to the body of `target` (the centre of its box collider, else its
/// root) that keeps the yaw of `forward`: only the pitch follows the target, so a beam
/// from an emitter above a low tank's roof comes down onto it instead of running on
/// level over it.
Vector3 BeamDirectionTo(Vector3 from, Vector3 forward, const Transform& target);

class LaserBeam : public Behaviour<LaserBeam> {
 public:
  float length = 20;
  uint32_t stopMask = ~0u;  // what cuts the drawn beam short
  Ref<LineRenderer> line;

  void SetActive(bool on);
  bool isOn() const { return on_; }
  void LateUpdate() override;

 private:
  bool on_ = false;
};

}  // namespace ts
