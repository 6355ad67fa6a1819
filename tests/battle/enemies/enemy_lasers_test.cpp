// Enemy fire on the hero as the game builds both: a burning ray ends on the hero it hits
// (never drawn on through it) and hurts it, whatever the emitter's height and the hero's;
// the beam is drawn as far as the damage reaches. A shielded hero is still seen and hit
// through its bubble, the shield taking the damage.
#include <gtest/gtest.h>

#include "battle/core/battle_builders.h"
#include "battle/core/game_manager.h"
#include "battle/enemies/enemy_builders.h"
#include "battle/enemies/enemy_tank.h"
#include "battle/enemies/melee_enemy_tank.h"
#include "battle/hero/hero_params.h"
#include "battle/hero/hero_tank.h"
#include "battle/session/hero_templates.h"
#include "battle/skills/hero_skills.h"
#include "battle/skills/skill_builders.h"
#include "battle/enemies/simple_tank_enemy.h"
#include "battle/session/level_scene.h"
#include "battle/waves/super_wave_spawner.h"
#include "battle/weapons/weapon_catalogue.h"
#include "platform/physics/collider.h"
#include "platform/render/effects.h"
#include "platform/scene_manager.h"
#include "profile/profile_setup.h"
#include "tests/support/engine_fixture.h"

namespace ts::testing {
namespace {

class EnemyLasersTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    std::filesystem::path dir = ContentDir();
    levels = LoadLevelScenes(dir);
    profile = LoadProfileContent(dir);
    CreateProfileObjects(*engine, profile);
    BuildBattleTemplates(*engine, levels.battle);
    LoadWeaponTemplates(*engine, dir);
    LoadSkillTemplates(*engine, dir);
    BuildHeroTemplates(*engine, LoadHeroTemplates(dir));
    enemies = LoadEnemyContent(dir);
    BuildEnemyTemplates(*engine, enemies);
    RegisterLoadingScene(*engine);
    RegisterLevelScenes(*engine, levels);
  }
  HeroTank* EnterWith(const std::string& tankId) {
    PlayerManager::instance->garage.selectedPlayTankId = tankId;
    engine->scenes().LoadScene("Loading");
    engine->scenes().LoadScene("Level1", LoadSceneMode::Additive);
    for (SuperWaveSpawner* s : engine->FindObjectsOfType<SuperWaveSpawner>()) engine->Destroy(&s->gameObject());
    Frames(1);
    HeroTank* hero = BattleHero();
    if (hero && hero->heroParams) hero->heroParams->health = hero->currentHealth = 1000000;
    return hero;
  }
  LevelScenes levels;
  ProfileContent profile;
  std::vector<EnemyDef> enemies;
};

TEST_F(EnemyLasersTest, EveryBurningRayEndsOnEveryHeroTankAndHurtsIt) {
  std::vector<const EnemyDef*> burners;
  for (const EnemyDef& d : enemies)
    if (d.kind == EnemyKind::Melee) burners.push_back(&d);
  ASSERT_FALSE(burners.empty());
  for (const TankInfo& tank : profile.catalogue.tanks) {
    HeroTank* hero = EnterWith(tank.id);
    ASSERT_TRUE(hero) << tank.id;
    auto* body = hero->gameObject().GetComponent<BoxCollider>();
    ASSERT_NE(body, nullptr);
    for (const EnemyDef* def : burners) {
      const Vector3 at = hero->transform().position() + Vector3(4, 0, 0);
      GameObject* obj = engine->Instantiate(*engine->GetTemplate(def->id), at, Quaternion::Euler(0, -90, 0));
      Ref<MeleeEnemyTank> enemy = obj->GetComponent<MeleeEnemyTank>();
      ASSERT_TRUE(enemy && enemy->laser) << def->id;
      Frames(1);  // its start scales its health; then it is made to outlast the hero's fire
      ASSERT_TRUE(enemy) << def->id;
      enemy->startHealth = enemy->currentHealth = 1000000;
      enemy->AddStatusEffect(100, EnemyTank::StatusEffect::freeze);  // stays where it was put
      // A burst as the tank fires it, its turret on the hero (the sight is not under test).
      for (int f = 0; f < 30; ++f) {
        enemy->turret->SetRotation(Quaternion::LookRotation(Vector3(-1, 0, 0)));
        Frames(1);
      }
      const int before = hero->currentHealth;
      enemy->AimLaser();
      enemy->laser->SetActive(true);
      Frames(1);
      LineRenderer* line = enemy->laser->line.get();
      ASSERT_TRUE(line && line->positions.size() == 2) << def->id;
      // Where the drawn beam ends: on the hero's body, not past it or over it.
      const Vector3 end = hero->transform().InverseTransformPoint(line->positions[1]);
      const Vector3 half = body->size() * 0.5f + Vector3(0.3f, 0.3f, 0.3f);
      const Vector3 c = body->center();
      EXPECT_TRUE(std::abs(end.x - c.x) <= half.x && std::abs(end.y - c.y) <= half.y && std::abs(end.z - c.z) <= half.z)
          << tank.id << " vs " << def->id << ": the beam ends at " << end.x << ", " << end.y << ", " << end.z
          << " in the hero's frame";
      enemy->DoDamage();
      EXPECT_LT(hero->currentHealth, before) << def->id << " burnt " << tank.id << " for nothing";
      enemy->laser->SetActive(false);
      if (enemy) engine->Destroy(&enemy->gameObject());
      Frames(2);
    }
  }
}

TEST_F(EnemyLasersTest, AShieldedHeroIsStillSeenThroughItsBubbleAndTheShieldTakesTheHits) {
  HeroTank* hero = EnterWith("Tank1");  // its second skill is the absorbing shield
  ASSERT_TRUE(hero && hero->heroParams);
  AbsorbShieldSkill* shield = nullptr;
  for (const Ref<BaseSkill>& s : hero->skillSlots)
    if (auto* a = dynamic_cast<AbsorbShieldSkill*>(s.get())) shield = a;
  ASSERT_NE(shield, nullptr);
  hero->heroParams->energyShield = 0;
  ASSERT_TRUE(shield->Activate({0, 0}));
  Frames(2);
  const int shieldBefore = hero->heroParams->energyShield;
  ASSERT_GT(shieldBefore, 0);
  bool bubble = false;
  for (SphereCollider* c : engine->FindObjectsOfType<SphereCollider>())
    if (c->isTrigger() && (c->transform().position() - hero->transform().position()).magnitude() < 1) bubble = true;
  ASSERT_TRUE(bubble) << "the shield's bubble is round the hero";

  const Vector3 at = hero->transform().position() + Vector3(8, 0, 0);
  GameObject* obj = engine->Instantiate(*engine->GetTemplate("LineTank"), at, Quaternion::Euler(0, -90, 0));
  Ref<SimpleTankEnemy> enemy = obj->GetComponent<SimpleTankEnemy>();
  ASSERT_TRUE(enemy);
  Frames(1);
  enemy->startHealth = enemy->currentHealth = 1000000;
  enemy->AddStatusEffect(100, EnemyTank::StatusEffect::freeze);  // stays where it was put
  const int health = hero->currentHealth;
  bool seen = false;
  for (int f = 0; f < 240 && enemy && hero->heroParams->energyShield == shieldBefore; ++f) {
    Frames(1);
    if (enemy && enemy->isVisualContactWithPlayer) seen = true;
  }
  EXPECT_TRUE(seen) << "the bubble hid the hero";
  EXPECT_LT(hero->heroParams->energyShield, shieldBefore) << "no shot reached the shielded hero";
  EXPECT_EQ(hero->currentHealth, health) << "the shield takes the damage first";
}

}  // namespace
}  // namespace ts::testing
