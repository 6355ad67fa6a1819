/*
 * Exercises the battle session through the fixture's `gm`: layer masks, pausing, damage numbers,
 * the enemy list and hero spawning. The masks, `instance` and `isHeroAlive` are static, while the
 * list and the damage sum belong to the session object. The session reports to a menu when one has
 * registered itself, which a RecordingMenu does on construction, so a test chooses whether there
 * is a counter by building one or not.
 */
#include "battle/core/game_manager.h"

#include <gtest/gtest.h>

#include <algorithm>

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
  // Slowed first so that the last check can tell the two possible resumes apart: the scale comes
  // back as 1, not as the 0.3 that was running before the pause.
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

TEST_F(GameManagerTest, FloatingTextsJitterOnXStackWhenTheyWouldCoverOneAnotherAndOnlyEnemyTextsCount) {
  float minX = 1e9f, maxX = -1e9f;
  // Each text is destroyed before the next is spawned, so nothing stacks and the height stays at
  // 3. With even draws over 9.5 to 10.5, the chance that 200 of them all miss the lowest tenth is
  // 0.9^200, under one in a billion.
  for (int i = 0; i < 200; ++i) {
    gm->SpawnFloatingDamageText(Vector3(10, 1, 20), 17, false);
    for (GameObject* t : Named("FloatingText")) {
      Vector3 p = t->transform().position();
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      EXPECT_FLOAT_EQ(p.y, 3);   // 1 + the template's 2
      EXPECT_FLOAT_EQ(p.z, 21);  // 20 + the template's 1
      EXPECT_LT(Quaternion::Angle(t->transform().rotation(), Quaternion::Euler(60, 0, 0)), 0.01f);
      EXPECT_EQ(t->GetComponentInChildren<Text>()->text, "17");
      engine->Destroy(t);
    }
    Frames(1);
  }
  EXPECT_GE(minX, 9.5f);
  EXPECT_LE(maxX, 10.5f);
  EXPECT_LT(minX, 9.6f) << "the jitter should use its whole range";
  EXPECT_GT(maxX, 10.4f);
  EXPECT_EQ(gm->damageGiven, 200 * 17);

  // Three hits at once on one tank and one on a tank beside it: each number on its own
  // line, the other tank's where it belongs.
  for (int i = 0; i < 3; ++i) gm->SpawnFloatingDamageText(Vector3(10, 1, 20), 5, false);
  gm->SpawnFloatingDamageText(Vector3(16, 1, 20), 6, false);
  std::vector<float> heights;
  for (GameObject* t : Named("FloatingText")) {
    if (t->GetComponentInChildren<Text>()->text == "6") EXPECT_FLOAT_EQ(t->transform().position().y, 3);
    else heights.push_back(t->transform().position().y);
  }
  // Sorted so that the check doesn't depend on the order in which the texts are found: the lines
  // lie at 3, above 3.85 and above 4.7.
  std::sort(heights.begin(), heights.end());
  ASSERT_EQ(heights.size(), 3u);
  EXPECT_FLOAT_EQ(heights[0], 3);
  EXPECT_GT(heights[1] - heights[0], 0.85f);
  EXPECT_GT(heights[2] - heights[1], 0.85f);
  // The sum stands at 3400 + 15 + 6 = 3421 here; from zero, whatever the hero's text added would
  // show.
  gm->damageGiven = 0;

  gm->SpawnPlayerFloatingDamageText(Vector3(0, 0, 0), 40, false);
  std::vector<GameObject*> player = Named("FloatingTextPlayer");
  ASSERT_EQ(player.size(), 1u);
  // Placed with its own template's offset.
  Vector3 p = player[0]->transform().position();
  EXPECT_FLOAT_EQ(p.y, 5);
  EXPECT_FLOAT_EQ(p.z, 5);
  EXPECT_EQ(player[0]->GetComponentInChildren<Text>()->text, "40");
  EXPECT_EQ(gm->damageGiven, 0) << "the hero's damage is not summed";
}

TEST_F(GameManagerTest, EnemyRegistryCountsDuplicatesAndFeedsTheCounter) {
  RecordingMenu menu;
  RecordingMenu* counter = &menu;
  // The registry only stores handles; bare tank bodies stand in for enemy tanks.
  auto a = Ref<BaseTank>::FromId(MakeTank(10)->id());
  auto b = Ref<BaseTank>::FromId(MakeTank(10)->id());
  gm->AddEnemies(a);
  gm->AddEnemies(b);
  // A second entry for the same tank: the list is now a, b, a. Taking one a out must leave b, a,
  // which differs from the a, b that removing the last one would give.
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
