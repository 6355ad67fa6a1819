#include "battle/pilot/bot_pilot.h"

#include <algorithm>
#include <cmath>

#include "battle/bosses/charge_boss.h"
#include "battle/core/battle_menu.h"
#include "battle/core/fire_trap.h"
#include "battle/core/game_manager.h"
#include "battle/enemies/dynamite_truck_enemy.h"
#include "battle/enemies/enemy_tank.h"
#include "battle/enemies/melee_enemy_tank.h"
#include "battle/enemies/sniper_tank_enemy.h"
#include "battle/hero/hero_in_game_ui.h"
#include "battle/hero/hero_tank.h"
#include "battle/skills/field_skills.h"
#include "battle/weapons/artillery_strike.h"
#include "platform/nav/nav_mesh.h"
#include "platform/physics/physics.h"
#include "platform/render/render_components.h"

namespace ts {

namespace {
Vector3 Flat(Vector3 v) { return Vector3(v.x, 0, v.z); }

struct Seen {
  Vector3 position;
  bool melee = false;
  bool sniper = false;
  bool truck = false;    // a dynamite truck: it blows up within a few units
  bool burning = false;  // a destroyed one, about to go off
};

/// A strip of ground a telegraphed dash is about to sweep.
struct Lane {
  Vector3 from, along;  // along: unit length
  float length, halfWidth;
};

/// A strike's warning on the ground: a blast of `radius` comes down there.
struct Blast {
  Vector3 at;
  float radius;
};

/// How deep `p` lies inside `lane` (0 outside, 1 on its middle line).
float InLane(const Lane& lane, Vector3 p) {
  const Vector3 r = p - lane.from;
  const float t = Vector3::Dot(r, lane.along);
  if (t < -1 || t > lane.length) return 0;
  const float lateral = (r - lane.along * t).magnitude();
  return lateral >= lane.halfWidth ? 0 : 1 - lateral / lane.halfWidth;
}

// A fire trap a player sees flaming (burning, or its warning flicker): its footprint
// on the ground, grown by a margin for the hull.
struct Flames {
  Vector3 centre;
  Vector2 half;
  bool burning = false;
};

std::vector<Flames> SeenFlames(Engine& engine) {
  std::vector<Flames> out;
  for (FireTrap* t : engine.FindObjectsOfType<FireTrap>()) {
    if (t->phase == FireTrap::Phase::pause || !t->m_col) continue;
    Vector3 size = t->m_col->size();
    out.push_back({Flat(t->transform().position()), Vector2(size.x * 0.5f + 1.6f, size.z * 0.5f + 1.6f),
                   t->phase == FireTrap::Phase::burn});
  }
  return out;
}

bool InFlames(const Flames& f, Vector3 p) {
  return std::fabs(p.x - f.centre.x) <= f.half.x && std::fabs(p.z - f.centre.z) <= f.half.y;
}
}  // namespace

void BotPilot::Start() { rng_.Seed(seed); }

bool BotPilot::OnScreen(Vector3 heroPos, Vector3 p) const {
  return std::fabs(p.x - heroPos.x) <= viewHalfExtents.x && std::fabs(p.z - heroPos.z) <= viewHalfExtents.y;
}

void BotPilot::Update() {
  HeroTank* hero = BattleHero();
  if (!hero || !GameManager::isHeroAlive || hero->currentHealth <= 0) return;
  if (BattleMenu::instance && BattleMenu::instance->BattleOver()) return;  // the result screen is up
  if (!startedShooting_) {
    // As the attack area does when the battle screen starts.
    hero->StartShooting();
    startedShooting_ = true;
  }
  if (Time::time() >= nextDecision_) {
    nextDecision_ = Time::time() + decisionInterval;
    Decide(*hero);
  }
  hero->joystickDir = Steer(*hero);
}

void BotPilot::Decide(HeroTank& hero) {
  const Vector3 pos = Flat(hero.transform().position());
  flames_.clear();
  for (const Flames& f : SeenFlames(gameObject().engine())) flames_.emplace_back(f.centre, f.half);
  const HeroInGameUI* hud = hero.heroInGameUI.get();
  std::vector<Seen> seen;
  for (const Ref<BaseTank>& r : GameManager::instance->enemies) {
    BaseTank* e = r.get();
    if (!e || e->currentHealth <= 0) continue;
    Vector3 p = Flat(e->transform().position());
    // What the camera shows, when there is one; the view rectangle round the hero otherwise.
    if (hud ? !hud->OnScreen(e->transform().position() + Vector3::up() * 0.5f) : !OnScreen(pos, p)) continue;
    // The kinds look different on screen; a player tells a melee tank from a sniper.
    auto* truck = dynamic_cast<DynamiteTruckEnemy*>(e);
    seen.push_back({p, dynamic_cast<MeleeEnemyTank*>(e) != nullptr, dynamic_cast<SniperTankEnemy*>(e) != nullptr,
                    truck != nullptr, truck && truck->onFire});
  }
  visibleEnemies_ = static_cast<int>(seen.size());

  // Telegraphed dashes and strike warnings on the ground are left the moment they show.
  std::vector<Lane> lanes;
  for (const Ref<BaseTank>& r : GameManager::instance->enemies) {
    auto* boss = dynamic_cast<ChargeBoss*>(r.get());
    if (!boss || boss->currentHealth <= 0 || !boss->chargeSkill) continue;
    if (!boss->telegraphing && !boss->chargeSkill->charging) continue;
    const Vector3 f = Flat(boss->transform().forward());
    if (f.sqrMagnitude() < 1e-6f) continue;
    lanes.push_back({Flat(boss->transform().position()), f.normalized(), boss->chargeSkill->chargeDistance + 3, 3.2f});
  }
  std::vector<Blast> blasts;
  for (ArtilleryStrike* s : gameObject().engine().FindObjectsOfType<ArtilleryStrike>()) {
    if (s->blasts > 0 || s->gameObject().layer() != LayerMask::NameToLayer("EnemyBullets")) continue;
    const Vector3 at = Flat(s->transform().position());
    if (Vector3::Distance(at, pos) < 20) blasts.push_back({at, s->damageRadius + 1.2f});
  }
  dangers_ = static_cast<int>(lanes.size() + blasts.size());
  if (seen.empty() && dangers_ > 0) {
    // No enemy in view but a warning round the hero: step out of it, keeping the way it
    // was going (scored as if an enemy stood far ahead).
    seen.push_back({pos + lastDir_ * 30, false, false, false, false});
  }

  if (seen.empty()) {
    // Nothing in view but an arrow at the screen edge: go where it points.
    if (hud && Hunt(*hud, pos)) return;
    // Nothing at all: patrol the middle of the arena, where the fights come to.
    if (hunting_ || !hasGoal_ || Vector3::Distance(pos, goal_) < 3) {
      hunting_ = false;
      hasGoal_ = false;
      NavMeshHit hit;
      Vector2 c = Vector2(rng_.Range(-12.0f, 12.0f), rng_.Range(-12.0f, 12.0f));
      if (NavMesh::SamplePosition(Vector3(c.x, 0, c.y), hit, 4, NavMesh::AllAreas)) {
        goal_ = Flat(hit.position);
        hasGoal_ = true;
      }
    }
    return;
  }
  hunting_ = false;

  const Seen* closest = &seen[0];
  for (const Seen& s : seen)
    if (Vector3::Distance(pos, s.position) < Vector3::Distance(pos, closest->position)) closest = &s;
  // Snipers are deadly from afar and weak up close; melee tanks the other way round.
  const float range = closest->sniper  ? preferredRange * 0.7f
                      : closest->truck ? preferredRange + 3
                      : closest->melee ? preferredRange + 1
                                       : preferredRange;

  struct Shot {
    Vector3 position, velocity;
  };
  std::vector<Shot> shots;
  for (Collider* c : Physics::OverlapSphere(pos + Vector3::up(), 14, GameManager::enemyBullets, QueryTriggerInteraction::Collide)) {
    Rigidbody* rb = c->attachedRigidbody();
    if (!rb) continue;
    Vector3 v = Flat(rb->velocity());
    if (v.sqrMagnitude() > 1) shots.push_back({Flat(c->transform().position()), v});
  }

  if (Time::time() >= nextOrbitFlip_) {
    orbitSign_ = rng_.value() < 0.5f ? -orbitSign_ : orbitSign_;
    nextOrbitFlip_ = Time::time() + rng_.Range(4.0f, 9.0f);
  }
  Vector3 toClosest = closest->position - pos;
  Vector3 tangent = Vector3::Cross(Vector3::up(), toClosest.normalized()) * orbitSign_;
  const uint32_t walls = LayerMask::GetMask({"Default"});
  const std::vector<Flames> flames = SeenFlames(gameObject().engine());

  float best = -1e9f;
  Vector3 bestPoint = pos, bestDir = lastDir_;
  for (int k = 0; k < 16; ++k) {
    const float a = static_cast<float>(k) * 22.5f * 0.0174533f;
    Vector3 dir(std::sin(a), 0, std::cos(a));
    Vector3 p = pos + dir * lookAhead;
    NavMeshHit hit;
    if (!NavMesh::SamplePosition(p, hit, 1.0f, NavMesh::AllAreas)) continue;
    float score = 0;
    if (Vector3::Distance(Flat(hit.position), p) > 0.5f) score -= 2;  // along a wall or an edge
    p = Flat(hit.position);
    if (Physics::Raycast(pos + Vector3::up() * 0.6f, dir, lookAhead, walls)) score -= 6;
    score -= std::fabs(Vector3::Distance(p, closest->position) - range);
    for (const Seen& s : seen) {
      float d = Vector3::Distance(p, s.position);
      if (d < 14) score -= 6 / std::max(d, 1.5f);
      if (s.melee && d < 9) score -= (9 - d) * 1.5f;
      // A truck is shot from afar; a burning one is left well alone until it has gone off.
      if (s.truck && d < 9) score -= (9 - d) * 2;
      if (s.burning && d < 8) score -= (8 - d) * 5;
    }
    for (const Lane& l : lanes) score -= 14 * InLane(l, p);
    for (const Blast& b : blasts) {
      const float d = Vector3::Distance(p, b.at);
      if (d < b.radius) score -= 8 * (b.radius - d) / b.radius + 4;
    }
    for (const Shot& s : shots) {
      float speed = s.velocity.magnitude();
      Vector3 along = s.velocity / speed;
      Vector3 r = p - s.position;
      float t = Vector3::Dot(r, along) / speed;
      if (t < 0 || t > 1.2f) continue;
      float lateral = (r - along * Vector3::Dot(r, along)).magnitude();
      if (lateral < 1.6f) score -= (1.6f - lateral) * 4;
    }
    Vector3 eye = p + Vector3::up();
    Vector3 aim = closest->position + Vector3::up() - eye;
    // A candidate on the enemy itself (both pressed into one corner of the mesh) has no line to test.
    if (aim.sqrMagnitude() > 1e-6f && Physics::Raycast(eye, aim, aim.magnitude(), walls)) score -= 3;  // cannot shoot from there
    // Keep out of flames, and off the way through them.
    for (const Flames& f : flames)
      if (InFlames(f, p) || InFlames(f, (p + pos) * 0.5f)) score -= f.burning ? 12 : 7;
    score += 0.8f * Vector3::Dot(dir, lastDir_) + 0.6f * Vector3::Dot(dir, tangent);
    if (score > best) {
      best = score;
      bestPoint = p;
      bestDir = dir;
    }
  }
  goal_ = bestPoint;
  lastDir_ = bestDir;
  hasGoal_ = true;
}

bool BotPilot::Hunt(const HeroInGameUI& hud, Vector3 pos) {
  Camera* cam = Camera::main();
  if (!cam || hud.offscreenMarkerCount() == 0) return false;
  // The biggest arrow is the nearest enemy; the first of equals.
  int pick = 0;
  for (int i = 1; i < hud.offscreenMarkerCount(); ++i)
    if (hud.offscreenMarker(i).scale > hud.offscreenMarker(pick).scale) pick = i;
  const HeroInGameUI::OffscreenMarker& m = hud.offscreenMarker(pick);
  // The ground under the arrow lies on the line from the ground under the screen's
  // centre to the enemy, so the two give the way on the arena.
  const DisplayState& d = gameObject().engine().display();
  std::optional<Vector3> at = cam->ScreenToGroundPoint(m.screen);
  std::optional<Vector3> centre = cam->ScreenToGroundPoint({d.width * 0.5f, d.height * 0.5f});
  Vector3 way = at && centre ? Flat(*at - *centre) : Vector3(m.direction.x, 0, m.direction.y);
  if (way.sqrMagnitude() < 1e-6f) way = Vector3(m.direction.x, 0, m.direction.y);
  way = way.normalized();
  const float reach = at ? std::max(Vector3::Distance(pos, Flat(*at)), lookAhead * 2) : 20.0f;
  // The farthest point that way on the mesh, stepping back towards the hero.
  for (int k = 0; k < 5; ++k) {
    NavMeshHit hit;
    Vector3 p = pos + way * (reach * (1 - 0.2f * static_cast<float>(k)));
    if (NavMesh::SamplePosition(p, hit, 3, NavMesh::AllAreas)) {
      goal_ = Flat(hit.position);
      hasGoal_ = true;
      hunting_ = true;
      lastDir_ = way;
      return true;
    }
  }
  return false;
}

Vector3 BotPilot::Steer(HeroTank& hero) const {
  if (!hasGoal_) return Vector3::zero();
  const Vector3 pos = Flat(hero.transform().position());
  Vector3 to = goal_ - pos;
  if (to.magnitude() > lookAhead * 1.5f) {
    // Far goals: follow the navigation path round the obstacles.
    NavMeshPath path;
    if (NavMesh::CalculatePath(pos, goal_, NavMesh::AllAreas, path) && path.corners.size() > 1) {
      for (size_t i = 1; i < path.corners.size(); ++i) {
        Vector3 c = Flat(path.corners[i]) - pos;
        if (c.magnitude() > 0.6f) return AroundFlames(pos, c.normalized());
      }
    }
  }
  if (to.magnitude() < 0.5f) return lastDir_.sqrMagnitude() > 0 ? lastDir_ : Vector3::zero();  // keep moving
  return AroundFlames(pos, to.normalized());
}

Vector3 BotPilot::AroundFlames(Vector3 pos, Vector3 dir) const {
  for (const auto& [centre, half] : flames_) {
    const Flames f{centre, half, true};
    if (InFlames(f, pos) || !InFlames(f, pos + dir * 2.5f)) continue;
    // Sidestep on the side away from the flames' middle.
    Vector3 side = Vector3::Cross(Vector3::up(), dir);
    if (Vector3::Dot(side, centre - pos) > 0) side = -side;
    return side;
  }
  return dir;
}

}  // namespace ts
