#include "battle/skills/skill_bot.h"

#include <algorithm>
#include <cmath>

#include "battle/core/game_manager.h"
#include "battle/enemies/enemy_tank.h"
#include "battle/hero/hero_tank.h"
#include "battle/skills/button_skill.h"
#include "battle/skills/hero_skills.h"

namespace ts {

namespace {

struct Crowd {
  int near = 0;       // within `radius`
  int onScreen = 0;
  Vector3 centre;     // of the near ones
};

Crowd Count(const HeroTank& hero, float radius, Vector2 half) {
  Crowd c;
  const Vector3 h = hero.transform().position();
  GameManager* gm = GameManager::instance;
  if (!gm) return c;
  for (const Ref<BaseTank>& e : gm->enemies) {
    if (!e || e->currentHealth <= 0) continue;
    const Vector3 p = e->transform().position();
    if (std::fabs(p.x - h.x) > half.x || std::fabs(p.z - h.z) > half.y) continue;
    ++c.onScreen;
    if ((p - h).magnitude() <= radius) {
      ++c.near;
      c.centre += p;
    }
  }
  if (c.near > 0) c.centre = c.centre / static_cast<float>(c.near);
  return c;
}

std::vector<BotSkillWish>& Wishes() {
  static std::vector<BotSkillWish> wishes;
  return wishes;
}

}  // namespace

void RegisterBotSkillWish(BotSkillWish wish) {
  auto& w = Wishes();
  if (std::find(w.begin(), w.end(), wish) == w.end()) w.push_back(wish);
}

bool BotSkillUser::Wants(const ButtonSkill& b, HeroTank& hero, Vector2& aim) const {
  aim = {};
  BaseSkill* s = b.skill.get();
  if (!s) return false;
  const float health = hero.GetMaxHealth() > 0 ? static_cast<float>(hero.currentHealth) / hero.GetMaxHealth() : 1;
  // A player repairs once the first tick of healing would not be wasted.
  if (auto* repair = dynamic_cast<RepairSkill*>(s)) return health < 1.0f - repair->healthPercentage / 100.0f;
  if (auto* emp = dynamic_cast<EMPSkill*>(s)) return Count(hero, emp->radius * 0.8f, viewHalfExtents).near >= 2;
  if (auto* tp = dynamic_cast<TeleportSkill*>(s)) {
    Crowd c = Count(hero, 7, viewHalfExtents);
    if (c.near < 3 && !(c.near >= 2 && health < 0.5f)) return false;
    Vector3 away = hero.transform().position() - c.centre;
    away.y = 0;
    if (away.sqrMagnitude() < 1e-6f) away = -hero.transform().forward();
    away = away.normalized();
    (void)tp;
    aim = {away.x, away.z};
    return true;
  }
  if (dynamic_cast<AbsorbShieldSkill*>(s)) {
    Crowd c = Count(hero, 12, viewHalfExtents);
    return c.near >= 2 || (c.near >= 1 && health < 0.75f);
  }
  if (dynamic_cast<InvisibilitySkill*>(s)) {
    Crowd c = Count(hero, 12, viewHalfExtents);
    return c.near >= 3 || (c.near >= 1 && health < 0.45f);
  }
  if (dynamic_cast<EnrageSkill*>(s) || dynamic_cast<DamageX2Skill*>(s))
    return Count(hero, 15, viewHalfExtents).near >= 1 && health > 0.45f;
  for (BotSkillWish wish : Wishes())
    if (std::optional<bool> w = wish(*s, hero, aim)) return *w;
  return false;
}

void BotSkillUser::Update() {
  if (Time::time() < nextDecision_) return;
  nextDecision_ = Time::time() + decisionInterval;
  GameManager* gm = GameManager::instance;
  HeroTank* hero = BattleHero();
  if (!hero || !GameManager::isHeroAlive || gm->isPauseGame) return;
  for (ButtonSkill* b : ButtonSkill::All(gameObject().engine())) {
    if (!b->CanFire()) continue;
    Vector2 aim;
    if (!Wants(*b, *hero, aim)) continue;
    // A finger's gesture: down at the centre, drag to the aim, release there.
    b->TouchBegan({});
    b->TouchMoved(aim);
    b->TouchEnded(aim);
    ++presses;
    break;  // one press per decision, as one thumb would
  }
}

}  // namespace ts
