// Homing and wobbling missiles, the delayed grenade, the mine and the explosion object.
#include "battle/weapons/missiles.h"

#include <gtest/gtest.h>

#include <set>

#include "battle/weapons/explosion.h"
#include "battle/weapons/grenades.h"
#include "tests/battle/weapons/weapon_fixture.h"

namespace ts::testing {
namespace {

// Fires missiles, grenades and mines among tanks that record each hit, then compares the recorded
// hits with the number of blast objects. That pairing tells a direct hit from a blast and shows
// that nothing explodes twice. Timers, ranges and layers are changed right after Fire, before the
// first frame acts on them. The last test drives an explosion object alone, through its delay, its
// damage call and its end.
class MissilesTest : public WeaponFixture {
 protected:
  // Gives each case of a loop a world without the tanks and blasts of the case before.
  void Restart() {
    TearDown();
    SetUp();
  }
};

TEST_F(MissilesTest, HomingMissileChasesTheHerosTargetAndBlastsAroundIt) {
  HeroTank* hero = Hero({0, 0.5f, 0});
  RecordingTank* target = Enemy({8, 0.75f, 10});
  RecordingTank* neighbour = Enemy({9.2f, 0.75f, 10}, 1000, {0.5f, 0.5f, 0.5f});
  // Set before the launch, because the missile takes over the hero's target in its first frame.
  hero->closestTarget = &target->transform();
  // Launched straight up-forward, as the seeker rocket gun does, but away from the target.
  Ref<HomingMissile> m = Fire<HomingMissile>("HeroSeeker", {0, 1.8f, 0},
                                             Quaternion::LookRotation({-1, 1, 0}), 14);
  Frames(1);
  EXPECT_EQ(m->target.get(), &target->transform());
  EXPECT_FALSE(m->lookingForTarget);
  Seconds(4);
  EXPECT_FALSE(m);
  ASSERT_FALSE(target->hits.empty());
  // Only the first entry is compared: the struck tank can get the blast's damage after the direct
  // hit.
  EXPECT_EQ(target->hits[0], 14);
  EXPECT_EQ(neighbour->hits, (std::vector<int>{14})) << "within the blast radius of 2";
  EXPECT_EQ(CountNamed("Blast"), 1);
}

TEST_F(MissilesTest, HomingMissileWithoutTargetWeavesAndSearchesUntilItFindsOne) {
  Ref<HomingMissile> m = Fire<HomingMissile>("HeroSeeker", {0, 3, 0}, Quaternion::identity(), 5);
  Frames(2);
  EXPECT_TRUE(m->lookingForTarget) << "searching from its first physics step";
  EXPECT_TRUE(m->IsInvoking("LookForNewTarget"));
  Seconds(1);
  EXPECT_TRUE(m->lookingForTarget);
  EXPECT_GT(std::fabs(m->transform().position().x), 0.01f) << "it weaves sideways while searching";
  // An enemy appears ahead of it: the next box search takes it.
  Vector3 ahead = m->transform().position() + m->transform().forward() * 9;
  // Put on the missile's current heading but down at tank height, so the search has to reach below
  // the missile as well as ahead.
  RecordingTank* e = Enemy({ahead.x, 0.75f, ahead.z});
  Seconds(0.21f);
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->lookingForTarget);
  // Finding a target must also cancel the repeating call, or the search would go on during the
  // chase.
  EXPECT_FALSE(m->IsInvoking("LookForNewTarget"));
  EXPECT_EQ(m->target.get(), &e->transform());
}

TEST_F(MissilesTest, HomingMissileBelowTheGroundExplodesAtOnce) {
  Ref<HomingMissile> m = Fire<HomingMissile>("HeroSeeker", {0, -0.2f, 0});
  RecordingTank* e = Enemy({0.5f, -0.2f, 0.5f}, 1000, {0.4f, 0.4f, 0.4f});
  Frames(2);  // the first physics step
  EXPECT_FALSE(m);
  // A single hit: the blast alone, with no contact before it.
  EXPECT_EQ(e->hits.size(), 1u);
  EXPECT_EQ(CountNamed("Blast"), 1);
}

TEST_F(MissilesTest, UnguidedMissileWobblesBlastsOnContactAndExpiresQuietly) {
  RecordingTank* e = Enemy({0, 1, 10}, 1000, {10, 2, 1});  // wide: the wobble drifts sideways
  Ref<UnguidedMissile> hit = Fire<UnguidedMissile>("EnemyRocket", {0, 1, 0}, Quaternion::identity(), 12);
  hit->gameObject().SetLayer(LayerMask::NameToLayer("BulletHero"));  // so that it may touch enemies
  // The wide enemy spans x -5 to 5, so at x 30 this one meets nothing and can end only by its
  // range.
  Ref<UnguidedMissile> miss = Fire<UnguidedMissile>("EnemyRocket", {30, 1, 0}, Quaternion::identity(), 12);
  miss->radiusAttack = 7;  // half a second at 14 units/s
  Seconds(0.3f);
  ASSERT_TRUE(miss);
  EXPECT_GT(std::fabs(miss->transform().position().x - 30), 1e-3f) << "it wobbles sideways";
  // 0.8 s in all. At 14 units/s the first missile covers about 11 units, enough to reach the
  // enemy's face at 9.5.
  Seconds(0.5f);
  EXPECT_FALSE(miss);
  EXPECT_FALSE(hit);
  EXPECT_EQ(e->hits, (std::vector<int>{12, 12})) << "the hit and the blast";
  EXPECT_EQ(CountNamed("Blast"), 1) << "running out of range leaves no blast";
}

TEST_F(MissilesTest, GrenadeWaitsForItsTimerUnlessItRunsIntoAnEnemy) {
  Wall({0, -0.5f, 0}, {100, 1, 100});
  RecordingTank* e1 = Enemy({2, 0.75f, 0}, 1000, {0.5f, 0.5f, 0.5f});
  Ref<TimeDelayGrenade> lying = Fire<TimeDelayGrenade>("HeroGrenade", {0, 0.3f, 0}, Quaternion::identity(), 20);
  lying->timer = 1;
  lying->aoeRadius = 3;
  // Carries the enemy tag and lies right on the grenade, so only its being a trigger keeps it from
  // setting the grenade off.
  Sensor({0, 0.3f, 0}, "Enemy", 1);  // trigger contacts are ignored
  Seconds(0.9f);
  EXPECT_TRUE(lying);
  EXPECT_TRUE(e1->hits.empty());
  Seconds(0.2f);
  EXPECT_FALSE(lying);
  EXPECT_EQ(e1->hits, (std::vector<int>{20}));

  RecordingTank* e2 = Enemy({20, 0.75f, 3});
  Ref<TimeDelayGrenade> thrown = Fire<TimeDelayGrenade>("HeroGrenade", {20, 1, 0}, Quaternion::identity(), 20);
  // Far longer than the half second stepped below, so the explosion can come only from the
  // contact.
  thrown->timer = 5;
  thrown->m_rb->SetVelocity({0, 0, 10});
  Seconds(0.5f);
  EXPECT_FALSE(thrown) << "blown up on touching the enemy";
  // One entry: touching the enemy sets off the blast but deals no damage of its own, unlike a
  // missile's hit.
  EXPECT_EQ(e2->hits, (std::vector<int>{20}));
}

TEST_F(MissilesTest, ABlastDueAfterTheProjectileHasEndedDoesNotFire) {
  RecordingTank* e = Enemy({1, 0.5f, 0}, 1000, {0.5f, 0.5f, 0.5f});
  Ref<TimeDelayGrenade> g = Fire<TimeDelayGrenade>("HeroGrenade", {0, 0.5f, 0}, Quaternion::identity(), 20);
  // Keeps the grenade from falling, so the enemy stays in range whichever call sets off the blast.
  g->m_rb->SetIsKinematic(true);
  // 0.03 s falls between the first frame's end at 0.017 s and the second's at 0.033 s. The direct
  // call below comes between them, so the timer runs out while the object is waiting to be
  // removed.
  g->timer = 0.03f;  // due in the frame that destroys it
  Frames(1);
  g->ExplodeAoE();  // a hit: its object goes at the end of the next frame
  Frames(3);
  EXPECT_FALSE(g);
  EXPECT_EQ(e->hits, (std::vector<int>{20})) << "one blast only";
  EXPECT_EQ(CountNamed("Blast"), 1);
}

TEST_F(MissilesTest, MineArmsAfterHalfASecondAndHitsByWhoTouchesIt) {
  struct Case {
    const char* name;
    bool enemyTouches;
    bool reflect;
  };
  for (const Case c : {Case{"enemy", true, false}, Case{"hero", false, false}, Case{"reflecting hero", false, true}}) {
    Restart();
    HeroTank* hero = Hero({40, 0.5f, 0});
    params->isReflectBarrier = c.reflect;
    params->koefAttackDamage = 1.5f;
    params->chanceCritical = 0.5f;
    params->koefCriticalDamage = 2;
    Ref<Mine> mine = Fire<Mine>("HeroMine", {0, 0, 0}, Quaternion::identity(), 7);
    // On the layer it is fired with, the mine answers to enemies; this one lets the hero set it
    // off.
    if (!c.enemyTouches) mine->gameObject().SetLayer(LayerMask::NameToLayer("EnemyBullets"));
    std::vector<RecordingTank*> victims;
    // Steps of 0.785 radians are about 45 degrees, so the eight stand in a full ring of radius
    // 2.2.
    for (int i = 0; i < 8; ++i)  // around the mine, out of its trigger but inside its blast radius
      victims.push_back(Enemy({2.2f * std::cos(i * 0.785f), 0.5f, 2.2f * std::sin(i * 0.785f)}, 1000,
                              {0.3f, 0.3f, 0.3f}));
    Frames(1);
    // Something drives onto it before it is armed: nothing happens.
    Transform& toucher = c.enemyTouches ? victims[0]->transform() : hero->transform();
    toucher.SetPosition({0, 0.5f, 0});
    Seconds(0.3f);
    EXPECT_TRUE(mine) << c.name << ": not armed yet";
    // Taken off again before the mine arms, so that the next move is a fresh contact with an armed
    // mine.
    toucher.SetPosition({30, 0.5f, 0});
    Seconds(0.3f);
    ASSERT_TRUE(mine);
    toucher.SetPosition({0, 0.5f, 0});
    Frames(2);
    EXPECT_FALSE(mine) << c.name << ": it goes off";
    EXPECT_EQ(CountNamed("Blast"), 1) << c.name;
    if (c.enemyTouches) {
      std::set<int> seen;
      // Starts at 1 because victim 0 is the one that drove onto the mine and does not stand in the
      // ring.
      for (size_t i = 1; i < victims.size(); ++i) {
        ASSERT_EQ(victims[i]->hits.size(), 1u) << i;
        seen.insert(victims[i]->hits[0]);
      }
      EXPECT_EQ(seen, (std::set<int>{10, 21})) << "7 × 1.5 truncated, and 7 × 1.5 × 2 on a critical roll of its own";
      EXPECT_EQ(hero->currentHealth, 50);
    } else {
      // 50 - 7 = 43: neither the hero's attack factor of 1.5 nor a critical applies when he is the
      // one hit.
      EXPECT_EQ(hero->currentHealth, c.reflect ? 50 : 43) << c.name << ": the mine's damage unscaled";
      for (RecordingTank* v : victims) EXPECT_TRUE(v->hits.empty()) << c.name;
    }
  }
}

// Notes the time as well as the damage of each call, so the test can check that the damage waits
// for the delay and comes once.
class ListeningWall : public Behaviour<ListeningWall>, public ExplosionListener {
 public:
  std::vector<std::pair<float, int>> told;
  void ExplosionDamage(int damage) override { told.push_back({Time::time(), damage}); }
};

TEST_F(MissilesTest, ExplosionIsGoneAfterDelayPlusDurationAndTellsListeners) {
  GameObject* e = Instantiate(*FindEffectTemplate("Blast"), Vector3::zero(), Quaternion::identity());
  auto* ex = e->GetComponent<Explosion>();
  ASSERT_NE(ex, nullptr);
  ex->duration = 3;
  ex->delay = 0.05f;
  auto* col = e->AddComponent<SphereCollider>();
  col->SetRadius(2);
  col->SetIsTrigger(true);
  e->AddComponent<Rigidbody>()->SetIsKinematic(true);
  ex->damage = 33;
  // Its near face is at x 0.5, inside the radius of 2, so the wall touches the explosion from the
  // start and only the delay holds the damage back.
  GameObject* w = Wall({1, 0, 0}, {1, 1, 1});
  auto* listener = w->AddComponent<ListeningWall>();
  Ref<GameObject> ref = e;
  Seconds(0.2f);
  ASSERT_EQ(listener->told.size(), 1u);
  EXPECT_EQ(listener->told[0].second, 33);
  EXPECT_GE(listener->told[0].first, 0.05f);
  Seconds(0.4f);
  EXPECT_FALSE(col->enabled()) << "switched off 0.4 s after the touch";
  // Brings the total to 2.95 s, just short of delay plus duration at 3.05 s. The next step ends at
  // 3.10 s.
  Seconds(3.0f - 0.6f - 0.05f);
  EXPECT_TRUE(ref) << "still there just before 3.05 s";
  Seconds(0.15f);
  EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace ts::testing
