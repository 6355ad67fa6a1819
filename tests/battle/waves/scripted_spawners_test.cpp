// The timetable spawners on a narrow arena (the ring of 30 runs off its long sides), the
// survival win, the respawn points and the bonus spot.
#include "battle/waves/scripted_spawners.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "battle/session/arena_scene.h"
#include "content/engine_settings.h"
#include "platform/log.h"
#include "tests/battle/core/recording_menu.h"
#include "tests/battle/enemies/enemy_fixture.h"

namespace ts::testing {
namespace {

// Builds the narrow arena and two kinds of template: five plain marks, whose names show which
// spawner slot an object came from, and a living probe for the tests that need kills.
class ScriptedSpawnersTest : public BattleFixture {
 protected:
  void SetUp() override {
    BattleFixture::SetUp();
    engine->SetTags(LoadTags(ContentDir() / "physics.json"));
    Arena arena;
    arena.name = "narrow";
    arena.size = {70, 36};
    arena.borderHeight = 3;
    // Two strips centred on x = -32 and x = 32, four units wide, so they cover |x| from 30 to 34
    // and z from -14 to 14.
    for (float x : {-32.0f, 32.0f}) {
      ArenaArea spawn;
      spawn.points = {{x - 2, -14}, {x + 2, -14}, {x + 2, 14}, {x - 2, 14}};
      arena.areas.push_back(spawn);
    }
    build = BuildArenaScene(*engine, arena);
    ASSERT_TRUE(build.nav) << build.nav.error;
    for (int k = 1; k <= 5; ++k) marks[k] = engine->CreateTemplate("Mark" + std::to_string(k));
    GameObject* t = engine->CreateTemplate("Probe");
    t->SetLayer(LayerMask::NameToLayer("Enemies"));
    probe = t->AddComponent<ProbeEnemy>();
    probe->startHealth = 10;
  }
  // Fills the five slots before the caller runs a frame. With `probes` set they share one killable
  // template; otherwise enemy1 gets marks[1] and so on up to enemy5.
  template <class S>
  S* MakeSpawner(bool probes) {
    auto* s = engine->CreateObject("Spawner")->template AddComponent<S>();
    Ref<GameObject>* slots[] = {&s->enemy1, &s->enemy2, &s->enemy3, &s->enemy4, &s->enemy5};
    for (int k = 0; k < 5; ++k) *slots[k] = probes ? &probe->gameObject() : marks[k + 1];
    return s;
  }
  ArenaBuild build;
  std::map<int, GameObject*> marks;
  ProbeEnemy* probe = nullptr;
};

TEST_F(ScriptedSpawnersTest, TankSpawnerBrings232EnemiesOver160SecondsOnTheSpawnArea) {
  auto* s = MakeSpawner<tankSpawner>(false);
  EXPECT_EQ(TimetableEnemies(s->timetable()), 232);
  Frames(1);
  // The check times lie half a second off the full seconds, so the delay after the effect shows:
  // the first five are absent at 0.5 s and present at 1.5 s. The last 50 (232 - 182) arrive
  // between 159.5 s and 161.5 s.
  struct Check {
    float at;
    int made;  // created by then (each comes 1 s after its effect)
  } checks[] = {{0.5f, 0}, {1.5f, 5}, {6.5f, 15}, {16.5f, 28}, {31.5f, 41}, {61.5f, 64}, {91.5f, 114},
                {101.5f, 124}, {111.5f, 134}, {131.5f, 182}, {159.5f, 182}, {161.5f, 232}};
  float now = 0;
  for (const Check& c : checks) {
    Seconds(c.at - now);
    now = c.at;
    EXPECT_EQ(s->spawned, c.made) << "at " << c.at;
  }
  EXPECT_EQ(s->skipped, 0);
  EXPECT_TRUE(s->timetableEnded);
  std::map<std::string, int> bySlot;
  for (GameObject* o : engine->AllObjects()) {
    // Templates carry the same names as their copies and must not be counted. The strips begin at
    // |x| = 30, so the limit of 29.4 below leaves 0.6 of slack.
    if (o->name.rfind("Mark", 0) != 0 || o->isTemplate()) continue;
    ++bySlot[o->name];
    // Every one on a spawn strip, also those whose ring point lay off the mesh.
    EXPECT_GE(std::fabs(o->transform().position().x), 29.4f) << o->transform().position().z;
  }
  EXPECT_EQ(bySlot["Mark1"], 45);
  EXPECT_EQ(bySlot["Mark2"], 121);
  EXPECT_EQ(bySlot["Mark3"], 21);
  EXPECT_EQ(bySlot["Mark4"], 30);
  EXPECT_EQ(bySlot["Mark5"], 15);
}

TEST_F(ScriptedSpawnersTest, RingPointsOnTheMeshOrTheNearestMeshPointWhereTheRingMissesIt) {
  auto* s = MakeSpawner<TankSpawnerTevrin>(false);
  Frames(1);
  int onRing = 0, atEdge = 0;
  for (int i = 0; i < 300; ++i) {
    Vector3 p;
    ASSERT_TRUE(s->RingPoint(p));
    // The ring has radius 30 around the origin and the arena ends at |z| = 18, so the ring leaves
    // it where |sin| of the angle exceeds 0.6. About 41 % of the circle stays inside, some 123 of
    // 300 points if the angles are spread evenly.
    const float r = std::sqrt(p.x * p.x + p.z * p.z);
    // A ring point on the mesh is found within the first try's 1 unit; one off the
    // long side is moved to the side's edge.
    if (std::fabs(r - 30) < 1.01f) ++onRing;
    else if (std::fabs(p.z) > 16 && std::fabs(p.z) < 18.01f) ++atEdge;
    else ADD_FAILURE() << p.x << ", " << p.z;
  }
  EXPECT_GT(onRing, 100);
  EXPECT_GT(atEdge, 5);
  Seconds(17);
  EXPECT_EQ(s->spawned, 8);  // 3 at once, 5 at 15 s
}

TEST_F(ScriptedSpawnersTest, ASurvivalIsWonOnceTheTimetableIsOverAndTheFieldClear) {
  RecordingMenu menu;
  LogCapture log;
  auto* s = MakeSpawner<TankSpawnerTevrin>(true);
  s->canCallWin = true;
  // Probes already waiting to be destroyed can still be found, so they are skipped and take no
  // second hit.
  auto killAll = [&] {
    for (ProbeEnemy* e : engine->FindObjectsOfType<ProbeEnemy>())
      if (!engine->IsDestroyPending(*e)) e->TakeDamage(1000000, nullptr);
  };
  Seconds(2);
  killAll();
  EXPECT_EQ(menu.wins, 0) << "five more are still to come";
  // Now 17 s in: the second batch has come, and a living field must hold the win back.
  Seconds(15);
  EXPECT_EQ(gm->enemies.size(), 5u);
  EXPECT_EQ(menu.wins, 0);
  killAll();
  // No frame runs between the kills and this check, so the win has to be called while the last
  // death is handled.
  EXPECT_EQ(menu.wins, 1);
  EXPECT_EQ(log.Count("END LEVEL"), 1);
  EXPECT_EQ(SuperWaveSpawner::killedEnemies, 8);
}

TEST_F(ScriptedSpawnersTest, RespawnEnemiesBringsOneEnemyToAnActivePoint) {
  struct Case {
    const char* what;
    std::vector<bool> active;   // its child points
    bool marker;                // each point has a child of its own
    bool spawns;
    // Null means the log is not checked.
    const char* logged;
  } cases[] = {
      {"one active point", {false, true, false}, true, true, nullptr},
      {"a point without a child", {true}, false, true, "Error child count for respawn point"},
      {"no active point", {false, false}, true, false, "no active respawn point"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    GameObject* obj = engine->CreateObject("Respawns");
    auto* r = obj->AddComponent<RespawnEnemies>();
    r->enemyPrefab = probe;
    r->durationTimeRespawn = 2;
    for (size_t i = 0; i < c.active.size(); ++i) {
      GameObject* p = engine->CreateObject("P", &obj->transform());
      // Points stand at x = -10, 0 and 10. In the first case only index 1 is active, hence the
      // expected x of 0.
      p->transform().SetPosition({-10.0f + 10 * float(i), 0, 5});
      if (c.marker) engine->CreateObject("M", &p->transform());
      p->SetActive(c.active[i]);
    }
    Seconds(1.9f);
    EXPECT_FALSE(r->spawnedEnemy);
    Seconds(0.2f);
    EXPECT_EQ(bool(r->spawnedEnemy), c.spawns);
    if (c.spawns && c.marker) EXPECT_NEAR(r->spawnedEnemy->transform().position().x, 0, 0.01f);
    if (c.logged) EXPECT_TRUE(log.Contains(c.logged));
    // Longer than two more respawn times, so a spawner that repeated itself would be caught.
    Seconds(5);
    int made = 0;
    for (ProbeEnemy* e : engine->FindObjectsOfType<ProbeEnemy>()) made += !engine->IsDestroyPending(*e);
    EXPECT_EQ(made, c.spawns ? 1 : 0) << "exactly one";
    // The cases share one engine; leftovers would be counted in the next one. The frame at the end
    // carries out the destruction.
    for (ProbeEnemy* e : engine->FindObjectsOfType<ProbeEnemy>()) Destroy(&e->gameObject());
    Destroy(obj);
    Frames(1);
  }
}

TEST_F(ScriptedSpawnersTest, ABonusSpotRefillsOneToOneAndAHalfSecondsAfterItsBonusIsTaken) {
  GameObject* bonus = engine->CreateTemplate("Bonus");
  bonus->transform().SetPosition({0, 0.8f, 0});
  auto* spot = engine->CreateObject("Spot")->AddComponent<InfiniteBonusSpawner>();
  spot->transform().SetPosition({4, 0, 2});
  spot->bonusPrefab = bonus;
  Seconds(1.05f);
  ASSERT_EQ(spot->transform().childCount(), 1);
  Vector3 at = spot->transform().GetChild(0)->position();
  EXPECT_NEAR(at.x, 4, 1e-4f);
  EXPECT_NEAR(at.y, 0.8f, 1e-4f);
  for (int round = 0; round < 6; ++round) {
    Seconds(0.05f * float(round));  // taken at different phases of the 0.5 s check
    Destroy(&spot->transform().GetChild(0)->gameObject());
    // Destruction takes effect with the frame; without it the old bonus would still be a child and
    // the wait below would end at once.
    Frames(1);
    float t = 0;
    while (spot->transform().childCount() == 0 && t < 3) {
      Seconds(0.01f);
      t += 0.01f;
    }
    EXPECT_GE(t, 0.98f) << round;
    EXPECT_LE(t, 1.53f) << round;
  }
  // The first bonus plus six refills.
  EXPECT_EQ(spot->spawnedBonuses, 7);
}

}  // namespace
}  // namespace ts::testing
