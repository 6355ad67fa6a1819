/*
 * Adds the rewards to a battle scene and lets the bot pilot use them. A level build hook calls
 * BuildRewards, which creates the perk window, the drop manager and a link object that holds the
 * drone template until a hero can take it. RewardsBot then works in two halves: Update answers the
 * perk window, and LateUpdate steers the hero towards a pickup by writing its joystick direction.
 * Managers and hero are reached through shared instances, not passed in.
 */
#include "battle/rewards/rewards_scene.h"

#include <algorithm>

#include "battle/core/battle_menu.h"
#include "battle/core/game_manager.h"
#include "battle/enemies/enemy_tank.h"
#include "battle/rewards/drone_hero.h"
#include "battle/hero/hero_params.h"
#include "battle/hero/hero_tank.h"
#include "battle/rewards/drop_bonuses.h"
#include "battle/rewards/perks.h"
#include "platform/nav/nav_mesh.h"

namespace ts {

void BuildRewards(Engine& engine, const RewardsContent& content, const std::string& nameScene) {
  BuildPerkUi(engine, content);
  BuildDropBonuses(engine, content, nameScene);
  GameObject* link = engine.CreateObject("RewardsLink");
  link->AddComponent<RewardsLink>()->droneHeroPrefab = BuildDroneTemplate(engine, content.drone);
}

void AddRewardsToLevelScenes(LevelScenes& levels, const RewardsContent& content) {
  levels.buildHooks.Add("rewards", LevelBuildPhase::rewards, [&content](Engine& engine, const LevelSceneDef& def) {
    BuildRewards(engine, content, def.nameScene);
  });
}

void InstallRewardsBot(Engine& engine, const RewardsContent& content) {
  engine.CreateObject("RewardsBot")->AddComponent<RewardsBot>()->preference = content.botPerkPreference;
}

std::string RewardsResultKeys() {
  // A missing manager gives level 1 or a count of 0, so the string has the same keys in every
  // battle.
  int level = HeroExperience::instance ? HeroExperience::instance->currentLevel : 1;
  int perks = PerksManager::instance ? PerksManager::instance->perksTaken : 0;
  DropBonusesManager* m = DropBonusesManager::instance;
  return " hero_level=" + std::to_string(level) + " perks=" + std::to_string(perks) +
         " drops=" + std::to_string(m ? m->drops : 0) + " chests=" + std::to_string(m ? m->chests : 0) + " pickups=" + std::to_string(m ? m->pickedUp : 0);
}

void RewardsLink::Update() {
  HeroTank* hero = BattleHero();
  // Only an empty slot is filled, so running this every frame never replaces a drone prefab the
  // hero already has.
  if (hero && hero->heroParams && !hero->heroParams->droneHeroPrefab) hero->heroParams->droneHeroPrefab = droneHeroPrefab;
}

int RewardsBot::ChoosePerk() const {
  PerksManager* pm = PerksManager::instance;
  if (!pm || pm->perksForNextLevel.empty()) return -1;
  int best = 0;
  // An unlisted perk ranks preference.size(), so the start is one higher: with three names listed,
  // unlisted ranks 3 and the start is 4.
  size_t bestRank = preference.size() + 1;
  for (size_t i = 0; i < pm->perksForNextLevel.size(); ++i) {
    const PerkInfo* p = pm->OfferedPerk(static_cast<int>(i));
    auto it = std::find(preference.begin(), preference.end(), p->name);
    size_t rank = static_cast<size_t>(it - preference.begin());
    if (rank < bestRank) {
      bestRank = rank;
      best = static_cast<int>(i);
    }
  }
  return best;
}

void RewardsBot::Update() {
  // Looked up once per battle: a scan of every object each frame costs more the more
  // the screens hold.
  if (!button_) button_ = gameObject().engine().FindObjectOfType<LevelUpButton>(true);
  LevelUpButton* button = button_.get();
  if (!button || !button->IsWindowOpen()) return;
  int k = ChoosePerk();
  if (k < 0) {
    button->ClickCloseUpgradeWindow();
    return;
  }
  button->ClickUpgradeSpell(k);
  ++perksChosen;
}

void RewardsBot::LateUpdate() {
  GameManager* gm = GameManager::instance;
  HeroTank* hero = BattleHero();
  if (!hero || gm->isPauseGame) return;
  if (BattleMenu::instance && BattleMenu::instance->BattleOver()) return;  // the result screen is up
  Vector3 h = hero->transform().position();
  // Measures on the ground plane with squared lengths, so a difference in height does not count as
  // distance.
  auto enemyNear = [&](Vector3 p, float r) {
    for (const Ref<BaseTank>& e : gm->enemies) {
      if (!e) continue;
      Vector3 d = e->transform().position() - p;
      if (d.x * d.x + d.z * d.z < r * r) return true;
    }
    return false;
  };
  // Leaving here keeps goal_, so the trip can go on once the enemy is gone.
  if (enemyNear(h, heroClearance)) return;  // fight first
  // The goal stays while it waits and stays safe, so the bot does not dither.
  BaseDropBonus* goal = goal_ ? goal_->gameObject().GetComponent<BaseDropBonus>() : nullptr;
  if (goal && (goal->isActivate || enemyNear(goal->transform().position(), enemyClearance))) goal = nullptr;
  NavMeshPath path;
  if (!goal) {
    // Starting from the sight radius lets one comparison do both jobs: it drops pickups out of
    // sight and keeps the closest found so far.
    float bestD = sightRadius;
    for (BaseDropBonus* b : BaseDropBonus::All(gameObject().engine())) {
      if (b->isActivate) continue;
      Vector3 p = b->transform().position();
      float d = Vector2(p.x - h.x, p.z - h.z).magnitude();
      if (d >= bestD || enemyNear(p, enemyClearance)) continue;
      NavMeshPath candidate;
      if (!NavMesh::CalculatePath(h, p, NavMesh::AllAreas, candidate) ||
          candidate.status != NavMeshPathStatus::PathComplete)
        continue;
      float len = 0;
      for (size_t i = 1; i < candidate.corners.size(); ++i) len += (candidate.corners[i] - candidate.corners[i - 1]).magnitude();
      // The extra 2 gives near pickups some slack: at distance 10 the path may be 18 long, at
      // distance 1 it may be 3.6.
      if (len > d * maxPathFactor + 2) continue;
      bestD = d;
      goal = b;
      path = candidate;
    }
    if (goal) ++pickupsSought;
  } else if (!NavMesh::CalculatePath(h, goal->transform().position(), NavMesh::AllAreas, path)) {
    goal = nullptr;
  }
  goal_ = goal ? &goal->transform() : nullptr;
  if (!goal || path.corners.size() < 2) return;
  Vector3 to = path.corners[1] - h;
  to.y = 0;
  // The hero is almost on the next corner, so the one after it gives a usable direction.
  if (to.magnitude() < 0.05f && path.corners.size() > 2) to = path.corners[2] - h, to.y = 0;
  if (to.magnitude() > 0.01f) hero->joystickDir = to.normalized();
}

}  // namespace ts
