/*
 * Pointer events on the attack area become start and stop calls on the hero, while the badge
 * separately reads the hero's flags each frame, so it also shows changes that did not come from a
 * press.
 */
#include "battle/hero/aim_attack.h"

#include "battle/core/game_manager.h"
#include "battle/hero/hero_tank.h"
#include "platform/ui/rect_transform.h"

namespace ts {

namespace {
HeroTank* Hero() { return BattleHero(); }
constexpr int kMouse = -1;
}  // namespace

void AimAttack::Start() {
  if (auto* rt = gameObject().GetComponent<RectTransform>()) startPosition = rt->position();
  if (HeroTank* hero = Hero()) hero->StartShooting();
}

void AimAttack::OnPointerDown(const PointerEventData& /*data*/) {
  if (HeroTank* hero = Hero()) hero->StartShooting();
}

void AimAttack::OnPointerUp(const PointerEventData& data) {
  if (data.pointerId == kMouse) return;
  if (HeroTank* hero = Hero()) hero->StopShooting();
}

FireStateBadge::State FireStateBadge::Read() {
  HeroTank* hero = Hero();
  if (!hero || !GameManager::isHeroAlive) return State::None;
  // The order decides: with the trigger released the state is Stopped even if attacking is
  // disabled too, so Jammed appears only while shootTrigger is set.
  if (!hero->shootTrigger) return State::Stopped;
  return hero->enabledAttack ? State::Firing : State::Jammed;
}

void FireStateBadge::LateUpdate() {
  const State now = Read();
  // Label and dot are written only when the state changes; a colour or text set elsewhere stays
  // until the next change.
  if (now == state_) return;
  state_ = now;
  const bool shown = now != State::None;
  if (label) {
    label->SetEnabled(shown);
    label->text = now == State::Firing  ? "AUTO-FIRE"
                  : now == State::Jammed ? "FIRE JAMMED"
                                         : "FIRE OFF: PRESS THE FIELD";
  }
  if (dot) {
    dot->SetEnabled(shown);
    dot->color = now == State::Firing  ? Color::Hex(0x5fd35f)
                 : now == State::Jammed ? Color::Hex(0xe04a3a)
                                        : Color(0.6f, 0.6f, 0.6f, 1);
  }
}

}  // namespace ts
