// The four line kinds on the small arena: state changes, aiming and firing patterns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "battle/enemies/fast_and_small_enemy_tank.h"
#include "battle/enemies/melee_enemy_tank.h"
#include "battle/enemies/simple_tank_enemy.h"
#include "battle/enemies/sniper_tank_enemy.h"
#include "platform/physics/physics.h"
#include "tests/battle/enemies/enemy_fixture.h"

namespace ts::testing {
namespace {

using SE = EnemyTank::StatusEffect;

// The tests root enemies with a freeze far longer than the test itself, so that sight, aim and
// timing can be measured from a known place.
class LineEnemiesTest : public EnemyFixture {
 protected:
  // Heading in degrees about the vertical axis: 0 along +z, 90 along +x. The result wraps at 180,
  // so a plain difference of two headings holds only while both stay clear of straight back.
  static float Yaw(Vector3 f) { return std::atan2(f.x, f.z) * 57.29578f; }
  // Tests the condition before each frame, so one that already holds returns 0 without advancing
  // time. The elapsed time comes back on a timeout too, so callers must assert the condition
  // themselves afterwards.
  float RunUntil(const std::function<bool()>& pred, float limit = 20) {
    float t0 = engine->time();
    while (!pred() && engine->time() - t0 < limit) Frames(1);
    return engine->time() - t0;
  }
};

// Each kind sees a hero within its reach across open ground and none sees one behind the
// wall, at the same distance (7 units: inside every kind's reach).
TEST_F(LineEnemiesTest, EachKindSeesAHeroInReachUnlessAWallIsBetween) {
  // The contact flag belongs to each concrete class, not to the base the loop works with. The
  // static_cast in a row is valid because its spawn function creates that same class.
  struct Kind {
    const char* templ;
    std::function<EnemyTank*(Vector3)> spawn;
    std::function<bool(EnemyTank&)> sees;
  };
  const Kind kinds[] = {
      {"LineTank", [this](Vector3 at) { return Spawn<SimpleTankEnemy>("LineTank", at); },
       [](EnemyTank& e) { return static_cast<SimpleTankEnemy&>(e).isVisualContactWithPlayer; }},
      {"Sniper", [this](Vector3 at) { return Spawn<SniperTankEnemy>("Sniper", at); },
       [](EnemyTank& e) { return static_cast<SniperTankEnemy&>(e).isVisualContactWithPlayer; }},
      {"Scout", [this](Vector3 at) { return Spawn<FastAndSmallEnemyTank>("Scout", at); },
       [](EnemyTank& e) { return static_cast<FastAndSmallEnemyTank&>(e).isVisualContactWithPlayer; }},
      {"Burner", [this](Vector3 at) { return Spawn<MeleeEnemyTank>("Burner", at); },
       [](EnemyTank& e) { return static_cast<MeleeEnemyTank&>(e).isVisualContactWithPlayer; }},
  };
  for (const Kind& k : kinds) {
    for (bool wall : {true, false}) {
      SCOPED_TRACE(std::string(k.templ) + (wall ? " behind the wall" : " in the open"));
      // The test framework has already run SetUp once, and every pass builds a fresh arena so no
      // enemy or hero carries over into the next case.
      SetUp();
      const float x = wall ? 0 : 12;  // the wall spans x -5..5 at z = 6
      // Hero and enemy share one x, so the line between them runs along z. At x = 0 it crosses the
      // middle of the wall; at x = 12 it passes 7 units beyond the wall's end.
      MakeHero({x, 0, 3});
      EnemyTank* e = k.spawn({x, 0, 10});
      ASSERT_NE(e, nullptr);
      Frames(1);
      e->AddStatusEffect(100, SE::freeze);  // rooted where it stands, still looking
      Seconds(1.5f);
      EXPECT_EQ(k.sees(*e), !wall);
      TearDown();
    }
  }
  // The last pass tore the arena down, and the framework will call TearDown once more, so it needs
  // a live arena to take apart.
  SetUp();
}

// Blinded, each kind wanders about; the gun kinds fire at random whatever they see, the
// burner keeps its beam off. The hero stands behind the wall, out of every kind's sight,
// so no shot comes from the fight itself; once the blindness ends the kind fights again.
TEST_F(LineEnemiesTest, DisorientedKindsWanderAndTheGunKindsFireBlind) {
  struct Kind {
    const char* templ;
    bool fires;  // shots while disoriented
    std::function<EnemyTank*(Vector3)> spawn;
  };
  const Kind kinds[] = {
      {"LineTank", true, [this](Vector3 at) { return Spawn<SimpleTankEnemy>("LineTank", at); }},
      {"Sniper", true, [this](Vector3 at) { return Spawn<SniperTankEnemy>("Sniper", at); }},
      {"Scout", true, [this](Vector3 at) { return Spawn<FastAndSmallEnemyTank>("Scout", at); }},
      {"Burner", false, [this](Vector3 at) { return Spawn<MeleeEnemyTank>("Burner", at); }},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.templ);
    SetUp();
    MakeHero({0, 0, 3});
    EnemyTank* e = k.spawn({0, 0, 12});
    ASSERT_NE(e, nullptr);
    // A plain pointer would dangle if the enemy died while wandering; the Ref turns false instead,
    // which ends the loop and fails the assertion below.
    Ref<EnemyTank> ref = e;
    Frames(1);
    // Watching 360 frames takes six seconds at 60 frames a second, inside these 8 seconds of
    // blindness; the three seconds run afterwards carry the test past its end.
    e->AddStatusEffect(8, SE::blind);
    Frames(1);
    ASSERT_TRUE(e->isDisoriented);
    const Vector3 start = e->transform().position();
    float farthest = 0;
    size_t shots = 0;
    bool beam = false;
    // Null for the gun kinds, so for them the beam flag stays false and only the burner is really
    // tested by it.
    auto* melee = dynamic_cast<MeleeEnemyTank*>(e);
    for (int f = 0; f < 6 * 60 && ref; ++f) {
      Frames(1);
      // The largest distance is kept because a wandering tank may be back near its start when the
      // loop ends.
      farthest = std::max(farthest, (ref->transform().position() - start).magnitude());
      // This is the peak number of bullets alive at once, not the number fired. It is enough to
      // tell some shots from none.
      shots = std::max(shots, Bullets().size());
      if (melee && melee->laser && melee->laser->isOn()) beam = true;
    }
    ASSERT_TRUE(ref) << "it survives its own wandering";
    EXPECT_GT(farthest, 1.5f) << "it wanders";
    EXPECT_EQ(shots > 0, k.fires) << "shots while blind: " << shots;
    EXPECT_FALSE(beam) << "a blind burner keeps its beam off";
    Seconds(3);
    EXPECT_FALSE(ref->isDisoriented) << "the blindness ends";
    TearDown();
  }
  SetUp();
}

// With thirty equally likely angles, 600 shots give about twenty to each. The chance that either
// end of the range is missed is then a few in a billion, so both ends can be checked exactly.
TEST_F(LineEnemiesTest, SimpleTankSpreadsWholeDegreesFromMinus15To14) {
  auto* e = Spawn<SimpleTankEnemy>("LineTank", {0, 0, -12});
  Frames(2);
  int lo = 100, hi = -100;
  // All shots leave within one frame, so the turret cannot turn between them and one muzzle
  // heading serves for the whole set.
  for (int i = 0; i < 600; ++i) e->Shoot();
  Frames(1);
  std::vector<BaseBullet*> shots = Bullets();
  ASSERT_EQ(shots.size(), 600u);
  const float muzzleYaw = Yaw(e->spawnerBulletTransform->forward());
  // The product is cut down to a whole number, not rounded: a factor of 1.5 on a damage of 15
  // gives 22.
  const int damage = static_cast<int>(e->damageMultiplier * static_cast<float>(e->bulletPrefab->damage));
  for (BaseBullet* b : shots) {
    float d = Yaw(b->transform().forward()) - muzzleYaw;
    // The nearest whole degree is taken first and the remainder checked next: an offset of 7.03
    // passes as 7, while 7.3 fails.
    int k = static_cast<int>(std::lround(d));
    EXPECT_NEAR(d, static_cast<float>(k), 0.05f);
    lo = std::min(lo, k);
    hi = std::max(hi, k);
    EXPECT_FLOAT_EQ(b->transform().position().y, 1);
    EXPECT_EQ(b->damage, damage) << "the projectile's damage times the enemy's factor";
  }
  EXPECT_EQ(lo, -15);
  EXPECT_EQ(hi, 14);
}

TEST_F(LineEnemiesTest, SimpleTankKeepsItsBattleStateForFiveSecondsWithoutContact) {
  HeroTank* hero = MakeHero({0, 0, -2});
  auto* e = Spawn<SimpleTankEnemy>("LineTank", {0, 0, -12});
  Frames(1);
  e->AddStatusEffect(100, SE::freeze);  // rooted, still armed
  // Waiting for a bullet as well as the state makes sure the turret has really aimed before its
  // rotation is stored.
  RunUntil([&] { return e->battleState && !Bullets().empty(); }, 6);
  ASSERT_TRUE(e->battleState);
  ASSERT_FALSE(Bullets().empty());
  Seconds(1);
  const Quaternion aim = e->lastTurretToTargetRotation;
  // The hero hides behind the wall, out of reach.
  hero->gameObject().GetComponent<Rigidbody>()->MovePosition({0, 0, 12});
  // Three seconds after the hero hides is still inside the five-second memory; the next three
  // bring the total to six, past it.
  Seconds(3);
  EXPECT_TRUE(e->battleState);
  EXPECT_LT(Quaternion::Angle(e->turret->rotation(), aim), 1.0f) << "the turret waits on the last aim";
  Seconds(3);
  EXPECT_FALSE(e->battleState);
  Seconds(4);
  EXPECT_LT(Quaternion::Angle(e->turret->rotation(), e->transform().rotation()), 1.0f)
      << "out of the battle state the turret swings back to the hull";
}

TEST_F(LineEnemiesTest, SniperChargesWithItsLaserAndASilencedChargeFiresNothing) {
  MakeHero({0, 0, -2});
  auto* e = Spawn<SniperTankEnemy>("Sniper", {0, 0, -17});
  Frames(1);
  e->AddStatusEffect(100, SE::freeze);
  ASSERT_TRUE(e->laserScope);
  RunUntil([&] { return e->laserScope->isOn(); }, 8);
  ASSERT_TRUE(e->laserScope->isOn());
  // The clock starts on the frame the laser is first seen, so the charge can be measured to within
  // a few frames.
  float t0 = engine->time();
  RunUntil([&] { return !e->laserScope->isOn(); }, 5);
  EXPECT_NEAR(engine->time() - t0, e->chargeTime, 0.05f);
  // The laser has gone off in this very frame, so finding the bullet already here shows that the
  // shot and the end of the laser come together.
  ASSERT_EQ(Bullets().size(), 1u);
  EXPECT_EQ(Bullets()[0]->damage, static_cast<int>(e->damageMultiplier * static_cast<float>(e->bulletPrefab->damage)));

  // Silenced in the middle of the next charge: the laser shows and goes off, no shot.
  for (BaseBullet* b : Bullets()) Destroy(&b->gameObject());
  // The first shot was removed just above, so a bullet found at the end could come only from this
  // second charge.
  RunUntil([&] { return e->laserScope->isOn(); }, 8);
  ASSERT_TRUE(e->laserScope->isOn());
  Seconds(0.6f);
  e->AddStatusEffect(3, SE::emp);
  RunUntil([&] { return !e->laserScope->isOn(); }, 3);
  EXPECT_FALSE(e->laserScope->isOn());
  // Two more frames leave room for a shot that would come just after the laser goes off.
  Frames(2);
  EXPECT_TRUE(Bullets().empty());
}

TEST_F(LineEnemiesTest, SniperAimsAlongThePathWhenTheTargetIsBehindCover) {
  MakeHero({0, 0, 0});
  auto* e = Spawn<SniperTankEnemy>("Sniper", {0, 0, 12});  // the wall at z = 6 lies between
  Frames(1);
  e->AddStatusEffect(100, SE::freeze);
  RunUntil([&] { return e->laserScope->isOn(); }, 8);
  ASSERT_TRUE(e->laserScope->isOn());
  EXPECT_FALSE(e->isVisualContactWithPlayer);
  ASSERT_TRUE(e->isLockRotation);
  Vector3 lockDir = e->lockRotation * Vector3::forward();
  Vector3 toHero = Vector3(0, 0, 0) - e->transform().position();
  // The hero lies straight along -z. A corner at (5, 6) is 5 across and 6 down from the sniper,
  // about 40 degrees off that line, so 20 separates the two aims clearly.
  EXPECT_GT(Vector3::Angle(Vector3(lockDir.x, 0, lockDir.z), toHero), 20) << "aimed at the wall's corner, not the hero";
}

// A bullet is fired for each index below the quantity: 3.5 admits 0, 1, 2 and 3, hence four
// bullets, and 0 admits none.
TEST_F(LineEnemiesTest, FastTankBurstsCountUpToTheQuantityAndSweep) {
  struct Case {
    float quantity;
    size_t bullets;
  } cases[] = {{3.5f, 4}, {0, 0}, {1, 1}, {5, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quantity);
    SetUp();
    auto* e = Spawn<FastAndSmallEnemyTank>("Scout", {0, 0, -12});
    Frames(2);
    e->burstBulletsQuantity = c.quantity;
    e->BurstShoot();
    Seconds(0.45f);  // all out (0.08 s apart), none at the end of its 0.6 s flight yet
    std::vector<BaseBullet*> shots = Bullets();
    ASSERT_EQ(shots.size(), c.bullets);
    // The sweep is checked between neighbours, so the list must be in firing order; this relies on
    // object indexes rising as bullets are created.
    std::sort(shots.begin(), shots.end(), [](BaseBullet* a, BaseBullet* b) { return a->id().index < b->id().index; });
    for (size_t i = 1; i < shots.size(); ++i) {
      float step = Yaw(shots[i]->transform().forward()) - Yaw(shots[i - 1]->transform().forward());
      // Bullet i is turned by the angle whose tangent is i / 30, so the steps shrink slightly:
      // 1.909 degrees to the second bullet, then 1.905 to the third. The hand supplies the sign of
      // the sweep.
      float want = (std::atan(float(i) / 30) - std::atan(float(i - 1) / 30)) * 57.29578f * float(e->rotationHand);
      EXPECT_NEAR(step, want, 0.05f);
    }
  }
}

TEST_F(LineEnemiesTest, MeleeTankTakesSideZeroAsPlusAndCirclesByFourAndAHalfDegrees) {
  MakeHero({0, 0, -5});
  auto* e = Spawn<MeleeEnemyTank>("Burner", {0, 0, -10});  // the hero straight ahead
  Frames(2);
  ASSERT_TRUE(e->isVisualContactWithPlayer);
  Vector3 d = e->agent->destination();
  const float dist = e->distanceToPlayer;
  // The goal lies on a circle round the hero whose radius is the square root of dist squared minus
  // 1. At a distance of 5 that is 4.9, and 4.5 degrees along it gives x = -0.38. The other side
  // would give +0.38, far outside the tolerance.
  EXPECT_NEAR(d.x, -std::sin(4.5f / 57.29578f) * dist * std::sqrt(1 - 1 / (dist * dist)), 0.15f);
  EXPECT_LT(d.z, -5 - dist * 0.9f);
}

TEST_F(LineEnemiesTest, MeleeTurretTracksWhateverTheFlagsAndBlindnessStopsTheBeamAtOnce) {
  HeroTank* hero = MakeHero({6, 0, -10}, 1000);
  auto* e = Spawn<MeleeEnemyTank>("Burner", {0, 0, -10});
  Frames(1);
  e->AddStatusEffect(10, SE::emp);
  e->AddStatusEffect(10, SE::blind);
  Seconds(1.5f);
  Vector3 f = e->turret->forward();
  EXPECT_LT(Vector3::Angle(Vector3(f.x, 0, f.z), Vector3::right()), 3) << "silenced, rooted and blind, it still tracks";
  EXPECT_EQ(hero->currentHealth, 1000) << "but it burns nothing";
  // Together with the 1.5 seconds above this makes 10.5, so both ten-second effects have run out.
  Seconds(9);
  // Free again: it burns; blinded in the middle of a burst, the beam goes off at once.
  RunUntil([&] { return e->laser->isOn(); }, 6);
  ASSERT_TRUE(e->laser->isOn());
  EXPECT_LT(hero->currentHealth, 1000);
  e->AddStatusEffect(5, SE::blind);
  // No frame runs between the effect and this check, so the beam has to go off inside
  // AddStatusEffect, not at the enemy's next update.
  EXPECT_FALSE(e->laser->isOn());
  int health = hero->currentHealth;
  Seconds(2);
  EXPECT_EQ(hero->currentHealth, health);
}

TEST_F(LineEnemiesTest, DeadMeleeTankTakesItsFreeTurretAlong) {
  MakeHero({0, 0, 10});
  auto* e = Spawn<MeleeEnemyTank>("Burner", {0, 0, -10});
  Frames(1);
  Ref<Transform> turret = e->turret;
  ASSERT_TRUE(turret);
  // Having no parent, the turret would not be destroyed along with the hull's hierarchy; the tank
  // has to remove it itself when it dies.
  EXPECT_EQ(turret->parent(), nullptr);
  e->TakeDamage(100000, nullptr);
  Frames(2);
  EXPECT_FALSE(turret);
}

}  // namespace
}  // namespace ts::testing
