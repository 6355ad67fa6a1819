#include "battle/core/game_manager.h"

#include <gtest/gtest.h>

#include "platform/scene_manager.h"
#include "tests/battle/battle_fixture.h"
#include "tests/battle/core/recording_menu.h"

namespace ts::testing {
namespace {

class GameManagerTest : public BattleFixture {};

TEST_F(GameManagerTest, MasksComeFromTheAuthoredLayerNames) {
  auto bit = [](const char* n) { return 1u << LayerMask::NameToLayer(n); };
  EXPECT_EQ(GameManager::heroLayer, bit("Hero") | bit("Invisible"));
  EXPECT_EQ(GameManager::enemyLayer, bit("Enemies"));
  EXPECT_EQ(GameManager::enemyBullets, bit("EnemyBullets"));
  EXPECT_EQ(GameManager::maskAutoAimRaycast, bit("Default") | bit("Enemies"));
  EXPECT_EQ(GameManager::maskEnemyAimRaycast, bit("Default") | bit("Hero") | bit("FakeHero"));
  EXPECT_EQ(GameManager::instance, gm);
}

TEST_F(GameManagerTest, PauseStopsTimeAndResumeRestoresExactlyOne) {
  engine->SetTimeScale(0.3f);  // a slow-time bonus running
  gm->PauseGame();
  EXPECT_TRUE(gm->isPauseGame);
  EXPECT_EQ(engine->timeScale(), 0.0f);
  float t = engine->time();
  Seconds(1);
  EXPECT_EQ(engine->time(), t);
  gm->ResumeGame();
  EXPECT_FALSE(gm->isPauseGame);
  EXPECT_EQ(engine->timeScale(), 1.0f);
}

TEST_F(GameManagerTest, FloatingTextsJitterOnXOnlyAndOnlyEnemyTextsCount) {
  float minX = 1e9f, maxX = -1e9f;
  for (int i = 0; i < 200; ++i) gm->SpawnFloatingDamageText(Vector3(10, 1, 20), 17, false);
  for (GameObject* t : Named("FloatingText")) {
    Vector3 p = t->transform().position();
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    EXPECT_FLOAT_EQ(p.y, 3);   // 1 + the template's 2
    EXPECT_FLOAT_EQ(p.z, 21);  // 20 + the template's 1
    EXPECT_LT(Quaternion::Angle(t->transform().rotation(), Quaternion::Euler(60, 0, 0)), 0.01f);
    EXPECT_EQ(t->GetComponentInChildren<Text>()->text, "17");
  }
  EXPECT_GE(minX, 9.5f);
  EXPECT_LE(maxX, 10.5f);
  EXPECT_LT(minX, 9.6f) << "the jitter should use its whole range";
  EXPECT_GT(maxX, 10.4f);
  EXPECT_EQ(gm->damageGiven, 200 * 17);

  gm->SpawnPlayerFloatingDamageText(Vector3(0, 0, 0), 40, false);
  std::vector<GameObject*> player = Named("FloatingTextPlayer");
  ASSERT_EQ(player.size(), 1u);
  // Placed with the enemy text's offset, not its own template's.
  Vector3 p = player[0]->transform().position();
  EXPECT_FLOAT_EQ(p.y, 2);
  EXPECT_FLOAT_EQ(p.z, 1);
  EXPECT_EQ(player[0]->GetComponentInChildren<Text>()->text, "40");
  EXPECT_EQ(gm->damageGiven, 200 * 17);
}

TEST_F(GameManagerTest, EnemyRegistryCountsDuplicatesAndFeedsTheCounter) {
  RecordingMenu menu;
  RecordingMenu* counter = &menu;
  // The registry only stores handles; bare tank bodies stand in for enemy tanks.
  auto a = Ref<BaseTank>::FromId(MakeTank(10)->id());
  auto b = Ref<BaseTank>::FromId(MakeTank(10)->id());
  gm->AddEnemies(a);
  gm->AddEnemies(b);
  gm->AddEnemies(a);
  EXPECT_EQ(counter->shownCount, 3);
  gm->RemoveEnemies(a);
  ASSERT_EQ(gm->enemies.size(), 2u);
  EXPECT_EQ(gm->enemies[0], b) << "the first occurrence goes";
  EXPECT_EQ(gm->enemies[1], a);
  gm->RemoveEnemies(Ref<BaseTank>::FromId(MakeTank(10)->id()));  // never registered
  EXPECT_EQ(gm->enemies.size(), 2u);
  EXPECT_EQ(counter->shownCount, 2);
  gm->RemoveEnemies(a);
  gm->RemoveEnemies(b);
  EXPECT_TRUE(gm->enemies.empty());
  EXPECT_EQ(counter->shownCount, 0);
}

TEST_F(GameManagerTest, WithoutCounterTheRegistryStillWorks) {
  gm->AddEnemies(Ref<BaseTank>::FromId(MakeTank(10)->id()));
  EXPECT_EQ(gm->enemies.size(), 1u);
}

TEST_F(GameManagerTest, WithoutCatalogueNoHeroIsSpawned) {
  gm->SpawnPlayer();
  EXPECT_FALSE(gm->hero);
  EXPECT_FALSE(GameManager::isHeroAlive);
}

}  // namespace
}  // namespace ts::testing
