// The enemy base: status effects counted per application, scaling, the health bar and
// what a death hands on.
#include "battle/enemies/enemy_tank.h"

#include <gtest/gtest.h>

#include "battle/enemies/enemy_info.h"
#include "tests/battle/enemies/enemy_fixture.h"

namespace ts::testing {
namespace {

using SE = EnemyTank::StatusEffect;

class EnemyTankTest : public EnemyFixture {
 protected:
  // Builds the least an enemy needs here: an agent whose stopping can be watched and a child
  // renderer with a material of its own, so that a change of skin can be seen.
  ProbeEnemy* MakeProbe(Vector3 at = {0, 0, -10}) {
    GameObject* obj = engine->CreateObject("Probe");
    obj->transform().SetPosition(at);
    obj->SetLayer(LayerMask::NameToLayer("Enemies"));
    obj->AddComponent<NavMeshAgent>();
    GameObject* body = engine->CreateObject("Body", &obj->transform());
    auto* r = body->AddComponent<MeshRenderer>();
    r->material = std::make_shared<Material>("Skin");
    ProbeEnemy* e = obj->AddComponent<ProbeEnemy>();
    // Set before a frame has run, so it is in place when Start does; the last test of this file
    // relies on that when it expects a current health of 100.
    e->startHealth = 100;
    return e;
  }
};

// One effect given to the enemy, with both times in seconds; `at` counts from the start of the
// case.
struct Application {
  float at, duration;
  SE effect;
};
// The state expected on the first frame at or after `at`.
struct Expect {
  float at;
  bool silenced, rooted, disoriented, empLook;
};

TEST_F(EnemyTankTest, StatusApplicationsAreCountedAndEndOneByOne) {
  // With EMPs given at 0 s and 2 s, the first ends at 5 s and the second at 7 s: at 6.9 s the
  // enemy is still held, at 7.1 s it is free. The agent stops and is released once, and the skin
  // changes twice, there and back. An EMP silences, roots and changes the look, a freeze only
  // roots, and a blindness disorients. `disorients` counts calls and not applications: the last
  // case expects two from a single blindness.
  struct Case {
    const char* what;
    std::vector<Application> applications;
    std::vector<Expect> checks;
    int stops, releases, disorients, skinChanges;
  } cases[] = {
      {"two EMPs of 5 s, 2 s apart",
       {{0, 5, SE::emp}, {2, 5, SE::emp}},
       {{1, true, true, false, true}, {6.9f, true, true, false, true}, {7.1f, false, false, false, false}},
       1, 1, 0, 2},
      {"EMP of 3 s during a freeze of 6 s",
       {{0, 3, SE::emp}, {0, 6, SE::freeze}},
       {{2.9f, true, true, false, true}, {3.1f, false, true, false, false}, {6.1f, false, false, false, false}},
       1, 1, 0, 2},
      {"two overlapping blindnesses",
       {{0, 4, SE::blind}, {2, 4, SE::blind}},
       {{1, false, false, true, false}, {5, false, false, true, false}, {6.1f, false, false, false, false}},
       0, 0, 2, 0},
      {"blindness during an EMP",
       {{0, 4, SE::emp}, {1, 6, SE::blind}},
       {{2, true, true, true, true}, {4.1f, false, false, true, false}, {7.1f, false, false, false, false}},
       1, 1, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();  // a fresh battle for each case
    // Has to follow SetUp, since the material belongs to the session of the fresh battle. Without
    // it the EMP look would have nothing to be compared with.
    gm->empMat = std::make_shared<Material>("Emp");
    ProbeEnemy* e = MakeProbe();
    Frames(2);
    ASSERT_TRUE(e->agent);
    const float t0 = engine->time();
    size_t nextApp = 0, nextCheck = 0;
    int stops = 0, releases = 0, skinChanges = 0;
    bool stopped = e->agent->isStopped();
    auto skin = e->meshRends.at(0)->material;
    // Each frame applies what is due, notes changes, checks, and then steps. Applying first lets
    // an effect that acts at once be counted in the same frame.
    while (nextCheck < c.checks.size()) {
      float now = engine->time() - t0;
      // The small tolerance keeps rounding in the summed frame times from putting an application
      // off by a frame.
      while (nextApp < c.applications.size() && c.applications[nextApp].at <= now + 1e-4f) {
        e->AddStatusEffect(c.applications[nextApp].duration, c.applications[nextApp].effect);
        ++nextApp;
      }
      // Counts changes and not frames, so an agent that was briefly released between two
      // overlapping effects would show up as an extra stop and release.
      if (e->agent->isStopped() != stopped) {
        stopped = !stopped;
        ++(stopped ? stops : releases);
      }
      if (e->meshRends.at(0)->material != skin) {
        skin = e->meshRends.at(0)->material;
        ++skinChanges;
      }
      // At most one check is made per frame, so the checks of a case must lie further apart than a
      // frame. They also keep 0.1 s clear of the end of an effect, as frames don't fall on exact
      // times.
      if (now >= c.checks[nextCheck].at) {
        const Expect& x = c.checks[nextCheck];
        SCOPED_TRACE(x.at);
        EXPECT_EQ(e->isSilinced, x.silenced);
        EXPECT_EQ(e->isRooted, x.rooted);
        EXPECT_EQ(e->isDisoriented, x.disoriented);
        EXPECT_EQ(e->meshRends.at(0)->material == gm->empMat, x.empLook);
        ++nextCheck;
      }
      Frames(1);
    }
    EXPECT_EQ(stops, c.stops);
    EXPECT_EQ(releases, c.releases);
    EXPECT_EQ(e->disorients, c.disorients);
    EXPECT_EQ(skinChanges, c.skinChanges);
    // Every application has to give back its count when it ends; one left over would keep the
    // enemy held for good.
    EXPECT_EQ(e->emp + e->freeze + e->blind, 0);
  }
}

TEST_F(EnemyTankTest, UnknownStatusEffectIsLoggedAtBothEndsAndChangesNothing) {
  ProbeEnemy* e = MakeProbe();
  Frames(1);
  // A value outside the effects used here. It is logged when it is given and again when its 1 s
  // has run out, so the log is cleared in between to tell the two apart.
  e->AddStatusEffect(1, static_cast<SE>(7));
  EXPECT_TRUE(log.Contains("Unknown StatusEffect"));
  EXPECT_EQ(e->emp + e->freeze + e->blind, 0);
  log.Clear();
  Seconds(1.1f);
  EXPECT_TRUE(log.Contains("Unknown StatusEffect"));
  EXPECT_FALSE(e->isRooted || e->isSilinced || e->isDisoriented);
}

TEST_F(EnemyTankTest, SetParamsTruncatesAndWritesTheSharedProjectileTemplate) {
  GameObject* tmpl = engine->GetTemplate("LineTank");
  ASSERT_NE(tmpl, nullptr);
  EnemyTank* a = Instantiate(*tmpl->GetComponent<EnemyTank>(), Vector3(0, 0, -10), Quaternion::identity());
  // The fractions show the cut: 80.9 becomes 80 and 12.7 becomes 12, where rounding would give 81
  // and 13.
  a->SetParams(EnemyInfo{"line", 80.9f, 12.7f, 0.5f});
  EXPECT_EQ(a->startHealth, 80);
  EXPECT_EQ(a->currentHealth, 80);
  EXPECT_FLOAT_EQ(a->reloadDuration, 2);
  ASSERT_TRUE(a->bulletPrefab);
  EXPECT_EQ(a->bulletPrefab->damage, 12);
  // Every enemy of that template shares the projectile template, and so the damage.
  EnemyTank* b = Instantiate(*tmpl->GetComponent<EnemyTank>(), Vector3(5, 0, -10), Quaternion::identity());
  EXPECT_EQ(b->bulletPrefab.get(), a->bulletPrefab.get());
  // The damage is found in the template under its own name too, so a change made through one enemy
  // reaches whoever else fires that projectile.
  EXPECT_EQ(FindProjectileTemplate("EnemyBullet")->damage, 12);
  EXPECT_FLOAT_EQ(b->damageMultiplier, tmpl->GetComponent<EnemyTank>()->damageMultiplier);
}

TEST_F(EnemyTankTest, HealthBarShowsTheFractionAndNeverGoesNegative) {
  MakeHero({0, 0, 15});
  EnemyTank* e = Spawn<EnemyTank>("LineTank", {0, 0, -10});
  Frames(1);
  ASSERT_TRUE(e->HPBar);
  const int start = e->startHealth;
  e->TakeDamage(10, nullptr);
  // Both numbers are integers, so they are converted before dividing; an integer division would
  // give 0.
  EXPECT_FLOAT_EQ(e->HPBar->localScale().x, float(start - 10) / float(start));
  // Held from before the fatal hit and read straight after it, with no frame in between in which
  // the dead enemy could be removed.
  Transform* bar = e->HPBar.get();
  Vector3 before = bar->localScale();
  // Far more than a hit needs, so that an unclamped fraction would be below zero and turn the bar
  // inside out. The height is compared as well, since only the width may shrink.
  e->TakeDamage(1000, nullptr);
  EXPECT_EQ(bar->localScale().x, 0.0f);
  EXPECT_EQ(bar->localScale().y, before.y);
}

TEST_F(EnemyTankTest, DeathIsOneKillTheSessionAndTheRewardsTakeInTheirOrder) {
  // Subscribed before the test's own listener at the waves' place, so the zero rewards seen there
  // come from the KillOrder values and not from who subscribed first.
  RecordingRewards rewards(*engine);
  MakeHero({0, 0, 15});
  EnemyTank* e = Spawn<EnemyTank>("LineTank", {0, 0, -10});
  Frames(1);
  ASSERT_EQ(gm->enemies.size(), 1u);
  // Where the wave spawner listens: the session has dropped the enemy already, the
  // rewards have given nothing yet.
  std::vector<TankKilled> kills;
  // Starts at a value that can't be the right answer, so a listener that was never called can't
  // pass for one that saw zero.
  size_t enemiesAtWaves = 99;
  size_t rewardsAtWaves = 99;
  const int token = BattleEvents::Of(*engine).kills.Subscribe(KillOrder::waves, [&](TankKilled& k) {
    kills.push_back(k);
    enemiesAtWaves = gm->enemies.size();
    rewardsAtWaves = rewards.seen.size();
  });
  // Copied now, because the enemy is gone by the time the kill's position is compared with it.
  const Vector3 at = e->transform().position();
  e->AddDoT(100, 1, 0.5f);  // a burn kills it: no shot of the hero involved
  Frames(2);
  // The listener holds references to locals of this test, so it is taken off before they go out of
  // scope.
  BattleEvents::Of(*engine).kills.Unsubscribe(token);
  ASSERT_EQ(kills.size(), 1u) << "one kill, announced once";
  EXPECT_EQ(kills[0].killer, nullptr) << "a burn has no killer";
  EXPECT_EQ(kills[0].position, at);
  EXPECT_EQ(enemiesAtWaves, 0u);
  EXPECT_EQ(rewardsAtWaves, 0u);
  EXPECT_EQ(rewards.seen, (std::vector<std::string>{"chest", "experience", "drops"}));
  EXPECT_TRUE(gm->enemies.empty());
  EXPECT_TRUE(log.Contains("destroy LineTank"));
  // Read from the template, as the enemy that died can no longer be asked.
  EXPECT_EQ(rewards.exp, engine->GetTemplate("LineTank")->GetComponent<EnemyTank>()->deadExpirience);
  EXPECT_EQ(rewards.dropRolls, 1);
  EXPECT_EQ(CountNamed("LineTank"), 0);
}

TEST_F(EnemyTankTest, WithoutABattleSessionTheEnemyRunsUnregistered) {
  Destroy(&gm->gameObject());
  // Destruction is completed by the frame, and `instance` must be empty before the probe starts,
  // or it would register with the old session.
  Frames(1);
  ASSERT_EQ(GameManager::instance, nullptr);
  ProbeEnemy* e = MakeProbe();
  Frames(1);
  EXPECT_TRUE(log.Contains("GameManager.instance not found"));
  EXPECT_EQ(e->currentHealth, 100);
}

}  // namespace
}  // namespace ts::testing
