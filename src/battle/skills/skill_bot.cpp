#include "battle/skills/skill_bot.h"

#include <algorithm>
#include <cmath>

#include "battle/core/game_manager.h"
#include "battle/enemies/enemy_tank.h"
#include "battle/hero/hero_tank.h"
#include "battle/skills/button_skill.h"
#include "battle/skills/field_skills.h"
#include "battle/skills/hero_skills.h"
#include "platform/physics/layers.h"
#include "platform/physics/physics.h"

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

// The finger vector towards `p` from the hero (unit length; zero when on top of it).
Vector2 AimAt(const HeroTank& hero, Vector3 p) {
  Vector3 d = p - hero.transform().position();
  d.y = 0;
  if (d.sqrMagnitude() < 1e-6f) return {};
  d = d.normalized();
  return {d.x, d.z};
}

// The closest enemy on screen between `minRange` and `maxRange` with nothing solid in
// between, or false.
bool ClearShotAt(const HeroTank& hero, float minRange, float maxRange, Vector2 half, Vector3& at) {
  GameManager* gm = GameManager::instance;
  if (!gm) return false;
  const Vector3 h = hero.transform().position();
  float best = maxRange;
  bool found = false;
  const uint32_t walls = LayerMask::GetMask({"Default"}).value;
  for (const Ref<BaseTank>& e : gm->enemies) {
    if (!e || e->currentHealth <= 0) continue;
    const Vector3 p = e->transform().position();
    if (std::fabs(p.x - h.x) > half.x || std::fabs(p.z - h.z) > half.y) continue;
    Vector3 d = p - h;
    d.y = 0;
    const float dist = d.magnitude();
    if (dist < minRange || dist > best) continue;
    RaycastHit hit;
    if (Physics::SphereCast(h + Vector3::up() * 0.8f, 0.7f, d / dist, hit, dist, walls))
      continue;
    best = dist;
    at = p;
    found = true;
  }
  return found;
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
  // The pulse reaches its radius; the bot fights at about that range, so one tank in
  // reach is worth it once the fight wears on the hero, two at any time.
  if (auto* emp = dynamic_cast<EMPSkill*>(s)) {
    Crowd c = Count(hero, static_cast<float>(emp->radius), viewHalfExtents);
    return c.near >= 2 || (c.near >= 1 && health < 0.8f);
  }
  if (auto* tp = dynamic_cast<TeleportSkill*>(s)) {
    Crowd c = Count(hero, 10, viewHalfExtents);
    if (c.near < 2) {
      // Hurt with something at its heels: jump clear of it.
      c = Count(hero, 11, viewHalfExtents);
      if (c.near < 1 || health >= 0.75f) return false;
    }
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
  // Mines go behind the tank: worth it once something is close on its heels.
  if (dynamic_cast<MineSkill*>(s)) return Count(hero, 8, viewHalfExtents).near >= 1;
  if (auto* blind = dynamic_cast<BlindnessSkill*>(s)) {
    Crowd c = Count(hero, blind->radius * 0.8f, viewHalfExtents);
    return c.near >= 2 || (c.near >= 1 && health < 0.5f);
  }
  // The strafing run falls 3 to 15 units ahead along the drag: onto a group in that band.
  if (dynamic_cast<AirSupportSkill*>(s)) {
    Crowd c = Count(hero, 15, viewHalfExtents);
    const float d = Vector3::Distance(c.centre, hero.transform().position());
    if (c.near < 2 || d < 3) return false;
    aim = AimAt(hero, c.centre);
    return true;
  }
  // The wave runs 15 units and widens to 7: aimed at the group's middle it takes them all.
  if (dynamic_cast<PowerWaveSkill*>(s)) {
    Crowd c = Count(hero, 13, viewHalfExtents);
    if (c.near < 1) return false;
    aim = AimAt(hero, c.centre);
    return aim.sqrMagnitude() > 0;
  }
  // A dash at an enemy in reach with open ground in between.
  if (auto* charge = dynamic_cast<PowerChargeSkill*>(s)) {
    Vector3 at;
    if (health < 0.3f || !ClearShotAt(hero, 3, charge->chargeDistance * 0.9f, viewHalfExtents, at)) return false;
    aim = AimAt(hero, at);
    return true;
  }
  // Supply boxes land round the tank: call them while the way to them is clear.
  if (dynamic_cast<AirDropSkill*>(s)) return Count(hero, 8, viewHalfExtents).near == 0;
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
