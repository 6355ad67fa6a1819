#include "battle/hero/aim_attack.h"

#include "battle/core/game_manager.h"
#include "battle/hero/hero_tank.h"
#include "platform/ui/rect_transform.h"

namespace ts {

namespace {
HeroTank* Hero() { return BattleHero(); }
}  // namespace

void AimAttack::Start() {
  if (auto* rt = gameObject().GetComponent<RectTransform>()) startPosition = rt->position();
  if (HeroTank* hero = Hero()) hero->StartShooting();
}

void AimAttack::OnPointerDown(const PointerEventData& /*data*/) {
  if (HeroTank* hero = Hero()) hero->StartShooting();
}

void AimAttack::OnPointerUp(const PointerEventData& /*data*/) {
  if (HeroTank* hero = Hero()) hero->StopShooting();
}

}  // namespace ts
