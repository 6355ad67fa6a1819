// The power-based wave generator: budgets, limits, availability, the draw, the catalogue
// checks, the wave timing and the end of the level through the kill event, and the debug
// panel's text.
#include <gtest/gtest.h>

#include <numeric>

#include "battle/waves/debug_waves_panel.h"
#include "battle/waves/level_waves.h"
#include "battle/waves/power_budget.h"
#include "battle/waves/spawner_content.h"
#include "battle/waves/waves_manager.h"
#include "content/json_reader.h"
#include "platform/log.h"
#include "tests/battle/core/recording_menu.h"
#include "tests/battle/enemies/enemy_fixture.h"

namespace ts::testing {
namespace {

// Checks a wave generator from its arithmetic up to a running scene. Level and wave give a budget,
// the budget gives each type a limit, the limits decide the candidates, and the draw spends the
// budget on them; limits are written into the catalogue itself, so they have to be calculated
// before candidates are picked. The content tests break one field of a good record and expect the
// error to name it. The scene tests use a catalogue of one probe type whose budget fixes the size
// of a wave, then advance game time and kill probes to see when the next wave or the win comes.
EnemyInfo Type(const std::string& name, float power, float weightLimit, float weight = 1, float level = 1,
               float wave = 1) {
  EnemyInfo e;
  e.name = name;
  // With damage and shots per second at 1, health x damage x shots comes to the same number as
  // powerTank, so the record agrees with itself.
  e.health = power;
  e.damage = 1;
  e.baseDamage = 1;
  e.shootPerSecond = 1;
  e.powerTank = power;
  e.weightLimit = weightLimit;
  e.weightForSample = weight;
  e.accessOnLevel = level;
  e.accessOnWaveInLevel = wave;
  return e;
}

TEST(PowerBudgetTest, WaveBudgets) {
  const std::vector<float> levels{100, 200};
  struct Case {
    int level, wave;
    float budget;
  } cases[] = {{2, 1, 200}, {2, 3, 450}, {1, 2, 150}, {3, 1, 0}, {0, 1, 0}, {-1, 4, 0}};
  // Levels count from 1, and the power grows by a factor per wave after the first: level 2, wave 3
  // gives 200 x 1.5 x 1.5 = 450. A level outside the list, including 0 and negative ones, gives a
  // budget of 0 instead of reading past the vector.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + "/" + std::to_string(c.wave));
    EXPECT_FLOAT_EQ(WavePower(levels, 1.5f, c.level, c.wave), c.budget);
  }
}

TEST(PowerBudgetTest, LimitsAreTheShareOfTheBudgetCappedAndOnlyForAvailableTypes) {
  std::vector<EnemyInfo> c{Type("a", 40, 0.5f), Type("tiny", 1e-6f, 1), Type("none", 0, 1), Type("late", 10, 1, 1, 5)};
  c[3].tankLimit = 7;  // not available on level 1: keeps what it had
  CalculateTankLimits(c, 200, 1, 1);
  EXPECT_EQ(c[0].tankLimit, 2);  // 0.5 x 200 / 40 = 2.5
  // 200 / 0.000001 would be 200 million tanks, so the cap applies.
  EXPECT_EQ(c[1].tankLimit, kMaxPowerWaveEnemies);
  // A type without power gets no place at all, which also keeps the division by its power out of
  // play.
  EXPECT_EQ(c[2].tankLimit, 0);
  EXPECT_EQ(c[3].tankLimit, 7);
}

TEST(PowerBudgetTest, Availability) {
  // Available from level 3, wave 2. The wave counts only on that first level: level 4 admits the
  // type from wave 1.
  EnemyInfo e = Type("t", 1, 1, 1, 3, 2);
  struct Case {
    int level, wave;
    bool available;
  } cases[] = {{2, 5, false}, {3, 1, false}, {3, 2, true}, {3, 5, true}, {4, 1, true}, {10, 1, true}};
  for (const Case& c : cases) EXPECT_EQ(IsAvailableTank(e, c.level, c.wave), c.available) << c.level << "/" << c.wave;
}

TEST(PowerBudgetTest, DrawSpendsTheBudgetWithinLimitsAndDropsWhatNoLongerFits) {
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    Rng rng(seed);
    std::vector<EnemyInfo> c{Type("small", 30, 0.5f, 5), Type("big", 120, 1, 3), Type("huge", 500, 1, 2)};
    float budget = 400;
    CalculateTankLimits(c, budget, 1, 1);
    // 0.5 x 400 / 30 is about 6.7, rounded down to 6. The huge type's share is 400 / 500, which
    // rounds down to 0 and keeps it out of the candidates.
    ASSERT_EQ(c[0].tankLimit, 6);
    std::vector<int> candidates = AvailableEnemies(c, 1, 1);
    EXPECT_EQ(candidates.size(), 2u) << "the huge type has no place in the budget";
    // Lowers budget and empties candidates in place, which the checks below rely on. Six smalls
    // and one big, for instance, cost 300 and leave 100: too little for another big, while the
    // smalls are at their limit.
    std::vector<int> wave = DrawWave(c, candidates, budget, rng);
    float spent = 0;
    int smalls = 0;
    for (int i : wave) {
      spent += c[size_t(i)].powerTank;
      smalls += i == 0;
    }
    EXPECT_FLOAT_EQ(spent + budget, 400);
    EXPECT_GE(budget, 0);
    EXPECT_LE(smalls, 6);
    // It ends only when nothing left would fit: either the budget or the small type ran out.
    EXPECT_TRUE(budget < 30 || smalls == 6) << "left " << budget;
    EXPECT_TRUE(candidates.empty());
  }
}

TEST(PowerBudgetTest, DrawOverATypeWithAHeavyWeightGoneStillEnds) {
  // A heavy weight taken out after one pick: the draw goes on over what is left.
  Rng rng(3);
  std::vector<EnemyInfo> c{Type("light", 1, 1, 1), Type("heavy", 1, 1, 1000000)};
  float budget = 50;
  CalculateTankLimits(c, budget, 1, 1);
  // Set after CalculateTankLimits, which would overwrite it. The heavy type is almost certain to
  // be drawn first and then drops out, so the total weight falls from 1000001 to 1 for the rest of
  // the draw.
  c[1].tankLimit = 1;
  std::vector<int> candidates{0, 1};
  std::vector<int> wave = DrawWave(c, candidates, budget, rng);
  // Each tank costs 1, so a budget of 50 buys exactly 50, whichever types they are.
  EXPECT_EQ(wave.size(), 50u);
  EXPECT_EQ(budget, 0);
}

TEST(PowerBudgetTest, AWaveNeverPassesTheCap) {
  Rng rng(1);
  std::vector<EnemyInfo> c{Type("a", 1, 1), Type("b", 1, 1)};
  float budget = 1e6f;
  CalculateTankLimits(c, budget, 1, 1);
  std::vector<int> candidates = AvailableEnemies(c, 1, 1);
  // Each type's limit is capped on its own, so two types together could reach twice the cap; the
  // wave as a whole needs the cap as well.
  EXPECT_EQ(DrawWave(c, candidates, budget, rng).size(), size_t(kMaxPowerWaveEnemies));
}

TEST(PowerWavesContentTest, CatalogueFaultsAreRefused) {
  std::vector<EnemyDef> enemies(1);
  enemies[0].id = "LineTank";
  // Wraps one record in a complete catalogue, with LineTank as the only template a prefab may
  // name.
  auto parse = [&](const std::string& record) {
    return ParsePowerWaves(ParseJson(R"({"powerLevels": [100], "enemies": [)" + record + "]}", "waves/power.json"),
                           enemies);
  };
  const std::string good =
      R"({"name": "line", "prefab": "LineTank", "health": 90, "damage": 8, "shootPerSecond": 0.5,
          "weightForSample": 3, "accessOnLevel": 1, "weightLimit": 0.5})";
  EXPECT_FLOAT_EQ(parse(good).ScaledCatalogue()[0].powerTank, 90 * 8 * 0.5f);
  // Each case swaps one piece of the good record. Power is a product of several fields, so a zero
  // in any of them is reported for the record, /enemies/0, and not for a single field.
  struct Case {
    const char* what;
    std::string from, to, path;
  } cases[] = {
      {"a weight below 1", "\"weightForSample\": 3", "\"weightForSample\": 0.5", "/enemies/0/weightForSample"},
      {"no power (no damage)", "\"damage\": 8", "\"damage\": 0", "/enemies/0"},
      {"no power (no special effect)", "\"accessOnLevel\"", "\"specialAbilityEffects\": 0, \"accessOnLevel\"", "/enemies/0"},
      {"an unknown template", "\"LineTank\"", "\"Nobody\"", "/enemies/0/prefab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = good;
    bad.replace(bad.find(c.from), c.from.size(), c.to);
    try {
      parse(bad);
      ADD_FAILURE() << "accepted";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.path(), c.path) << e.what();
    }
  }
}

TEST(PowerWavesContentTest, ShippedContentHasPowerAndSurvivalLevels) {
  LevelWaves waves = LoadLevelWaves(ContentDir());
  int power = 0, timetable = 0;
  for (const auto& [scene, kind] : waves.kinds) {
    power += kind == "power";
    timetable += kind == "timetable";
    // Preset scenes are not required to have a spawner record.
    if (kind != "preset") EXPECT_NE(waves.FindSpawners(scene), nullptr) << scene;
  }
  EXPECT_GE(power, 2);
  EXPECT_GE(timetable, 1);
  // Every level's first wave brings somebody.
  for (int level = 1; level <= int(waves.power.powerLevels.size()); ++level) {
    // A fresh copy for each level, because CalculateTankLimits writes into it and leaves the
    // limits of unavailable types as they were.
    std::vector<EnemyInfo> c = waves.power.ScaledCatalogue();
    float budget = WavePower(waves.power.powerLevels, waves.power.constUpPowerWave, level, 1);
    CalculateTankLimits(c, budget, level, 1);
    EXPECT_FALSE(AvailableEnemies(c, level, 1).empty()) << level;
  }
}

// ------------------------------------------------------------------ in a scene

class WavesManagerTest : public EnemyFixture {
 protected:
  void SetUp() override {
    EnemyFixture::SetUp();
    GameObject* t = engine->CreateTemplate("Probe");
    t->SetLayer(LayerMask::NameToLayer("Enemies"));
    probe = t->AddComponent<ProbeEnemy>();
    // Differs from the 40 in the catalogue record, so a spawned probe with 40 shows that the
    // record's number replaced the template's.
    probe->startHealth = 10;
  }
  /// A generator whose every wave w of level 1 holds `perWave[w - 1]` probes.
  WavesManager* Make(int maxWaves, std::vector<int> perWave) {
    GameObject* obj = engine->CreateObject("WavesManager");
    auto* em = obj->AddComponent<EnemiesManager>();
    // A weight limit of 100 is far above a full share, so the budget and not the type's limit
    // decides how many probes come.
    EnemyInfo e = Type("probe", 10, 100);
    e.health = 40;  // 40 x 0.25 shots a second: a power of 10
    e.shootPerSecond = 0.25f;
    e.prefab = probe;
    em->enemies.push_back(e);
    auto* w = obj->AddComponent<WavesManager>();
    // Budgets by hand: level 1's power, no growth; more waves through more levels.
    w->powerLevels = {10.0f * float(perWave[0])};
    // A growth of 1 keeps later waves at the first budget: {4} gives 40, which buys four probes of
    // power 10.
    w->constUpPowerWave = 1;
    for (int i = 0; i < 3; ++i) {
      GameObject* p = engine->CreateObject("Respawn");
      p->transform().SetPosition({-10.0f + 10 * float(i), 0, 16});
      p->AddComponent<NewRespawnEnemies>();
    }
    Frames(1);
    // Assigned after the frame, so a value the manager takes up in its first frame does not
    // replace it; the first wave, at 0.2 s, is still to come.
    w->maxWaves = maxWaves;
    perWave_ = std::move(perWave);
    return w;
  }
  // A killed probe can still be found until its destruction is carried out, so those pending are
  // left out; counts are right immediately after a kill.
  std::vector<ProbeEnemy*> Alive() const {
    std::vector<ProbeEnemy*> out;
    for (ProbeEnemy* e : engine->FindObjectsOfType<ProbeEnemy>())
      if (!engine->IsDestroyPending(*e)) out.push_back(e);
    return out;
  }
  void KillAll() {
    // Alive returns its own list, so enemies dying during the loop do not disturb it.
    for (ProbeEnemy* e : Alive()) e->TakeDamage(1000000, nullptr);
  }
  ProbeEnemy* probe = nullptr;
  std::vector<int> perWave_;
};

TEST_F(WavesManagerTest, SpawnsOneByOneAtTheRespawnPointsWithTheRecordsNumbers) {
  MakeHero({0, 0, -10});
  LogCapture log;
  WavesManager* w = Make(2, {4});
  Seconds(0.25f);  // the first wave at 0.2 s: one enemy at once
  EXPECT_EQ(Alive().size(), 1u);
  Seconds(0.6f);  // then one every 0.2 s
  ASSERT_EQ(Alive().size(), 4u);
  for (ProbeEnemy* e : Alive()) {
    EXPECT_EQ(e->startHealth, 40);
    EXPECT_EQ(e->currentHealth, 40);
    // The record's 0.25 shots per second turned into seconds between shots: 1 / 0.25 = 4.
    EXPECT_FLOAT_EQ(e->reloadDuration, 4);
    EXPECT_NEAR(e->transform().position().z, 16, 0.01f);
  }
  Seconds(0.3f);
  // waveNumber already names the wave to come once the current one has spawned.
  EXPECT_EQ(w->waveNumber, 2);
  EXPECT_TRUE(log.Contains("StartWave 1 variant = 2"));
  EXPECT_TRUE(w->IsInvoking("StartWave"));
}

TEST_F(WavesManagerTest, NextWaveThirtySecondsAfterTheLastSpawnOrFiveAfterTheFieldIsClear) {
  MakeHero({0, 0, -10});
  struct Case {
    const char* what;
    bool killWhileSpawning, killAfter;
    float minNext, maxNext;  // seconds from the last spawn to the next wave's first spawn
  } cases[] = {
      {"nobody killed", false, false, 29.5f, 30.6f},
      {"cleared after the last spawn", false, true, 4.5f, 5.6f},
      {"the last one of the wave killed while it still spawns: nothing changes", true, false, 29.5f, 30.6f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    WavesManager* w = Make(3, {3});
    Seconds(0.25f);
    if (c.killWhileSpawning) KillAll();  // the wave is still spawning its second and third
    Seconds(0.6f);
    ASSERT_EQ(w->waveNumber, 2);
    if (c.killAfter) {
      KillAll();
      EXPECT_TRUE(log.Contains("StartWave 2 variant = 2"));
    }
    // A new wave shows as more living probes than now, which works whether 3, 2 or none of the old
    // ones are left.
    const size_t before = Alive().size();
    // The probes came at about 0.2, 0.4 and 0.6 s and it is now 0.85 s, so a wait of 30 s after
    // the last spawn is measured as roughly 29.75. The limit of 40 ends the loop if no wave comes.
    float t = 0;
    while (Alive().size() <= before && t < 40) {
      Seconds(0.1f);
      t += 0.1f;
    }
    EXPECT_GE(t, c.minNext);
    EXPECT_LE(t, c.maxNext);
    // The manager goes first, so killing the leftovers cannot make it start a wave or end the
    // level in the next case.
    Destroy(&w->gameObject());
    KillAll();
    Frames(2);
  }
}

TEST_F(WavesManagerTest, TheLevelEndsOnceTheLastWaveHasSpawnedAndTheFieldIsClear) {
  MakeHero({0, 0, -10});
  RecordingMenu menu;
  LogCapture log;
  WavesManager* w = Make(2, {2});
  Seconds(1);
  KillAll();  // wave 1 cleared: wave 2 in 5 s
  EXPECT_FALSE(w->EndAddedEnemiesToThisLevel());
  Seconds(5.5f);
  ASSERT_EQ(Alive().size(), 2u);
  // True with both probes still alive: it tells that spawning is over, not that the field is
  // clear.
  EXPECT_TRUE(w->EndAddedEnemiesToThisLevel());
  // Alive is asked again for each kill, so the second call returns the other probe.
  Alive()[0]->TakeDamage(1000000, nullptr);
  EXPECT_EQ(menu.wins, 0);
  Alive()[0]->TakeDamage(1000000, nullptr);
  EXPECT_EQ(menu.wins, 1);
  EXPECT_EQ(log.Count("END LEVEL"), 1);
  // Longer than the 30 s wait between waves, so a wave or a second win still scheduled would show
  // up.
  Seconds(40);
  EXPECT_EQ(menu.wins, 1) << "once";
}

TEST_F(WavesManagerTest, ALastWaveThatSpawnsNothingEndsTheBattle) {
  MakeHero({0, 0, -10});
  RecordingMenu menu;
  LogCapture log;
  WavesManager* w = Make(1, {1});
  // Replaced before the first wave at 0.2 s reads it. The win normally follows a kill, so a last
  // wave without enemies has to end the level itself.
  w->powerLevels = {0};  // a budget of nothing: no kill will ever come
  Seconds(1);
  EXPECT_TRUE(Alive().empty());
  EXPECT_EQ(menu.wins, 1);
  EXPECT_TRUE(log.Contains("END LEVEL"));
}

// ------------------------------------------------------------------ debug panel

TEST(DebugWavesPanelTest, TextLayout) {
  std::vector<EnemyInfo> c{Type("line", 40, 0.5f, 2), Type("heavy", 100, 1, 1), Type("late", 10, 1, 1, 9)};
  Rng rng(5);
  // Level 2 has a budget of 200, so line may appear 0.5 x 200 / 40 = 2.5, that is 2 times, and
  // heavy 200 / 100 = 2 times. The late type is not available before level 9 and keeps its limit
  // of 0.
  const std::string text = DebugWavesText(c, {100, 200}, 1.5f, 2, 1, rng);
  const std::string head =
      "Level = 2    Wave = 1\n"
      "Level power = 200\n"
      "Wave power = 200\n"
      "TANKS LIMITS:\n"
      "name = line    weight limit = 0.5    tank limit = 2      power tank = 40\n"
      "name = heavy    weight limit = 1    tank limit = 2      power tank = 100\n"
      "name = late    weight limit = 1    tank limit = 0      power tank = 10\n"
      "AVAILABLE TANKS:\nline\nheavy\nWAVE TANKS:\n";
  // Only the part before the draw is fixed text; what follows depends on the random numbers.
  EXPECT_EQ(text.substr(0, head.size()), head) << text;
  // The wave is 200 of budget: two lines and a heavy in some order, or two heavies.
  const bool mixed = text.find("Power sum: 40 * 2 + 100 * 1 = 180") != std::string::npos ||
                     text.find("Power sum: 100 * 1 + 40 * 2 = 180") != std::string::npos;
  // No other wave is complete: one line and one heavy cost 140, and the 60 left still pay for the
  // second line.
  const bool heavies = text.find("heavy = 2\n") != std::string::npos &&
                       text.find("Power sum: 100 * 2 = 200") != std::string::npos;
  EXPECT_TRUE(mixed || heavies) << text;
}

TEST(DebugWavesPanelTest, GroupsByNameInFirstAppearanceOrder) {
  std::vector<EnemyInfo> wave{Type("b", 5, 1), Type("a", 3, 1), Type("b", 5, 1)};
  // The second "b" joins the group the first one opened, so b stays ahead of a with a count of 2.
  std::vector<DebugWaveInfo> g = GroupWave(wave);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].name, "b");
  EXPECT_EQ(g[0].count, 2);
  EXPECT_EQ(g[1].name, "a");
  EXPECT_EQ(g[1].count, 1);
}

}  // namespace
}  // namespace ts::testing

namespace ts::testing {
namespace {

TEST_F(WavesManagerTest, ARepairResumesAtTheWaveWhereTheHeroFell) {
  MakeHero({0, 0, -10});
  SuperWaveSpawner::startWaveIndex = 2;  // what the repair button leaves
  GameObject* obj = engine->CreateObject("WavesManager");
  auto* em = obj->AddComponent<EnemiesManager>();
  EnemyInfo e = Type("probe", 10, 100);
  e.health = 10;
  e.prefab = probe;
  em->enemies.push_back(e);
  auto* w = obj->AddComponent<WavesManager>();
  w->powerLevels = {10};
  // Without growth wave 3 also has a budget of 10, enough for exactly one probe.
  w->constUpPowerWave = 1;
  w->maxWaves = 5;  // no profile here: set before the first frame reads it
  engine->CreateObject("Respawn")->AddComponent<NewRespawnEnemies>();
  Frames(1);
  Seconds(0.5f);
  // The index counts from 0 and waveNumber from 1: index 2 is wave 3, and the number has moved on
  // to 4 after its spawn.
  EXPECT_EQ(SuperWaveSpawner::currentWaveIndex, 2);
  EXPECT_EQ(w->waveNumber, 3 + 1) << "wave 3 has spawned its one enemy";
}

}  // namespace
}  // namespace ts::testing
