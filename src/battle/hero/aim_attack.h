#pragma once
// The attack area of the battle screen: the hero fires from the first moment; a finger
// down (re)starts the shooting and a finger up stops it.
#include "platform/engine.h"

namespace ts {

class AimAttack : public Behaviour<AimAttack> {
 public:
  /// The area's screen position, remembered at start.
  Vector3 startPosition;

  void Start() override;
  void OnPointerDown(const PointerEventData& data) override;
  void OnPointerUp(const PointerEventData& data) override;
};

}  // namespace ts
