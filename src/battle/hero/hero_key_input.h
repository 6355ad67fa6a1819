#pragma once
// Keyboard (WASD and arrows) and gamepad left stick as a movement wish: they write the
// hero's `joystickDir` exactly as the on-screen joystick does, so the rest of the game
// sees one kind of input. A finger on the joystick wins over keys and stick. (Escape and
// the gamepad's start button belong to the in-battle menu's pause.)
#include "platform/engine.h"

namespace ts {

class HeroKeyInput : public Behaviour<HeroKeyInput> {
 public:
  /// Stick deflection below this counts as centred.
  float stickDeadZone = 0.15f;
  /// Whether the last wish written came from keys or stick (so letting go writes zero
  /// once and leaves a joystick wish alone).
  bool writing = false;

  void Update() override;
  /// The wish of keys and stick this frame, (x, 0, y) with length at most 1.
  Vector3 ReadWish() const;
};

}  // namespace ts
