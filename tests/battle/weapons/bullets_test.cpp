// Straight bullets, blast bullets, the gauss beam, falling shells, piercing bolts and the
// ground seekers: whom they hit (by tag and layer), what they leave, when they end.
#include "battle/weapons/bullets.h"

#include <gtest/gtest.h>

#include "tests/battle/weapons/weapon_fixture.h"

namespace ts::testing {
namespace {

// Puts tanks, walls and sensors in the way of projectiles fired from named templates, steps
// simulated time, then checks the damage dealt, whether the projectile still exists and which
// effect objects it left. Speed and range are set after Fire but before the first frame, and the
// timings rest on this: a straight projectile lives for its range divided by its speed. A Ref to a
// projectile reads false once the object is gone, which is how the tests see its end.
class BulletsTest : public WeaponFixture {};

// Fired along +Z from the origin at something 4 units ahead.
TEST_F(BulletsTest, StraightBulletContactsByTagAndLayer) {
  enum class Target { Enemy, Hero, Wall, Barrier, Trigger, ShieldBubble, Pickup };
  // Damage and survival are separate columns because a reflecting hero breaks the link between
  // them: he loses no health, yet the bullet is not ended either.
  struct Case {
    const char* name;
    const char* bullet;
    Target target;
    bool reflect;
    bool damaged;
    bool fliesOn;
  };
  const Case cases[] = {
      {"hero bullet on an enemy", "HeroBullet", Target::Enemy, false, true, false},
      {"enemy bullet on the hero", "EnemyBullet", Target::Hero, false, true, false},
      {"enemy bullet on a reflecting hero", "EnemyBullet", Target::Hero, true, false, true},
      {"hero bullet on the hero (layers never touch)", "HeroBullet", Target::Hero, false, false, true},
      {"enemy bullet on an enemy (layers never touch)", "EnemyBullet", Target::Enemy, false, false, true},
      {"hero bullet on a wall", "HeroBullet", Target::Wall, false, false, false},
      {"hero bullet on the reflecting barrier", "HeroBullet", Target::Barrier, false, false, true},
      {"hero bullet on an untagged trigger", "HeroBullet", Target::Trigger, false, false, false},
      {"enemy bullet on an untagged trigger", "EnemyBullet", Target::Trigger, false, false, false},
      {"enemy bullet on the hero's shield bubble", "EnemyBullet", Target::ShieldBubble, false, false, true},
      {"hero bullet on a pickup (layers never touch)", "HeroBullet", Target::Pickup, false, false, true},
      {"enemy bullet on a pickup (layers never touch)", "EnemyBullet", Target::Pickup, false, false, true},
  };
  for (const Case& c : cases) {
    // Each row gets a new world. Otherwise the tank of the row before would still stand at the
    // same spot, and CountNamed would count old effects too.
    TearDown();
    SetUp();
    const Vector3 at{0, 1, 4};
    int startHealth = 0;
    BaseTank* tank = nullptr;
    switch (c.target) {
      case Target::Enemy: tank = Enemy(at); break;
      case Target::Hero:
        tank = Hero(at);
        params->isReflectBarrier = c.reflect;
        break;
      case Target::Wall: Wall(at, {4, 2, 1}); break;
      case Target::Barrier: Sensor(at, "ReflectBarrier"); break;
      case Target::Trigger: Sensor(at, "Untagged"); break;
      // Same tag as the plain trigger above. Only the layer differs, so this row shows that the
      // layer alone lets an enemy bullet through.
      case Target::ShieldBubble: Sensor(at, "Untagged", 1, "Hero"); break;
      case Target::Pickup: Sensor(at, "Untagged", 1, "Pickups"); break;
    }
    // Read before the shot, so the check below needs only the loss of 7 and not each tank's
    // starting health.
    if (tank) startHealth = tank->currentHealth;
    Ref<BaseBullet> b = Fire(c.bullet, {0, 1, 0}, Quaternion::identity(), 7);
    // The half second stepped below covers about 10 of these 20 units, so a bullet missing by then
    // was ended by the contact and not by its range. One that flies on is well past 6, with the
    // target at 4.
    b->radiusAttack = 20;  // a second of flight at 20 units/s
    b->startSpeed = 20;
    Seconds(0.5f);
    if (tank) {
      EXPECT_EQ(tank->currentHealth, startHealth - (c.damaged ? 7 : 0)) << c.name;
    }
    EXPECT_EQ(static_cast<bool>(b), c.fliesOn) << c.name;
    if (b) {
      EXPECT_GT(b->transform().position().z, 6.0f) << c.name << ": it must fly on past the target";
    }
    // The bullet name is a const char*, so it is wrapped in std::string to compare the text and
    // not the pointers.
    const char* fx = std::string(c.bullet) == "HeroBullet" ? "HitSparks" : "EnemyHitSparks";
    EXPECT_EQ(CountNamed(fx), c.fliesOn ? 0 : 1) << c.name;
  }
}

TEST_F(BulletsTest, BulletAtTheEndOfItsRangeVanishesWithoutEffect) {
  Ref<BaseBullet> b = Fire("HeroBullet", {0, 1, 0});
  b->startSpeed = 20;
  b->radiusAttack = 10;
  // Range 10 at 20 units/s gives 0.5 s of life: the bullet must exist at 0.48 s and be gone at
  // 0.53 s.
  Seconds(0.48f);
  ASSERT_TRUE(b);
  // One frame of 1/60 s is left out of the travel: 20 × 0.463 is about 9.27. The tolerance of 0.7
  // is about two frames of flight.
  EXPECT_NEAR(b->transform().position().z, 20 * (0.48f - 1 / 60.0f), 0.7f);
  Seconds(0.05f);
  EXPECT_FALSE(b);
  EXPECT_EQ(CountNamed("HitSparks"), 0);
}

TEST_F(BulletsTest, BlastBulletHitsDirectlyThenBlastsEveryEnemyInItsRadius) {
  RecordingTank* struck = Enemy({0, 1, 5});
  RecordingTank* near = Enemy({2, 1, 5.5f}, 1000, {0.5f, 0.5f, 0.5f});  // 2 units aside: inside 2.5
  RecordingTank* far = Enemy({5, 1, 5}, 1000, {0.5f, 0.5f, 0.5f});
  // Two colliders of one tank in the sphere: the tank is hit once.
  RecordingTank* twoParts = Enemy({-1.5f, 1, 5.8f}, 1000, {0.4f, 0.4f, 0.4f});
  // The part has a collider of its own but no tank component, so its owner has to be found through
  // the parent before the duplicate can be dropped.
  GameObject* part = engine->CreateObject("Part", &twoParts->transform());
  part->transform().SetLocalPosition({0, 0.5f, 0});
  part->AddComponent<BoxCollider>()->SetSize({0.4f, 0.4f, 0.4f});
  // Stands within the blast radius, so his unchanged health shows that the layer spares him and
  // not the distance.
  HeroTank* hero = Hero({1, 1, 5.5f});
  hero->currentHealth = 50;
  auto* b = Fire<ExplosionBullet>("HeroBlastShell", {0, 1, 0}, Quaternion::identity(), 9);
  b->explosionRadius = 2.5f;
  Seconds(0.5f);
  EXPECT_EQ(struck->hits, (std::vector<int>{9, 9})) << "the direct hit, then the blast";
  EXPECT_EQ(near->hits, (std::vector<int>{9}));
  EXPECT_TRUE(far->hits.empty());
  EXPECT_EQ(twoParts->hits, (std::vector<int>{9})) << "once per tank, not once per collider";
  EXPECT_EQ(hero->currentHealth, 50) << "the blast only searches the enemy layer";
  std::vector<GameObject*> fx = Named("Blast");
  ASSERT_EQ(fx.size(), 1u);
  // The shell flies at height 1, so a height of 0 shows that the effect does not simply take the
  // shell's position.
  EXPECT_FLOAT_EQ(fx[0]->transform().position().y, 0) << "the blast effect sits on the ground";
  EXPECT_FLOAT_EQ(fx[0]->transform().localScale().x, 2.5f);
}

TEST_F(BulletsTest, GaussBeamStrikesEveryEnemyUpToTheFirstWallOnce) {
  RecordingTank* a = Enemy({0, 1, 2}, 1000, {0.6f, 0.6f, 0.6f});
  RecordingTank* twoParts = Enemy({0, 1, 3}, 1000, {0.6f, 0.6f, 0.6f});
  GameObject* part = engine->CreateObject("Part", &twoParts->transform());
  // Body and part both lie on the beam in front of the wall: the body spans z 2.7 to 3.3, the part
  // 3.3 to 3.7, and the wall's face is at 4.
  part->transform().SetLocalPosition({0, 0, 0.5f});
  part->AddComponent<BoxCollider>()->SetSize({0.4f, 0.4f, 0.4f});
  RecordingTank* behindWall = Enemy({0, 1, 6}, 1000, {0.6f, 0.6f, 0.6f});
  Wall({0, 1, 4.5f}, {3, 3, 1});  // its face 4 units ahead
  GameObject* stray = engine->CreateObject("Stray");  // on the enemy layer without a tank body
  stray->SetLayer(LayerMask::NameToLayer("Enemies"));
  stray->transform().SetPosition({0, 1, 1});
  stray->AddComponent<BoxCollider>()->SetSize({0.3f, 0.3f, 0.3f});

  Ref<GaussBullet> beam = Fire<GaussBullet>("HeroGauss", {0, 1, 0}, Quaternion::identity(), 30);
  // Has to be set before the first frame, in which the beam strikes and then cuts this field from
  // 30 to the wall's distance, 4.
  beam->radiusAttack = 30;
  Frames(1);
  EXPECT_EQ(a->hits, (std::vector<int>{30}));
  EXPECT_EQ(twoParts->hits, (std::vector<int>{30})) << "struck once, not once per collider";
  EXPECT_TRUE(behindWall->hits.empty());
  EXPECT_NEAR(beam->radiusAttack, 4.0f, 1e-3f);
  ASSERT_TRUE(beam->lineRenderer);
  // The line's points are in the beam's own space, so the z of its end is the length of the beam.
  EXPECT_NEAR(beam->lineRenderer->positions[1].z, 4.0f, 1e-3f);
  EXPECT_FALSE(beam->lineRenderer->useWorldSpace);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "wtf i just hitted?"));
  EXPECT_EQ(CountNamed("GaussImpact"), 3) << "the wall and the two enemies";
  Seconds(0.45f);
  EXPECT_TRUE(beam);
  Seconds(0.1f);
  EXPECT_FALSE(beam);
}

TEST_F(BulletsTest, FallingShellFliesLevelForItsRangeThenDrops) {
  Ref<GravityBullet> s = Fire<GravityBullet>("HeroShell", {0, 2, 0});
  s->startSpeed = 10;
  s->radiusAttack = 5;  // level for 0.5 s
  Seconds(0.45f);
  EXPECT_FALSE(s->gravity);
  EXPECT_NEAR(s->transform().position().y, 2.0f, 1e-4f);
  // 0.95 s in all: the level half second is over and the shell has been falling for about 0.45 s.
  Seconds(0.5f);
  EXPECT_TRUE(s->gravity);
  EXPECT_LT(s->transform().position().y, 1.9f);
  Wall({0, -0.5f, 0}, {200, 1, 200});  // the ground ends it
  Seconds(1);
  EXPECT_FALSE(s);
  EXPECT_EQ(CountNamed("ShellBurst"), 1);
}

TEST_F(BulletsTest, PiercingBoltPassesThroughTheHeroAndStopsOnAWall) {
  for (bool reflect : {false, true}) {
    TearDown();
    SetUp();
    HeroTank* hero = Hero({0, 1, 3});
    params->isReflectBarrier = reflect;
    Wall({0, 1, 8}, {4, 3, 1});
    Ref<PiercerBullet> bolt = Fire<PiercerBullet>("EnemyBolt", {0, 1, 0}, Quaternion::identity(), 12);
    bolt->startSpeed = 20;
    bolt->radiusAttack = 30;  // 1.5 s of life
    // About 5 units of flight: past the hero at 3 but short of the wall's face at 7.5, so a spark
    // counted here can only come from the hero.
    Seconds(0.25f);
    EXPECT_EQ(hero->currentHealth, reflect ? 50 : 38) << reflect;
    EXPECT_EQ(CountNamed("BoltSpark"), reflect ? 0 : 1);
    if (!reflect) {
      EXPECT_NEAR(Named("BoltSpark")[0]->transform().position().y, 2.0f, 1e-4f) << "over the hero";
    }
    // By 0.65 s an unhindered bolt would be about 13 units out, so it must have met the wall by
    // now.
    Seconds(0.4f);
    ASSERT_TRUE(bolt);
    EXPECT_TRUE(bolt->m_rb->isKinematic()) << "stopped at the wall";
    EXPECT_FALSE(bolt->col->enabled());
    float z = bolt->transform().position().z;
    Seconds(0.3f);
    EXPECT_FLOAT_EQ(bolt->transform().position().z, z);
    // 1.65 s in all, past the 1.5 s of life. The wall stops the bolt without destroying it, and
    // its range time keeps running.
    Seconds(0.7f);
    EXPECT_FALSE(bolt) << "gone when its range time is up";
  }
}

// Anything but the hero, the reflecting barrier and the hero's shield bubble stops a bolt,
// untagged triggers included.
TEST_F(BulletsTest, PiercingBoltStopsOnAnUntaggedTriggerAndPassesTheShieldBubble) {
  struct Case {
    const char* what;
    const char* layer;
    bool stops;
  } cases[] = {{"untagged trigger", "Default", true}, {"shield bubble", "Hero", false}, {"pickup", "Pickups", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Sensor({0, 1, 4}, "Untagged", 1, c.layer);
    Ref<PiercerBullet> bolt = Fire<PiercerBullet>("EnemyBolt", {0, 1, 0}, Quaternion::identity(), 12);
    bolt->startSpeed = 20;
    bolt->radiusAttack = 30;
    Seconds(0.5f);
    ASSERT_TRUE(bolt);
    EXPECT_EQ(bolt->m_rb->isKinematic(), c.stops);
    EXPECT_EQ(bolt->col->enabled(), !c.stops);
    EXPECT_EQ(CountNamed("BoltSpark"), c.stops ? 1 : 0);
    // The sensor is centred at 4 and a free bolt covers nearly 10 units in the half second, so the
    // limits 4.5 and 8 tell a stop from a pass.
    if (c.stops) EXPECT_LT(bolt->transform().position().z, 4.5f);
    else EXPECT_GT(bolt->transform().position().z, 8.0f);
  }
}

TEST_F(BulletsTest, GroundSeekersKeepTheirHeight) {
  // 6 across and 8 ahead make a distance of 10, so at 6 units/s the chaser is still under way
  // after a second. The target sits 0.7 lower, which would pull the chaser down if its aim were
  // not kept level.
  RecordingTank* enemy = Enemy({6, 0.5f, 8});
  auto* chaser = Fire<TargetBullet>("EnemyGroundSeeker", {0, 1.2f, 0});
  chaser->startSpeed = 6;
  chaser->SetTarget(&enemy->transform());
  // Gets no target and must hold the course it was fired on: yaw 90 faces +X, so only x may
  // change.
  auto* straight = Fire<TargetBullet>("EnemyGroundSeeker", {0, 1.2f, -20}, Quaternion::Euler(0, 90, 0));
  straight->startSpeed = 6;
  Seconds(1);
  Vector3 c = chaser->transform().position();
  EXPECT_FLOAT_EQ(c.y, 1.2f);
  EXPECT_NEAR(Vector3(c.x, 0, c.z).magnitude(), 6.0f, 0.15f);
  EXPECT_NEAR(c.x / c.z, 6.0f / 8.0f, 1e-3f) << "straight at the target";
  Vector3 s = straight->transform().position();
  EXPECT_NEAR(s.x, 6.0f, 0.15f);
  EXPECT_FLOAT_EQ(s.y, 1.2f);
  EXPECT_FLOAT_EQ(s.z, -20);
}

TEST_F(BulletsTest, SeekerHomesOnTheHeroUnlessItIsTheHeros) {
  HeroTank* hero = Hero({5, 1, 0});
  Ref<BulletTarget> enemySeeker = Fire<BulletTarget>("EnemySeeker", {0, 1, 0}, Quaternion::identity(), 10);
  Ref<BulletTarget> heroSeeker = Fire<BulletTarget>("EnemySeeker", {0, 1, -6}, Quaternion::identity(), 10);
  // Both seekers come from one template. The layer tells whose they are, and it must be set before
  // the first frame, when a target is looked for.
  heroSeeker->gameObject().SetLayer(LayerMask::NameToLayer("BulletHero"));
  Frames(2);
  EXPECT_EQ(enemySeeker->target.get(), &hero->transform());
  EXPECT_FALSE(heroSeeker->target) << "a hero seeker never homes on the hero";
  Seconds(1.5f);
  EXPECT_FALSE(enemySeeker) << "destroyed by running into the hero";
  // 50 - 10: the other seeker carries the same damage, so a second hit would show as 30.
  EXPECT_EQ(hero->currentHealth, 40);
  ASSERT_TRUE(heroSeeker);
  Seconds(5);
  EXPECT_FALSE(heroSeeker) << "gone after its life duration";
}

TEST_F(BulletsTest, SeekerPassesItselfToTheTankItRunsInto) {
  RecordingTank* enemy = Enemy({0, 1, 3});
  auto* s = Fire<BulletTarget>("EnemySeeker", {0, 1, 0}, Quaternion::identity(), 6);
  s->gameObject().SetLayer(LayerMask::NameToLayer("BulletHero"));
  Frames(1);
  s->target = &enemy->transform();  // given after its first frame, which clears it
  // Converted while the seeker surely exists. After the hit only the address is compared and
  // nothing is read through it.
  BaseBullet* self = s;
  Seconds(1);
  ASSERT_EQ(enemy->hits, (std::vector<int>{6}));
  EXPECT_EQ(enemy->bullets[0], self);
}

}  // namespace
}  // namespace ts::testing
