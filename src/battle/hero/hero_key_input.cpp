#include "battle/hero/hero_key_input.h"

#include <cmath>

#include "battle/core/battle_menu.h"
#include "battle/core/game_manager.h"
#include "battle/hero/hero_tank.h"
#include "platform/ui/input_system.h"

namespace ts {

Vector3 HeroKeyInput::ReadWish() const {
  float x = 0, y = 0;
  if (Input::GetKey("d") || Input::GetKey("right")) x += 1;
  if (Input::GetKey("a") || Input::GetKey("left")) x -= 1;
  if (Input::GetKey("w") || Input::GetKey("up")) y += 1;
  if (Input::GetKey("s") || Input::GetKey("down")) y -= 1;
  Vector3 keys(x, 0, y);
  if (keys.sqrMagnitude() > 0) return keys.normalized();
  // SDL's stick y grows downwards; the wish's y is up the screen.
  Vector3 stick(Input::GetAxis("leftx"), 0, -Input::GetAxis("lefty"));
  float m = stick.magnitude();
  if (m < stickDeadZone) return Vector3::zero();
  return m > 1 ? stick / m : stick;
}

void HeroKeyInput::Update() {
  HeroTank* hero = BattleHero();
  // On the result screens the keys and the stick move the focus, not the tank.
  const bool over = BattleMenu::instance && BattleMenu::instance->BattleOver();
  if (!hero || hero->isJoystickActive || over) {
    if (hero && over && writing) hero->joystickDir = Vector3::zero();
    writing = false;
    return;
  }
  Vector3 wish = ReadWish();
  if (wish.sqrMagnitude() > 0) {
    hero->joystickDir = wish;
    writing = true;
  } else if (writing) {
    hero->joystickDir = Vector3::zero();
    writing = false;
  }
}

}  // namespace ts
