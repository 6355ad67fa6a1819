// Every hero tank's own gun, as the game builds it, hits every enemy kind's body: the
// turret aims and the shot flies at the body whatever the muzzle's height and the body's.
#include <gtest/gtest.h>

#include "battle/bosses/boss_builders.h"
#include "battle/core/battle_builders.h"
#include "battle/core/game_manager.h"
#include "battle/session/level_scene.h"
#include "battle/enemies/enemy_builders.h"
#include "battle/enemies/enemy_tank.h"
#include "battle/hero/hero_params.h"
#include "battle/hero/hero_tank.h"
#include "battle/session/hero_templates.h"
#include "battle/skills/skill_builders.h"
#include "battle/waves/super_wave_spawner.h"
#include "battle/weapons/base_gun.h"
#include "battle/weapons/weapon_catalogue.h"
#include "platform/scene_manager.h"
#include "profile/profile_setup.h"
#include "tests/support/engine_fixture.h"

namespace ts::testing {
namespace {

class HeroGunsHitEnemiesTest : public EngineFixture {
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
    RegisterBossKinds();
    BuildEnemyTemplates(*engine, enemies);
    RegisterLoadingScene(*engine);
    RegisterLevelScenes(*engine, levels);
  }
  LevelScenes levels;
  ProfileContent profile;
  std::vector<EnemyDef> enemies;
};

TEST_F(HeroGunsHitEnemiesTest, EveryTanksGunHurtsEveryEnemyKind) {
  ASSERT_FALSE(enemies.empty());
  for (const TankInfo& tank : profile.catalogue.tanks) {
    PlayerManager::instance->garage.selectedPlayTankId = tank.id;
    engine->scenes().LoadScene("Loading");
    engine->scenes().LoadScene("Level1", LoadSceneMode::Additive);
    GameManager* gm = GameManager::instance;
    ASSERT_TRUE(gm && gm->hero) << tank.id;
    HeroTank* hero = BattleHero();
    ASSERT_TRUE(hero && hero->gun) << tank.id;
    // Only the enemy under test is on the field.
    for (SuperWaveSpawner* s : engine->FindObjectsOfType<SuperWaveSpawner>()) engine->Destroy(&s->gameObject());
    Frames(1);
    ASSERT_TRUE(hero->heroParams) << tank.id;
    hero->heroParams->isImmortal = true;
    for (const EnemyDef& def : enemies) {
      GameObject* tmpl = engine->GetTemplate(def.id);
      ASSERT_NE(tmpl, nullptr) << def.id;
      // Two ranges on open ground in Level1: a lobbed grenade lands past a low body at
      // the farther one, and hits it at the nearer.
      std::string missed;
      bool hit = false;
      for (float range : {9.0f, 5.0f}) {
        Vector3 at = hero->transform().position() + Vector3(range, 0, 0);
        GameObject* obj = engine->Instantiate(*tmpl, at, Quaternion::Euler(0, 90, 0));
        Ref<EnemyTank> enemy = obj->GetComponent<EnemyTank>();
        ASSERT_TRUE(enemy) << def.id;
        // A dynamite truck blows itself up on sight unless silenced.
        if (def.kind == EnemyKind::DynamiteTruck) enemy->AddStatusEffect(100, EnemyTank::StatusEffect::emp);
        Frames(1);
        enemy->AddStatusEffect(100, EnemyTank::StatusEffect::freeze);  // stays where it was put
        enemy->startHealth = enemy->currentHealth = 1000000;            // and is not killed, which would end the battle
        const int before = enemy->currentHealth;
        const int shots = hero->shotsFired;
        // The turret's aim and the gun are under test, not the target search: the enemy is the target.
        for (int f = 0; f < 240 && enemy->currentHealth == before; ++f) {
          hero->closestTarget = &enemy->transform();
          Frames(1);
        }
        ASSERT_TRUE(enemy) << def.id;
        EXPECT_GT(hero->shotsFired, shots) << tank.id << " vs " << def.id;
        if (enemy->currentHealth < before) hit = true;
        else missed += " at " + std::to_string(static_cast<int>(range));
        engine->Destroy(&enemy->gameObject());
        Seconds(1.5f);  // shots still in flight land before the next enemy is put there
      }
      EXPECT_TRUE(hit) << tank.id << " (" << hero->gun->typeName() << ", muzzle at height "
                       << hero->spawnerBulletTransform->position().y << ") did no damage to " << def.id << " ("
                       << def.bodySize.y << " tall)" << missed;
    }
  }
}

}  // namespace
}  // namespace ts::testing
