// The missile tank, the damage dealer, the dynamite truck, the enemy homing missile and
// the general on the small arena: ambush timing, volleys, sprays, blasts, the escort.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "battle/enemies/damage_dealer_enemy_tank.h"
#include "battle/enemies/dynamite_truck_enemy.h"
#include "battle/enemies/general_enemy_tank.h"
#include "battle/enemies/missile_enemy_tank.h"
#include "battle/enemies/salvo.h"
#include "battle/enemies/simple_tank_enemy.h"
#include "battle/weapons/missiles.h"
#include "tests/battle/enemies/enemy_fixture.h"

namespace ts::testing {
namespace {

using SE = EnemyTank::StatusEffect;

float Yaw(Vector3 f) { return std::atan2(f.x, f.z) * 57.29578f; }
// Signed difference from b to a, brought into -180 up to but not including 180. For a = -170 and b
// = 170 the sum is 200, and taking off 180 gives 20, the short way round. Adding 540 keeps fmod's
// argument from going negative as long as a - b is at least -540.
float YawDiff(float a, float b) {
  float d = std::fmod(a - b + 540.0f, 360.0f) - 180.0f;
  return d;
}

class MissileEnemiesTest : public EnemyFixture {
 protected:
  // Returns the time spent even when the limit was reached first, so a test that depends on the
  // condition has to check it again.
  float RunUntil(const std::function<bool()>& pred, float limit = 20) {
    float t0 = engine->time();
    while (!pred() && engine->time() - t0 < limit) Frames(1);
    return engine->time() - t0;
  }
  template <class T>
  std::vector<T*> Live() const {
    // A search can still return objects already marked for destruction; leaving them out makes the
    // counts mean what is still in play.
    std::vector<T*> out;
    for (T* b : engine->FindObjectsOfType<T>())
      if (!engine->IsDestroyPending(*b)) out.push_back(b);
    return out;
  }
};

// A new draw is made before each pellet, and the spray goes on while the draw is above the number
// already fired. Draws of 10 to 19 therefore give at least ten pellets, and a 19 still stops the
// spray once nineteen are out.
TEST(Salvo, RandomSprayEndsAtTheFirstDrawNotAboveTheCount) {
  struct Case {
    const char* what;
    std::vector<int> draws;
    int pellets;
  } cases[] = {
      {"a draw of 10 at the eleventh pellet", {19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 10}, 10},
      {"the lowest draws", {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, 10},
      {"the highest draws", std::vector<int>(20, 19), 19},
      {"a low draw after a high one", {19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 12}, 12},
  };
  for (const Case& c : cases) {
    // The checked at() throws if the spray asks for more draws than the row lists, so a spray that
    // fails to stop is caught as well as a wrong count.
    size_t next = 0;
    int fired = 0;
    const int n = RunSpray([&] { return c.draws.at(next++); }, [&] { ++fired; });
    EXPECT_EQ(n, c.pellets) << c.what;
    EXPECT_EQ(fired, c.pellets) << c.what;
  }
}

// The rows fit a loss of one unit per degree, up to four, with jitter times the degrees added
// back. At -6 degrees and 0.2 that is 16 - 4 + 1.2 = 13.2; at 3 degrees, 16 - 3 + 0.6 = 13.6. The
// sign of the angle does not matter, and a negative jitter slows the pellet further.
TEST(Salvo, WidePelletsFlySlower) {
  struct Case {
    int a;
    float jitter, speed;
  } cases[] = {{0, 0.2f, 16}, {-6, 0, 12}, {-6, 0.2f, 13.2f}, {-6, -0.2f, 10.8f}, {3, 0.2f, 13.6f}, {-7, -0.2f, 10.6f}};
  for (const Case& c : cases)
    EXPECT_NEAR(PelletSpeed(16, c.a, c.jitter), c.speed, 1e-4f) << c.a << " degrees, jitter " << c.jitter;
}

TEST(Salvo, GunsLineUpWithinTheirAngle) {
  const Vector3 fwd(0, 0, 1);
  // Headings are 5 units long while the forward vector is 1, so the comparison must depend on the
  // angle alone.
  auto off = [](float deg) { return Quaternion::Euler(0, deg, 0) * Vector3(0, 0, 5); };
  EXPECT_TRUE(AlignedWithin(off(4), fwd, 5)) << "main gun: 4 degrees fires";
  EXPECT_FALSE(AlignedWithin(off(6), fwd, 5)) << "main gun: 6 degrees does not";
  EXPECT_TRUE(AlignedWithin(off(6), fwd, 10)) << "turret gun: 6 degrees fires";
  EXPECT_TRUE(AlignedWithin(Vector3::zero(), fwd, 5)) << "a zero heading counts as lined up";
}

TEST_F(MissileEnemiesTest, AmbushBehindACornerAimsAtTheBendAndFiresAfterThreeSeconds) {
  MakeHero({0, 0, 0});
  auto* e = Spawn<MissileEnemyTank>("MissileCarrier", {0, 0, 12});  // the wall at z = 6 lies between
  ASSERT_NE(e, nullptr);
  Frames(1);
  e->AddStatusEffect(100, SE::freeze);  // rooted: the ambush starts where it stands
  RunUntil([&] { return e->isInAmbush; }, 3);
  ASSERT_TRUE(e->isInAmbush);
  const float t0 = engine->time();
  // The straight line to the hero has x = 0 and the wall ends at x = -5 and 5, so a point beyond 4
  // on either side can only be a way round it.
  EXPECT_GT(std::fabs(e->ambushTargetPoint.x), 4) << "the first bend is a corner of the wall";
  RunUntil([&] { return !Live<EnemyHomingMissile>().empty(); }, 5);
  EXPECT_NEAR(engine->time() - t0, 3.0f, 0.05f);
  // No contact ever cut the wait short, so every check was used up before the first missile left.
  EXPECT_EQ(e->ambushChecks, MissileEnemyTank::kAmbushChecks);
  // The launcher turned to the bend, not the hero.
  const Vector3 launcher = e->turret->forward();
  // The point's x and z are taken as a direction just as they stand, and height is dropped so that
  // the launcher's tilt does not count.
  EXPECT_LT(Vector3::Angle(Vector3(launcher.x, 0, launcher.z), Vector3(e->ambushTargetPoint.x, 0, e->ambushTargetPoint.z)), 5);

  std::vector<EnemyHomingMissile*> first = Live<EnemyHomingMissile>();
  ASSERT_EQ(first.size(), 1u);
  // Headings are measured against the muzzle, which here points at the bend, and are read as soon
  // as a missile is seen because homing soon turns it.
  const float yaw0 = YawDiff(Yaw(first[0]->transform().forward()), Yaw(e->spawnerBulletTransform->forward()));
  // Must be read before the second launch: the spawn point moves from -0.3 to 0.3 between the two
  // missiles.
  const float x0 = e->spawnerBulletTransform->localPosition().x;
  const float t1 = engine->time();
  RunUntil([&] { return Live<EnemyHomingMissile>().size() >= 2; }, 1);
  EXPECT_NEAR(engine->time() - t1, 0.15f, 0.02f);
  // The order of the search results is not relied on; the second missile is whichever one is not
  // the first.
  EnemyHomingMissile* second = nullptr;
  for (EnemyHomingMissile* m : Live<EnemyHomingMissile>())
    if (m != first[0]) second = m;
  ASSERT_NE(second, nullptr);
  const float yaw1 = YawDiff(Yaw(second->transform().forward()), Yaw(e->spawnerBulletTransform->forward()));
  EXPECT_NEAR(yaw0, -20, 0.5f);
  EXPECT_NEAR(yaw1, 20, 0.5f);
  EXPECT_NEAR(x0, -0.3f, 1e-4f);
  EXPECT_NEAR(e->spawnerBulletTransform->localPosition().x, 0.3f, 1e-4f);
  EXPECT_EQ(second->damage, static_cast<int>(e->damageMultiplier * static_cast<float>(e->bulletPrefab->damage)));
}

TEST_F(MissileEnemiesTest, AmbushInTheOpenFiresAtOnceAndASilencedOneFiresNothing) {
  for (bool silenced : {false, true}) {
    SCOPED_TRACE(silenced ? "silenced" : "free");
    SetUp();
    MakeHero({12, 0, 0});
    auto* e = Spawn<MissileEnemyTank>("MissileCarrier", {12, 0, 12});
    Frames(1);
    // The silenced tank is not frozen, so it stays free to drive and can be seen going back to its
    // main state.
    e->AddStatusEffect(100, silenced ? SE::emp : SE::freeze);
    // The free tank may fire in the same frame as its first check, so either event ends this wait.
    RunUntil([&] { return !Live<EnemyHomingMissile>().empty() || e->ambushChecks > 0; }, 3);
    const float t0 = engine->time();
    // Four seconds is longer than the full three-second ambush, so a silenced tank that merely
    // fired late would still be caught.
    RunUntil([&] { return !Live<EnemyHomingMissile>().empty(); }, silenced ? 4.0f : 0.5f);
    if (silenced) {
      EXPECT_TRUE(Live<EnemyHomingMissile>().empty());
      EXPECT_TRUE(e->IsSequenceRunning("MainState")) << "back to roaming";
    } else {
      // Seeing the hero ends the ambush after one check instead of the full number used behind
      // cover.
      EXPECT_EQ(e->ambushChecks, 1) << "contact at the first check";
      EXPECT_LT(engine->time() - t0, 0.1f);
    }
    TearDown();
  }
  SetUp();
}

TEST_F(MissileEnemiesTest, MissileBurnsForItsRangeTimeTurnsAtMostSevenDegreesAndHitsTheHero) {
  HeroTank* hero = MakeHero({6, 0, 0}, 1000);
  BaseBullet* prefab = FindProjectileTemplate("EnemyMissile");
  ASSERT_NE(prefab, nullptr);
  Ref<EnemyHomingMissile> m = dynamic_cast<EnemyHomingMissile*>(Instantiate(*prefab, Vector3(-8, 1, -8), Quaternion::identity()));
  ASSERT_TRUE(m);
  const int damage = m->damage;
  // Range divided by starting speed gives the time the engine should run.
  const float burn = m->radiusAttack / m->startSpeed;
  const float t0 = engine->time();
  Frames(1);
  Quaternion last = m->m_rb->rotation();
  bool offSeen = false;
  while (m && !m->ended() && engine->time() - t0 < 10) {
    // The turn allowed per step is 7 degrees less this factor, which may change during the frame.
    // The smaller of the values before and after gives the looser bound: 2 and 2.5 allow 5
    // degrees, plus the tolerance.
    const float koef = m->speedKoef;
    Frames(1);
    // The missile may have hit or been destroyed in the frame just run, so it must be tested again
    // before its body is read.
    if (!m || m->ended()) break;
    EXPECT_LE(Quaternion::Angle(last, m->m_rb->rotation()), std::max(0.0f, 7 - std::min(koef, m->speedKoef)) + 0.05f);
    last = m->m_rb->rotation();
    // Checked once, in the first frame with the engine off, when the missile should turn from
    // powered flight to falling under gravity.
    if (!offSeen && !m->engineOn) {
      offSeen = true;
      EXPECT_NEAR(engine->time() - t0, burn, 0.05f);
      EXPECT_TRUE(m->m_rb->useGravity());
      EXPECT_EQ(m->maxSpeed, 0);
    }
  }
  EXPECT_TRUE(offSeen);
  EXPECT_TRUE(!m || m->ended());
  // An exact loss of one missile's damage also shows that the hit was counted once.
  EXPECT_EQ(hero->currentHealth, 1000 - damage) << "it homed in on the hero";
}

TEST_F(MissileEnemiesTest, DownedMissileStillExplodesAndAReflectBarrierDoesNotSetItOff) {
  HeroTank* hero = MakeHero({0, 0, -14}, 1000);
  BaseBullet* prefab = FindProjectileTemplate("EnemyMissile");
  Ref<EnemyHomingMissile> m = dynamic_cast<EnemyHomingMissile*>(Instantiate(*prefab, Vector3(0, 1, -10), Quaternion::identity()));
  Frames(1);
  m->DisableEngine();  // what the EMP does to it
  EXPECT_FALSE(m->engineOn);
  RunUntil([&] { return !m || m->ended(); }, 5);
  EXPECT_TRUE(!m || m->ended()) << "it fell and burst on the ground";

  GameObject* barrier = engine->CreateObject("Barrier");
  barrier->tag = "ReflectBarrier";
  auto* col = barrier->AddComponent<SphereCollider>();
  col->SetIsTrigger(true);
  auto* m2 = dynamic_cast<EnemyHomingMissile*>(Instantiate(*prefab, Vector3(0, 1, -12), Quaternion::identity()));
  Frames(1);
  // The trigger handler is called directly, so nothing has to collide. The same missile meets the
  // barrier first and the hero second, which proves that the barrier left it armed.
  m2->OnTriggerEnter(*col);
  EXPECT_FALSE(m2->ended());
  m2->OnTriggerEnter(*hero->gameObject().GetComponent<BoxCollider>());
  EXPECT_TRUE(m2->ended());
  EXPECT_LT(hero->currentHealth, 1000);
}

TEST_F(MissileEnemiesTest, DamageDealerSpraysTenToNineteenPelletsAndTheArenaOneThree) {
  MakeHero({0, 0, -2});
  auto* plain = Spawn<DamageDealerEnemyTank>("Bruiser", {-12, 0, -12});
  auto* arena = Spawn<DamageDealerEnemyTankArena>("Wrecker", {12, 0, -12});
  Frames(1);
  int lo = 100, hi = 0;
  for (int i = 0; i < 150; ++i) {
    plain->Shoot();
    lo = std::min(lo, plain->lastPellets);
    hi = std::max(hi, plain->lastPellets);
    arena->Shoot();
    EXPECT_EQ(arena->lastPellets, 3);
  }
  // Beyond ten pellets the spray goes on only while the draw exceeds the count, so a tenth of
  // sprays end at exactly 10. Missing that in 150 tries has a chance of about one in seven
  // million.
  EXPECT_EQ(lo, 10) << "one spray in ten stops at the floor";
  // Nineteen pellets need nine lucky draws in a row, about one spray in 2800, so the test cannot
  // demand it. Passing 12 happens in about half of them.
  EXPECT_GT(hi, 12);
  EXPECT_LE(hi, 19);
  // The sprays above left many bullets in flight; they are cleared so that the count below covers
  // a single shot.
  for (BaseBullet* b : Bullets()) Destroy(&b->gameObject());
  Frames(1);
  arena->Shoot();
  Frames(1);
  EXPECT_EQ(Bullets().size(), 6u) << "three shells and three pellets";
}

TEST_F(MissileEnemiesTest, TruckThatSeesTheHeroBlowsUpAndStillGivesItsExperience) {
  RecordingRewards rewards(*engine);
  HeroTank* hero = MakeHero({12, 0, 0}, 1000);
  Ref<DynamiteTruckEnemy> t = Spawn<DynamiteTruckEnemy>("DynamiteTruck", {12, 0, -4});
  // Read now, because the truck no longer exists when the reward is compared.
  const int exp = t->deadExpirience;
  Frames(1);
  RunUntil([&] { return !t; }, 2);
  EXPECT_FALSE(t) << "gone at once";
  Frames(2);
  EXPECT_EQ(rewards.exp, exp);
  // The loss is the template's damage unchanged, with no enemy factor applied.
  EXPECT_EQ(hero->currentHealth, 1000 - FindProjectileTemplate("EnemyDynamite")->damage);
  EXPECT_TRUE(Live<DynamiteTruckEnemy>().empty());
}

TEST_F(MissileEnemiesTest, DestroyedTruckBurnsTwoSecondsWhileRollingThenExplodes) {
  RecordingRewards rewards(*engine);
  HeroTank* hero = MakeHero({0, 0, -2}, 1000);
  Ref<DynamiteTruckEnemy> t = Spawn<DynamiteTruckEnemy>("DynamiteTruck", {12, 0, -14});
  Frames(1);
  Seconds(0.5f);
  t->TakeDamage(100000, nullptr);
  EXPECT_TRUE(t->onFire);
  EXPECT_FALSE(t->gameObject().GetComponent<Rigidbody>()->isKinematic()) << "it rolls on under physics";
  t->AddStatusEffect(5, SE::blind);  // ignored while burning
  t->TakeDamage(100000, nullptr);    // and more damage changes nothing
  // The two waits bracket the fuse: nothing has gone off at 1.9 seconds, and by 2.1 plus a frame
  // the truck is gone. The second heavy hit must neither shorten the fuse nor pay the reward
  // early.
  Seconds(1.9f);
  EXPECT_EQ(t->explosions, 0);
  EXPECT_EQ(rewards.exp, 0);
  EXPECT_TRUE(t);
  Seconds(0.2f);
  Frames(1);
  EXPECT_FALSE(t);
  EXPECT_EQ(rewards.exp, 25);
  EXPECT_EQ(hero->currentHealth, 1000) << "the hero was out of the blast";
}

TEST_F(MissileEnemiesTest, GeneralRecruitsUpToItsEscortRingsItAndReleasesItOnDeath) {
  MakeHero({0, 0, 14});  // behind the wall, out of sight
  auto* g = Spawn<GeneralEnemyTank>("General", {0, 0, -12});
  ASSERT_EQ(g->maxSlaves, 3);
  std::vector<SimpleTankEnemy*> tanks;
  for (Vector3 at : {Vector3(-5, 0, -12), Vector3(5, 0, -12), Vector3(0, 0, -17), Vector3(-4, 0, -7), Vector3(4, 0, -7)})
    tanks.push_back(Spawn<SimpleTankEnemy>("LineTank", at));
  Frames(2);
  g->AddStatusEffect(100, SE::freeze);
  // The first pass has already run in the two frames above, and the cap of three leaves two tanks
  // free as replacements.
  ASSERT_EQ(g->slaves.size(), 3u) << "three of five join at the first pass";
  int serving = 0;
  for (SimpleTankEnemy* t : tanks) serving += t->slavery ? 1 : 0;
  EXPECT_EQ(serving, 3);
  for (const auto& s : g->slaves) {
    EXPECT_EQ(s->attackRadius, 20);
    // The squared radius is stored separately, so joining has to change both: 20 and 400.
    EXPECT_EQ(s->sqrAttackRadius, 400);
    EXPECT_EQ(s->agent->stoppingDistance, 0);
    // One unit faster than the general, so an escort can catch up with its moving place; with no
    // stopping distance it drives right onto it.
    EXPECT_FLOAT_EQ(s->agent->speed, g->agent->speed + 1);
  }
  // One member dies: one of the other two takes its place at the next pass.
  SimpleTankEnemy* lost = g->slaves[0].get();
  lost->TakeDamage(100000, nullptr);
  Seconds(1.1f);
  EXPECT_EQ(g->slaves.size(), 3u);
  // The dead member's entry has to be removed, not left behind as an empty reference that still
  // fills a place.
  for (const auto& s : g->slaves) EXPECT_NE(s.get(), nullptr);

  // The members are copied out first because the general, and its list with it, goes away on
  // death.
  std::vector<SimpleTankEnemy*> escort;
  for (const auto& s : g->slaves) escort.push_back(s.get());
  g->TakeDamage(100000, nullptr);
  Frames(1);
  for (SimpleTankEnemy* s : escort) {
    EXPECT_FALSE(s->slavery);
    // These are the line tank's own values, so release has to undo the escort's settings and not
    // just clear the flag.
    EXPECT_EQ(s->attackRadius, 10);
    EXPECT_EQ(s->agent->speed, 5);
  }
}

// The step is 360 divided by the number of places, cut to a whole degree. Seven places give 51, so
// the last stands at 306 and the gap back to the first is 54 degrees.
TEST_F(MissileEnemiesTest, EscortRingPlacesFollowWholeDegreeSteps) {
  auto* g = Spawn<GeneralEnemyTank>("General", {0, 0, -12});
  Frames(1);
  g->AddStatusEffect(100, SE::freeze);
  Frames(2);
  struct Case {
    int n;
    std::vector<float> yaws;
  } cases[] = {{3, {0, 120, 240}}, {7, {0, 51, 102, 153, 204, 255, 306}}};
  for (const Case& c : cases)
    for (int k = 0; k < c.n; ++k) {
      Vector3 d = g->RingPlace(k, c.n) - g->transform().position();
      EXPECT_NEAR(d.magnitude(), 3, 1e-3f);
      // The wrapped difference is needed because a place at 255 degrees is measured as -105.
      EXPECT_NEAR(YawDiff(Yaw(d), c.yaws[size_t(k)]), 0, 0.01f) << c.n << " places, k = " << k;
    }
}

TEST_F(MissileEnemiesTest, GeneralsMainGunFiresOnlyWhenTheHullLinesUp) {
  MakeHero({12, 0, 0});
  // Facing 90 degrees away: the hull must turn at 45 degrees per second first.
  auto* g = Spawn<GeneralEnemyTank>("General", {12, 0, -12}, Quaternion::Euler(0, 90, 0));
  Frames(1);
  g->AddStatusEffect(100, SE::freeze);
  // Rooted, it does not turn its hull: no main-gun shot however long it sees the hero.
  Seconds(3);
  // Contact is checked first, so the missing main-gun shots cannot be put down to the general not
  // seeing the hero.
  EXPECT_TRUE(g->isVisualContactWithPlayer);
  EXPECT_EQ(g->mainGunShots, 0);
  EXPECT_GT(g->smallGunShots, 0) << "the turret gun turns and fires on its own";
}

}  // namespace
}  // namespace ts::testing

namespace ts::testing {
namespace {

// Blinded, each new kind wanders and its own states stop; when the blindness ends its
// main state runs again (and only one of it).
TEST_F(MissileEnemiesTest, EachNewKindWandersWhileDisorientedAndResumesAfterwards) {
  // The general's normal state goes by another name than that of the other kinds, so each row
  // carries the one to look for.
  struct Kind {
    const char* templ;
    const char* state;
  } kinds[] = {{"MissileCarrier", "MainState"}, {"Bruiser", "MainState"}, {"DynamiteTruck", "MainState"},
               {"General", "Riding"}};
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.templ);
    SetUp();
    MakeHero({0, 0, 14});  // behind the wall, out of sight
    GameObject* t = engine->GetTemplate(k.templ);
    ASSERT_NE(t, nullptr);
    // Created through the base class, which lets one loop cover four unrelated kinds without a
    // spawn function for each.
    EnemyTank* e = Instantiate(*t->GetComponent<EnemyTank>(), Vector3(0, 0, -12), Quaternion::identity());
    Frames(2);
    EXPECT_TRUE(e->IsSequenceRunning(k.state));
    e->AddStatusEffect(2, SE::blind);
    Frames(1);
    EXPECT_TRUE(e->isDisoriented);
    EXPECT_FALSE(e->IsSequenceRunning(k.state));
    EXPECT_TRUE(e->IsSequenceRunning("RandomDisorientMovement"));
    // The blindness lasts 2 seconds and began a frame ago, so this wait ends shortly after it.
    Seconds(2.2f);
    EXPECT_FALSE(e->isDisoriented);
    EXPECT_TRUE(e->IsSequenceRunning(k.state)) << "back to its own behaviour";
    TearDown();
  }
  SetUp();
}

}  // namespace
}  // namespace ts::testing
