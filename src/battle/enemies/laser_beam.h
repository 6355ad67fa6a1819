#pragma once
// A straight beam drawn from its object along its forward: the sniper's aiming sight
// and the melee tank's burning ray. Switching it on and off is all the game asks of it;
// while on, the beam stops at the first obstacle or tank in its way (up to `length`).
#include "platform/engine.h"
#include "platform/render/effects.h"

namespace ts {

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
