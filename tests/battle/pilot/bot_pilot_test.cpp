// The bot pilot hunts by the HUD's arrows when no enemy is in view.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/hero/camera_follow.h"
#include "battle/hero/hero_in_game_ui.h"
#include "battle/pilot/bot_pilot.h"
#include "content/arena.h"
#include "battle/session/arena_scene.h"
#include "platform/mathf.h"
#include "platform/render/render_components.h"
#include "tests/battle/enemies/enemy_fixture.h"
#include "tests/battle/hero/hero_fixture.h"

namespace ts::testing {
namespace {

// Stands a hero, a bot and the HUD in a small arena under a tilted camera that follows the hero,
// runs simulated time, and judges the bot by its goal, its hunting flag and its count of visible
// enemies. One test places an enemy outside the view, checks that the bot heads for it, and keeps
// stepping until it comes into sight. The other leaves the arena empty and bounds the goal. SetUp
// creates the HUD before the hero, and that order has to stay.
class BotPilotTest : public HeroFixture {
 protected:
  void SetUp() override {
    HeroFixture::SetUp();
    Arena arena;
    arena.name = "bot yard";
    arena.size = {40, 40};
    arena.borderHeight = 3;
    build = BuildArenaScene(*engine, arena);
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs with hud or bot
    // still null.
    ASSERT_TRUE(build.nav) << build.nav.error;
    // The interface first: the hero finds it on its first frame.
    hud = engine->CreateObject("HeroInGameUI")->AddComponent<HeroInGameUI>();
    MakeHero({0, 0, 8});
    GameObject* rig = engine->CreateObject("CameraRig");
    rig->transform().SetPosition(hero->transform().position());
    rig->AddComponent<CameraFollow>()->playerToFollowTransform = &hero->transform();
    GameObject* camObj = engine->CreateObject("Main Camera", &rig->transform());
    const float pitch = 58 * Mathf::Deg2Rad;
    // The offset is local to the rig that follows the hero: about 33.9 units up (sin 58 * 40) and
    // 21.2 back (cos 58 * 40).
    camObj->transform().SetLocalPosition({0, std::sin(pitch) * 40, -std::cos(pitch) * 40});
    camObj->transform().SetLocalRotation(Quaternion::Euler(58, 0, 0));
    camObj->AddComponent<Camera>()->fieldOfView = 44;
    bot = engine->CreateObject("BotPilot")->AddComponent<BotPilot>();
  }
  ProbeEnemy* Enemy(Vector3 at) {
    GameObject* obj = engine->CreateObject("Probe");
    obj->SetLayer(LayerMask::NameToLayer("Enemies"));
    obj->transform().SetPosition(at);
    obj->AddComponent<BoxCollider>()->SetSize({2, 1.5f, 2.6f});
    ProbeEnemy* e = obj->AddComponent<ProbeEnemy>();
    e->startHealth = 1000000;
    return e;
  }
  static float FlatDistance(Vector3 a, Vector3 b) { return Vector2(a.x - b.x, a.z - b.z).magnitude(); }

  ArenaBuild build;
  HeroInGameUI* hud = nullptr;
  BotPilot* bot = nullptr;
};

TEST_F(BotPilotTest, WithNothingInViewItFollowsTheArrowToTheEnemy) {
  // South of the hero, below the screen (the camera shows about 15 units south of it).
  const Vector3 at(4, 0, -17);
  Enemy(at);
  Seconds(0.5f);
  ASSERT_FALSE(hud->OnScreen(at)) << "the fixture's enemy starts out of view";
  EXPECT_EQ(bot->visibleEnemies(), 0);
  ASSERT_EQ(hud->offscreenMarkerCount(), 1);
  EXPECT_TRUE(bot->hunting());
  const Vector3 h0 = hero->transform().position();
  Vector3 toGoal = bot->goal() - h0, toEnemy = at - h0;
  // With heights dropped, the dot product compares ground directions only; above 0.9 means within
  // about 26 degrees.
  toGoal.y = toEnemy.y = 0;
  EXPECT_GT(Vector3::Dot(toGoal.normalized(), toEnemy.normalized()), 0.9f);

  // It drives there until the enemy is in view, then fights instead of hunting.
  float t = 0;
  // The ten-second limit turns a bot that never arrives into a failed check instead of an endless
  // loop.
  while (bot->visibleEnemies() == 0 && t < 10) {
    Seconds(0.1f);
    t += 0.1f;
  }
  EXPECT_GE(bot->visibleEnemies(), 1) << "after " << t << " s";
  EXPECT_FALSE(bot->hunting());
  // From the spawn point the enemy is about 25.3 units away, so the hero must really have closed
  // in, not just had the view change.
  EXPECT_LT(FlatDistance(hero->transform().position(), at), FlatDistance(h0, at) - 5);
}

TEST_F(BotPilotTest, WithNoEnemyAnywhereItPatrolsTheMiddle) {
  Seconds(1);
  EXPECT_EQ(hud->offscreenMarkerCount(), 0);
  EXPECT_FALSE(bot->hunting());
  EXPECT_LE(std::fabs(bot->goal().x), 16);
  EXPECT_LE(std::fabs(bot->goal().z), 16);
}

}  // namespace
}  // namespace ts::testing
