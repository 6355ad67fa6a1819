// The battle HUD's arrows towards enemies out of the camera's view.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/core/boss_mark.h"
#include "battle/hero/boss_bar.h"
#include "battle/hero/hero_in_game_ui.h"
#include "platform/mathf.h"
#include "platform/render/render_components.h"
#include "platform/audio/sound_manager.h"
#include "tests/battle/enemies/enemy_fixture.h"

namespace ts::testing {
namespace {

class OffscreenMarkersTest : public EnemyFixture {
 protected:
  void SetUp() override {
    EnemyFixture::SetUp();
    hero = MakeHero({0, 0, 0});
    // The battle's camera: 40 units back along a 58 degree pitch, 44 degree field of view.
    GameObject* camObj = engine->CreateObject("Main Camera");
    const float pitch = 58 * Mathf::Deg2Rad;
    camObj->transform().SetPositionAndRotation({0, std::sin(pitch) * 40, -std::cos(pitch) * 40},
                                                Quaternion::Euler(58, 0, 0));
    cam = camObj->AddComponent<Camera>();
    cam->fieldOfView = 44;
    hud = engine->CreateObject("HeroInGameUI")->AddComponent<HeroInGameUI>();
    hud->followed = &hero->transform();
  }

  ProbeEnemy* Enemy(Vector3 at) {
    GameObject* obj = engine->CreateObject("Probe");
    obj->transform().SetPosition(at);
    ProbeEnemy* e = obj->AddComponent<ProbeEnemy>();
    e->startHealth = 100;
    return e;
  }
  // Where the enemy's image lies from the screen's centre (for enemies in front of the camera).
  Vector2 ImageDirection(Vector3 at) const {
    Vector3 s = cam->WorldToScreenPoint(at + Vector3::up() * 0.5f);
    return Vector2(s.x - 640, s.y - 360).normalized();
  }
  int ActiveArrows() const {
    int n = 0;
    for (Transform* c : cam->transform().children())
      if (c->gameObject().name.rfind("OffscreenMarker", 0) == 0 && c->gameObject().activeSelf()) ++n;
    return n;
  }

  HeroTank* hero = nullptr;
  Camera* cam = nullptr;
  HeroInGameUI* hud = nullptr;
};

TEST_F(OffscreenMarkersTest, OneArrowPerEnemyOutOfViewAtTheEdgeTowardsIt) {
  struct Case {
    const char* name;
    Vector3 at;
    bool onScreen;
    Vector2 edge;  // which edge (x: -1 left, 1 right; y: -1 bottom, 1 top; 0 either)
  };
  const Case cases[] = {
      {"near the hero", {6, 0, 4}, true, {}},
      {"east", {60, 0, 3}, false, {1, 0}},
      {"west", {-55, 0, -2}, false, {-1, 0}},
      {"north", {2, 0, 70}, false, {0, 1}},
      {"south, behind the camera", {0, 0, -90}, false, {0, -1}},
      {"north-east", {45, 0, 45}, false, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProbeEnemy* e = Enemy(c.at);
    Frames(2);
    EXPECT_EQ(hud->OnScreen(c.at), c.onScreen);
    if (c.onScreen) {
      EXPECT_EQ(hud->offscreenMarkerCount(), 0);
      EXPECT_EQ(ActiveArrows(), 0);
    } else {
      ASSERT_EQ(hud->offscreenMarkerCount(), 1);
      EXPECT_EQ(ActiveArrows(), 1);
      const HeroInGameUI::OffscreenMarker& m = hud->offscreenMarker(0);
      EXPECT_NEAR(m.direction.magnitude(), 1, 1e-4f);
      if (c.at.z > -40) {
        Vector2 want = ImageDirection(c.at);
        EXPECT_GT(Vector2::Dot(m.direction, want), 0.999f) << m.direction.x << " " << m.direction.y;
      }
      if (c.edge.x != 0) {
        EXPECT_GT(m.direction.x * c.edge.x, 0.9f);
      }
      if (c.edge.y != 0) {
        EXPECT_GT(m.direction.y * c.edge.y, 0.9f);
      }
      // Inside the screen, hard by one of its edges, on the ray from the centre.
      EXPECT_GT(m.screen.x, 0);
      EXPECT_LT(m.screen.x, 1280);
      EXPECT_GT(m.screen.y, 0);
      EXPECT_LT(m.screen.y, 720);
      const float gap = std::min({m.screen.x, 1280 - m.screen.x, m.screen.y, 720 - m.screen.y});
      EXPECT_LT(gap, 0.11f * 720);
      Vector2 fromCentre = (m.screen - Vector2(640, 360)).normalized();
      EXPECT_GT(Vector2::Dot(fromCentre, m.direction), 0.9999f);
    }
    Destroy(&e->gameObject());
    Frames(2);
    EXPECT_EQ(hud->offscreenMarkerCount(), 0);
  }
}

TEST_F(OffscreenMarkersTest, NearestFewFirstBiggerWhenNearerAndGoneWhenInView) {
  hud->maxOffscreenMarkers = 3;
  Enemy({-150, 0, 0});
  Enemy({70, 0, 0});
  ProbeEnemy* nearest = Enemy({0, 0, 32});
  Enemy({0, 0, 110});
  Enemy({40, 0, -50});
  ProbeEnemy* dead = Enemy({-35, 0, 0});
  Frames(2);
  dead->currentHealth = 0;
  Frames(1);
  ASSERT_EQ(hud->offscreenMarkerCount(), 3);
  EXPECT_EQ(ActiveArrows(), 3);
  // Nearest first: north (32), then south-east (64), then east (70); west (150) and the far north are left out.
  EXPECT_GT(hud->offscreenMarker(0).direction.y, 0.9f);
  EXPECT_LT(hud->offscreenMarker(1).direction.y, 0);
  EXPECT_GT(hud->offscreenMarker(1).direction.x, 0);
  EXPECT_GT(hud->offscreenMarker(2).direction.x, 0.9f);
  // Bigger when nearer: the north one is within 1.6 times the full-size reach, the others far off.
  EXPECT_GT(hud->offscreenMarker(0).scale, hud->offscreenMarker(1).scale);
  EXPECT_GE(hud->offscreenMarker(1).scale, hud->offscreenMarker(2).scale);

  // The nearest drives into view: its arrow goes and the far north one's comes up.
  nearest->transform().SetPosition({0, 0, 5});
  Frames(1);
  ASSERT_EQ(hud->offscreenMarkerCount(), 3);
  EXPECT_LT(hud->offscreenMarker(0).direction.y, 0);
  EXPECT_GT(hud->offscreenMarker(2).direction.y, 0.9f);
  EXPECT_EQ(ActiveArrows(), 3);

  hud->maxOffscreenMarkers = 0;
  Frames(1);
  EXPECT_EQ(hud->offscreenMarkerCount(), 0);
  EXPECT_EQ(ActiveArrows(), 0);
}

// A boss's arrow is shown however far it is, first, larger and in the boss colour; the
// boss bar names it and shows its health, and hides once it is dead.
TEST_F(OffscreenMarkersTest, ABossStandsApartAndHasItsBar) {
  hud->maxOffscreenMarkers = 2;
  Enemy({60, 0, 3});
  Enemy({-55, 0, -2});
  ProbeEnemy* boss = Enemy({0, 0, 160});  // the farthest of the three
  boss->gameObject().AddComponent<BossMark>()->displayName = "Big One";
  GameObject* barObj = engine->CreateObject("BossBar");
  auto* bar = barObj->AddComponent<BossBar>();
  GameObject* panel = engine->CreateObject("Panel", &barObj->transform());
  bar->panel = panel;
  bar->fill = engine->CreateObject("Fill", &panel->transform())->AddComponent<Image>();
  bar->label = engine->CreateObject("Name", &panel->transform())->AddComponent<Text>();
  Frames(2);
  ASSERT_EQ(hud->offscreenMarkerCount(), 2);
  EXPECT_TRUE(hud->offscreenMarker(0).boss);
  EXPECT_FALSE(hud->offscreenMarker(1).boss);
  EXPECT_GT(hud->offscreenMarker(0).scale, hud->offscreenMarker(1).scale);
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(bar->label->text, "Big One");
  EXPECT_FLOAT_EQ(bar->fill->fillAmount, 1);
  boss->TakeDamage(25, nullptr);
  Frames(1);
  EXPECT_FLOAT_EQ(bar->fill->fillAmount, 0.75f);
  boss->TakeDamage(1000, nullptr);
  Frames(2);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_FALSE(hud->offscreenMarker(0).boss);
}

TEST_F(OffscreenMarkersTest, ABossBringsItsTrackAndTheBattleMusicComesBackAfterIt) {
  engine->AddSystem(std::make_unique<AudioSystem>(true));
  SoundManager* sm = CreateSoundManager(*engine);
  ASSERT_TRUE(sm);
  ProbeEnemy* boss = Enemy({0, 0, 30});
  boss->gameObject().AddComponent<BossMark>();
  engine->CreateObject("BossBar")->AddComponent<BossBar>();
  Seconds(2);
  EXPECT_EQ(sm->_music->clip, sm->bossMusic);
  boss->TakeDamage(100000, nullptr);
  Seconds(2);
  EXPECT_NE(std::find(sm->inGameMusic.begin(), sm->inGameMusic.end(), sm->_music->clip), sm->inGameMusic.end());
}

}  // namespace
}  // namespace ts::testing
