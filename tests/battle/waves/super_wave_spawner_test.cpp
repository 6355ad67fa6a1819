// The preset wave spawner: the spawn area and its point rule, the wave sequence's end
// conditions, scaling, the static counters across a reload, chest drops and the win.
#include "battle/waves/super_wave_spawner.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/battle/core/recording_menu.h"
#include "tests/battle/enemies/enemy_fixture.h"
#include "tests/profile/profile_fixture.h"
#include "profile/player_manager.h"

namespace ts::testing {
namespace {

// Adds a probe enemy with known base values (100 health, damage factor 1.5, experience 7, weight
// 3) to the enemy fixture, so the scaled results in the tests can be worked out by hand.
class SuperWaveSpawnerTest : public EnemyFixture {
 protected:
  void SetUp() override {
    EnemyFixture::SetUp();
    GameObject* t = engine->CreateTemplate("Probe");
    t->SetLayer(LayerMask::NameToLayer("Enemies"));
    probe = t->AddComponent<ProbeEnemy>();
    probe->startHealth = 100;
    probe->damageMultiplier = 1.5f;
    probe->deadExpirience = 7;
    probe->weight = 3;
  }

  /// waves[i][p] = groups of preset p of wave i; each group {pause, count}.
  struct G {
    float pause;
    int count;
  };
  // Builds the presets as children of the spawner before its first frame. The nesting is wave
  // {duration, presets}, then groups, then {pause, count}: {{60, {{{20, 1}, {0, 1}}}}} is one 60 s
  // wave with a single preset of two groups, one probe in each.
  SuperWaveSpawner* MakeSpawner(const std::vector<std::pair<float, std::vector<std::vector<G>>>>& waves,
                                bool canCallWin = true) {
    GameObject* obj = engine->CreateObject("Spawner");
    auto* s = obj->AddComponent<SuperWaveSpawner>();
    s->canCallWin = canCallWin;
    for (const auto& [duration, presets] : waves) {
      WavesRandomizerContainer w;
      w.waveDuration = duration;
      for (const auto& groups : presets) {
        auto* p = engine->CreateObject("Preset", &obj->transform())->AddComponent<WavePreset>();
        for (const G& g : groups) p->presetGroups.push_back({g.pause, {{probe, g.count}}});
        // The weight comes from the groups, so it is computed after they are filled in: three
        // probes of weight 3 give 9.
        p->RecomputeWeight();
        w.randomWavesContainer.push_back(p);
      }
      s->waves.push_back(w);
    }
    return s;
  }
  // Enemies already marked for destruction are left out, so a kill shows here without waiting for
  // a frame. The template is not among the results, which is why tests can expect an empty list
  // before the first spawn.
  std::vector<ProbeEnemy*> Alive() const {
    std::vector<ProbeEnemy*> out;
    for (ProbeEnemy* e : engine->FindObjectsOfType<ProbeEnemy>())
      if (!engine->IsDestroyPending(*e)) out.push_back(e);
    return out;
  }
  void KillAll() {
    // Loops over the list Alive() returned, which deaths during the loop do not change. The damage
    // is far above the scaled health used in these tests.
    for (ProbeEnemy* e : Alive()) e->TakeDamage(1000000, nullptr);
  }
  /// Runs until `pred` holds or `limit` game seconds pass; the time it took.
  float RunUntil(const std::function<bool()>& pred, float limit = 120) {
    // The condition is tested before each frame, so one that already holds costs no time. Reaching
    // the limit is not reported as a failure; the caller has to check the returned time or the
    // state afterwards.
    float t0 = engine->time();
    while (!pred() && engine->time() - t0 < limit) Frames(1);
    return engine->time() - t0;
  }

  ProbeEnemy* probe = nullptr;
};

TEST_F(SuperWaveSpawnerTest, SpawnAreaWeightsAreTheTrianglesShareOfTheSurface) {
  SuperWaveSpawner* s = MakeSpawner({});
  Frames(1);
  Seconds(0.6f);
  ASSERT_FALSE(s->spawnAreaTrianglesIndexes.empty());
  float sum = 0, area = 0;
  for (size_t k = 0; k < s->spawnAreaTrianglesIndexes.size(); ++k) {
    int i = s->spawnAreaTrianglesIndexes[k];
    EXPECT_EQ(s->navMeshData.areas[size_t(i)], kAreaSpawn);
    sum += s->spawnAreaTrianglesWeight[k];
  }
  EXPECT_NEAR(sum, 1.0f, 1e-4f);
  // The weights follow the surface: the largest triangle has the largest weight.
  size_t big = 0;
  for (size_t k = 0; k < s->spawnAreaTrianglesIndexes.size(); ++k) {
    const auto& d = s->navMeshData;
    // The stored value is a triangle number, not a vertex number: triangle i uses the entries 3i,
    // 3i + 1 and 3i + 2 of `indices`.
    int i = s->spawnAreaTrianglesIndexes[k];
    Vector3 a = d.vertices[size_t(d.indices[size_t(i) * 3])], b = d.vertices[size_t(d.indices[size_t(i) * 3 + 1])],
            c = d.vertices[size_t(d.indices[size_t(i) * 3 + 2])];
    // Half the cross product of two edges, taken in the ground plane, so height differences do not
    // add to the surface. Corners (0, 0), (2, 0) and (0, 2) give 2.
    float surf = 0.5f * std::fabs((a.z - b.z) * (a.x - c.x) - (a.x - b.x) * (a.z - c.z));
    area += surf;
    if (s->spawnAreaTrianglesWeight[k] > s->spawnAreaTrianglesWeight[big]) big = k;
    EXPECT_GT(surf, 0);
  }
  // 144 square units with a quarter of tolerance: 108 to 180 passes.
  EXPECT_NEAR(area, 36.0f * 4.0f, 36.0f * 4.0f * 0.25f) << "the spawn strip is about 36 x 4 (less the agent margin)";
  // Every point drawn lies on the spawn strip.
  for (int i = 0; i < 500; ++i) {
    Vector3 p = s->RandomSpawnPoint();
    // The limits are the strip's 4 by 36 units widened by half a unit on each side.
    EXPECT_GE(p.z, 13.5f);
    EXPECT_LE(p.z, 18.5f);
    EXPECT_LE(std::fabs(p.x), 18.5f);
  }
}

TEST_F(SuperWaveSpawnerTest, RandomSpawnPointFollowsTheRuleExactly) {
  SuperWaveSpawner* s = MakeSpawner({});
  Frames(1);
  // Two triangles by hand: weights 0.25 and 0.75.
  s->navMeshData.vertices = {{0, 0, 0}, {2, 0, 0}, {0, 0, 2}, {10, 0, 10}, {12, 0, 10}, {10, 1, 14}};
  s->navMeshData.indices = {0, 1, 2, 3, 4, 5};
  s->navMeshData.areas = {3, 3};
  s->spawnAreaTrianglesIndexes = {0, 1};
  s->spawnAreaTrianglesWeight = {0.25f, 0.75f};
  for (int i = 0; i < 50; ++i) {
    // Copying the generator before the call lets the test foresee the spawner's draws without
    // using them up. This fixes the number and order of the draws: first the triangle, then the
    // two steps inside it.
    Rng copy = engine->random();
    float r = copy.value(), u = copy.value(), v = copy.value();
    // Weights are used as running sums: a draw of 0.2 takes triangle 0, and so does exactly 0.25,
    // while 0.6 takes triangle 1.
    int tri = r <= 0.25f ? 0 : 1;
    const auto& V = s->navMeshData.vertices;
    Vector3 a = V[size_t(tri * 3)], b = V[size_t(tri * 3 + 1)], c = V[size_t(tri * 3 + 2)];
    // First a point on the edge from a to b, then a step from there towards c. In triangle 0 with
    // u = v = 0.5 that is (1, 0, 0), then (0.5, 0, 1). The points lie denser near c than an even
    // spread would; the test pins this rule as it is.
    Vector3 p = a + (b - a) * u;
    Vector3 expected = p + (c - p) * v;
    Vector3 got = s->RandomSpawnPoint();
    EXPECT_LT(Vector3::Distance(got, expected), 1e-4f);
  }
  // No triangle of the spawn area: the first triangle of the whole mesh.
  s->spawnAreaTrianglesIndexes.clear();
  s->spawnAreaTrianglesWeight.clear();
  for (int i = 0; i < 20; ++i) {
    Vector3 p = s->RandomSpawnPoint();
    // The first triangle's long side is the line x + z = 2; the extra 0.0001 allows for rounding.
    EXPECT_TRUE(p.x >= 0 && p.z >= 0 && p.x + p.z <= 2.0001f) << p.x << " " << p.z;
  }
}

// Times the gap between two wave starts. Its parts are the moment the wave may end, up to 1 s
// until the next check notices, and the 5 s break; 8 s with survivors therefore gives 13 to 14 s,
// plus 0.1 s of slack.
TEST_F(SuperWaveSpawnerTest, WaveEndConditions) {
  struct Case {
    const char* what;
    float duration;
    std::vector<G> groups;
    bool killAtOnce;
    float minNext, maxNext;  // seconds from wave 0's start to wave 1's start
  } cases[] = {
      // Cleared early: the end is noticed within 1 s, the next wave comes 5 s later.
      {"field cleared before the duration", 60, {{5, 2}}, true, 6, 7.1f},
      // Survivors: the wave ends when its duration has passed (checked each second).
      {"duration passed with survivors", 8, {{5, 2}}, false, 13, 14.1f},
      // Groups still pending: the wave waits for the last group (spawned at 5 + 5 s).
      {"groups pending when the duration passes", 3, {{5, 1}, {5, 1}, {0, 1}}, false, 15, 16.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Sets the battle up anew, so survivors of the previous case do not count in this one. It also
    // replaces `probe`, so the spawner must be made afterwards.
    SetUp();
    // The second wave is there so that its start can be timed.
    SuperWaveSpawner* s = MakeSpawner({{c.duration, {c.groups}}, {60, {{{0, 1}}}}});
    Frames(1);
    RunUntil([&] { return s->wavesStarted == 1; });
    float t0 = engine->time();
    Frames(70);  // the first enemies are out after 1 s
    if (c.killAtOnce) KillAll();
    // If the wave does not come, the wait stops after 60 s and the upper bound below fails.
    RunUntil([&] { return s->wavesStarted == 2; }, 60);
    float next = engine->time() - t0;
    EXPECT_GE(next, c.minNext);
    EXPECT_LE(next, c.maxNext);
    if (!c.killAtOnce) {
      EXPECT_FALSE(Alive().empty()) << "the next wave comes on top of the survivors";
    }
  }
}

// The pause belongs to the group before it: the first probe comes at once and the second would
// follow 20 s later. Killing the first brings the second after at most 1 s to the check and 1 s of
// spawn effect, hence the 2.2 s limit.
TEST_F(SuperWaveSpawnerTest, PendingGroupsComeAtTheNextCheckOnceTheFieldIsClear) {
  SuperWaveSpawner* s = MakeSpawner({{60, {{{20, 1}, {0, 1}}}}});
  Frames(1);
  RunUntil([&] { return Alive().size() == 1; });
  KillAll();
  float waited = RunUntil([&] { return Alive().size() == 1; }, 30);
  EXPECT_LE(waited, 2.2f) << "the 20 s pause is cut short at the next 1 s check";
  // The early group still belongs to the same wave; no new one was started.
  EXPECT_EQ(s->wavesStarted, 1);
}

TEST_F(SuperWaveSpawnerTest, AnnouncedEnemiesCountAndSpawnedOnesAreScaled) {
  SuperWaveSpawner* s = MakeSpawner({{30, {{{0, 3}}}}});
  s->hpMultiplier = 1.5f;  // no profile: the authored factors stay
  s->damageMultiplier = 2;
  s->expMultiplier = 1.2f;
  Frames(1);
  EXPECT_TRUE(log.Contains("PlayerManager instance has no attribute, SuperWaveSpawner"));
  RunUntil([&] { return s->wavesStarted == 1; });
  EXPECT_EQ(SuperWaveSpawner::activeEnemies, 3) << "counted from the spawn effect on";
  EXPECT_TRUE(Alive().empty());
  Seconds(1.1f);
  ASSERT_EQ(Alive().size(), 3u);
  for (ProbeEnemy* e : Alive()) {
    // 100 x 1.5 = 150 health and 1.5 x 2 = 3 damage. Experience is cut to a whole number: 7 x 1.2
    // = 8.4 becomes 8.
    EXPECT_EQ(e->startHealth, 150);
    EXPECT_EQ(e->currentHealth, 150);
    EXPECT_FLOAT_EQ(e->damageMultiplier, 3.0f);
    EXPECT_EQ(e->deadExpirience, 8);
  }
  EXPECT_TRUE(log.Contains("loading preset Preset, weight: 9"));
}

TEST_F(SuperWaveSpawnerTest, TheProfilesCurrentLevelMultipliersReachEverySpawnedEnemy) {
  // Level 2 gives 100 x 2.5 = 250 health, 7 x 4 = 28 experience and a damage factor of 1.5 x 3 =
  // 4.5. Level 3 shows that experience is cut, not rounded: 7 x 0.5 = 3.5 becomes 3.
  struct Case {
    int level;
    float hp, damage, exp;
    int health, experience;
    float damageMultiplier;
  } cases[] = {{1, 1, 1, 1, 100, 7, 1.5f}, {2, 2.5f, 3, 4, 250, 28, 4.5f}, {3, 0.5f, 0.5f, 0.5f, 50, 3, 0.75f}};
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    SetUp();
    ProfileContent content = TestContent();
    // `levels` counts from zero while currentLevel counts from one, so levels[1] is level 2.
    // levels[0] keeps its values, and the table expects factors of 1 for it.
    content.levels[1].hpMultiplier = 2.5f;
    content.levels[1].damageMultiplier = 3;
    content.levels[1].expMultiplier = 4;
    content.levels[2].hpMultiplier = content.levels[2].damageMultiplier = content.levels[2].expMultiplier = 0.5f;
    CreateProfileObjects(*engine, content);
    ASSERT_NE(PlayerManager::instance, nullptr);
    PlayerManager::instance->gameProgress.currentLevel = c.level;
    SuperWaveSpawner* s = MakeSpawner({{30, {{{0, 2}}}}});
    s->hpMultiplier = s->damageMultiplier = s->expMultiplier = 9;  // the authored numbers give way to the level's
    Frames(1);
    EXPECT_FALSE(log.Contains("PlayerManager instance has no attribute, SuperWaveSpawner"));
    EXPECT_FLOAT_EQ(s->hpMultiplier, c.hp);
    if (GameManager::instance) EXPECT_FLOAT_EQ(GameManager::instance->expMultiplier, c.exp) << "pickups' experience";
    RunUntil([&] { return s->wavesStarted == 1; });
    Seconds(1.1f);
    ASSERT_EQ(Alive().size(), 2u);
    for (ProbeEnemy* e : Alive()) {
      EXPECT_EQ(e->startHealth, c.health);
      EXPECT_EQ(e->deadExpirience, c.experience);
      EXPECT_FLOAT_EQ(e->damageMultiplier, c.damageMultiplier);
    }
  }
}

TEST_F(SuperWaveSpawnerTest, LastWaveClearedWinsAndAnEmptyListWaitsForPlacedEnemies) {
  // Outlives the second SetUp below, so its count runs on over both battles and a win in the
  // second would make it 2.
  RecordingMenu menu;
  // No waves: the enemy placed in the scene decides.
  Instantiate(*probe, Vector3(0, 0, -5), Quaternion::identity());
  SuperWaveSpawner* s = MakeSpawner({});
  Frames(1);
  EXPECT_EQ(SuperWaveSpawner::activeEnemies, 1);
  // While the placed enemy lives, an empty wave list must not count as cleared.
  Seconds(10);
  EXPECT_FALSE(s->allWavesCleared);
  KillAll();
  RunUntil([&] { return s->allWavesCleared; }, 3);
  EXPECT_TRUE(s->allWavesCleared);
  EXPECT_EQ(menu.wins, 1) << "the menu's win screen";

  // Without canCallWin the battle ends quietly.
  SetUp();
  s = MakeSpawner({{5, {{{0, 1}}}}}, false);
  Frames(1);
  RunUntil([&] { return !Alive().empty(); });
  KillAll();
  RunUntil([&] { return s->allWavesCleared; }, 10);
  EXPECT_TRUE(s->allWavesCleared);
  EXPECT_EQ(menu.wins, 1) << "no second win screen";
}

TEST_F(SuperWaveSpawnerTest, ChestsDropByTheRulesAndNotAgainAfterARepair) {
  RecordingRewards rewards(*engine);
  rewards.chest = engine->CreateTemplate("Chest");
  // Waves of 2, 2, 2 and 3 enemies; the kill counts below are sums of these.
  auto waves = std::vector<std::pair<float, std::vector<std::vector<G>>>>{
      {60, {{{0, 2}}}}, {60, {{{0, 2}}}}, {60, {{{0, 2}}}}, {60, {{{0, 3}}}}};
  SuperWaveSpawner* s = MakeSpawner(waves);
  // A chance of 100 takes luck out of the test, so the wave number alone decides when the first
  // chest may drop. The limit of 3 counts from one and means wave index 2.
  s->percentageDropChest1 = 100;
  s->numberWaveAccessDropChest1 = 3;
  Frames(1);
  // Waits for the wave with this zero-based index to have a living enemy, gives the rest time to
  // appear, kills them and runs two frames before the caller looks at the drops.
  auto clearWave = [&](int index) {
    RunUntil([&] { return SuperWaveSpawner::currentWaveIndex == index && !Alive().empty(); });
    Seconds(1.1f);
    KillAll();
    Frames(2);
  };
  clearWave(0);
  clearWave(1);
  EXPECT_EQ(SuperWaveSpawner::GetCountChestDroped(), 0) << "no chest before the third wave";
  EXPECT_EQ(CountNamed("Chest"), 0);
  clearWave(2);
  EXPECT_TRUE(SuperWaveSpawner::isGenerateFirstChest);
  EXPECT_FALSE(SuperWaveSpawner::isGenerateSecondChest);
  EXPECT_EQ(CountNamed("Chest"), 1);
  // The last wave: its first kill brings the second chest, further kills nothing.
  RunUntil([&] { return SuperWaveSpawner::currentWaveIndex == 3 && Alive().size() == 3; });
  Alive()[0]->TakeDamage(1000000, nullptr);
  Frames(2);
  EXPECT_EQ(SuperWaveSpawner::GetCountChestDroped(), 2);
  EXPECT_EQ(CountNamed("Chest"), 2);
  // 2 + 2 + 2 from the cleared waves and one from the last.
  EXPECT_EQ(SuperWaveSpawner::killedEnemies, 7);

  // The hero falls in the last wave and the level is reloaded at that wave.
  SuperWaveSpawner::startWaveIndex = SuperWaveSpawner::currentWaveIndex;
  ++SuperWaveSpawner::numberTryRepair;
  Destroy(&s->gameObject());
  for (ProbeEnemy* e : Alive()) Destroy(&e->gameObject());
  Frames(1);
  s = MakeSpawner(waves);
  s->percentageDropChest1 = 100;
  Frames(1);
  // The kill count starts afresh with the new spawner, unlike the wave index and the chest count,
  // which are carried over.
  EXPECT_EQ(SuperWaveSpawner::killedEnemies, 0);
  EXPECT_EQ(SuperWaveSpawner::currentWaveIndex, 3);
  clearWave(3);
  EXPECT_EQ(SuperWaveSpawner::killedEnemies, 3);
  EXPECT_EQ(SuperWaveSpawner::GetCountChestDroped(), 2);
  EXPECT_EQ(CountNamed("Chest"), 2) << "no chest twice after a repair";
  EXPECT_EQ(s->wavesStarted, 1) << "the resumed battle began at the wave where the hero fell";
  EXPECT_EQ(SuperWaveSpawner::numberTryRepair, 1);
  RunUntil([&] { return s->allWavesCleared; }, 10);
  EXPECT_TRUE(s->allWavesCleared);
  // A new battle, as opposed to a repair, clears the carried-over statics too.
  BeginBattle(*engine);
  EXPECT_EQ(SuperWaveSpawner::GetCountChestDroped(), 0);
  EXPECT_EQ(SuperWaveSpawner::startWaveIndex, 0);
  EXPECT_EQ(SuperWaveSpawner::numberTryRepair, 0);
  EXPECT_EQ(SuperWaveSpawner::killedEnemies, 0);
}

TEST_F(SuperWaveSpawnerTest, StartOnTriggerWaitsForTheHeroOnce) {
  SuperWaveSpawner* s = MakeSpawner({{30, {{{0, 1}}}}});
  s->startOnTrigger = true;
  auto* box = s->gameObject().AddComponent<BoxCollider>();
  box->SetIsTrigger(true);
  box->SetSize({4, 4, 4});
  s->gameObject().transform().SetPosition({0, 0, -12});
  // The box reaches 2 units from its centre at x = 0, so at x = 10 the hero starts well outside.
  HeroTank* hero = MakeHero({10, 0, -12});
  Frames(1);
  Seconds(10);
  EXPECT_EQ(s->wavesStarted, 0);
  EXPECT_EQ(SuperWaveSpawner::activeEnemies, 0);
  hero->gameObject().GetComponent<Rigidbody>()->MovePosition({0, 0, -12});
  float waited = RunUntil([&] { return s->wavesStarted == 1; }, 5);
  EXPECT_LE(waited, 1.3f);
  // The trigger box is removed once it has fired, so the second entry below finds nothing to set
  // off.
  EXPECT_EQ(s->gameObject().GetComponent<BoxCollider>(), nullptr);
  hero->gameObject().GetComponent<Rigidbody>()->MovePosition({10, 0, -12});
  Seconds(1);
  hero->gameObject().GetComponent<Rigidbody>()->MovePosition({0, 0, -12});
  Seconds(3);
  EXPECT_EQ(s->wavesStarted, 1);
}

}  // namespace
}  // namespace ts::testing

namespace ts::testing {
namespace {

TEST_F(SuperWaveSpawnerTest, AnAnnouncementWithoutATemplateDoesNotHoldTheWaveOpen) {
  SuperWaveSpawner* s = MakeSpawner({{60, {{{0, 2}}}}});
  // Cleared after the preset is built, so the group still asks for two enemies when the wave
  // starts.
  s->waves[0].randomWavesContainer[0]->presetGroups[0].presetGroup[0].tank = nullptr;  // a template gone missing
  Frames(1);
  RunUntil([&] { return s->wavesStarted == 1; });
  EXPECT_EQ(SuperWaveSpawner::activeEnemies, 0) << "nothing is announced without a template";
  // The 20 s limit is well below the wave's 60 s, so the wave must end because nothing is left,
  // not because its time ran out. Had the two been announced, no death would ever bring the count
  // back to zero.
  RunUntil([&] { return s->allWavesCleared; }, 20);
  EXPECT_TRUE(s->allWavesCleared);
}

}  // namespace
}  // namespace ts::testing
