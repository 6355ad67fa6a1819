/*
 * Judges for the bot pilot whether a turret or laser-drone skill is worth using now, by counting
 * living enemies around the hero within the reach read from the skill's own template. One enemy is
 * enough for a yes; other skills get no opinion.
 */
#include "battle/allies/ally_bot.h"

#include "battle/allies/drone_squadron.h"
#include "battle/allies/turret.h"
#include "battle/core/game_manager.h"
#include "battle/hero/hero_tank.h"

namespace ts {

namespace {

int EnemiesWithin(const HeroTank& hero, float radius) {
  GameManager* gm = GameManager::instance;
  if (!gm) return 0;
  const Vector3 h = hero.transform().position();
  int n = 0;
  for (const Ref<BaseTank>& e : gm->enemies)
    if (e && e->currentHealth > 0 && (e->transform().position() - h).magnitude() <= radius) ++n;
  return n;
}

}  // namespace

std::optional<bool> AllySkillWish(const BaseSkill& skill, HeroTank& hero, Vector2& aim) {
  aim = {};
  if (auto* t = dynamic_cast<const TurretSkill*>(&skill)) {
    const Turret* proto = t->turrel ? t->turrel->GetComponent<Turret>() : nullptr;
    // Four fifths of the aim radius, so the enemy is well inside it: a radius of 18 gives 14.4.
    const float reach = proto ? static_cast<float>(proto->autoAimRadius) * 0.8f : 12;
    return EnemiesWithin(hero, reach) >= 1;
  }
  if (auto* d = dynamic_cast<const LaserDronesSkill*>(&skill)) {
    const DroneSquadron* proto = d->scriptPrefab ? d->scriptPrefab->GetComponent<DroneSquadron>() : nullptr;
    return EnemiesWithin(hero, proto ? proto->targetingRange : 10) >= 1;
  }
  return std::nullopt;
}

}  // namespace ts
