// The Artemis on the small arena: its band while the gun is up, the gun that lingers for
// a target just outside, the sidestep for a target behind it, disorientation with the gun
// up, and the numbers of its hull and its flight.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "battle/bosses/artemis_tank_enemy.h"
#include "platform/nav/nav_mesh_agent.h"
#include "tests/battle/enemies/enemy_fixture.h"

namespace ts::testing {
namespace {

using SE = EnemyTank::StatusEffect;

TEST(ArtemisNumbers, HullTurnsSlowerTheFasterItDrives) {
  struct Case {
    float v, rate;
  } cases[] = {{0, 180}, {5, 148.5f}, {10, 54}, {25, 54}};
  for (const Case& c : cases) EXPECT_NEAR(ArtemisTankEnemy::HullTurnRate(c.v), c.rate, 1e-3f) << "speed " << c.v;
}

TEST(ArtemisNumbers, FleeWaitIsPathOverSpeedWithinHalfToThreeSecondsAndGuardsZeroOverZero) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float remaining, speed, wait;
  } cases[] = {{10, 5, 2}, {100, 5, 3}, {1, 5, 0.5f}, {0, 0, 0.5f}, {10, 0, 0.5f}, {inf, 5, 0.5f}};
  for (const Case& c : cases)
    EXPECT_NEAR(ArtemisTankEnemy::FleeWait(c.remaining, c.speed), c.wait, 1e-5f) << c.remaining << " / " << c.speed;
}

class ArtemisTest : public EnemyFixture {
 protected:
  float RunUntil(const std::function<bool()>& pred, float limit = 20) {
    const float t0 = engine->time();
    while (!pred() && engine->time() - t0 < limit) Frames(1);
    return engine->time() - t0;
  }
  /// An Artemis at (-10, 0, -12) facing +x with a band of 4 to 10, held where it stands.
  ArtemisTankEnemy* Place() {
    ArtemisTankEnemy* a = Spawn<ArtemisTankEnemy>("Artemis", {-10, 0, -12}, Quaternion::Euler(0, 90, 0));
    a->attackRadius = 10;
    a->minAttackRaduis = 4;
    Frames(1);
    a->agent->ResetPath();
    return a;
  }
  void MoveHero(Vector3 at) {
    hero->transform().SetPosition(at);
    if (auto* rb = hero->gameObject().GetComponent<Rigidbody>()) rb->SetPosition(at);
  }
  HeroTank* hero = nullptr;
};

TEST_F(ArtemisTest, DeployedBandReachesFurtherSoATargetAtOnePointOneKeepsBeingShot) {
  hero = MakeHero({-1, 0, -12});  // 0.9 of the radius ahead
  ArtemisTankEnemy* a = Place();
  EXPECT_NEAR(a->sqrAttakRadius, 100, 1e-3f);
  RunUntil([&] { return a->isGunDeployed; }, 8);
  ASSERT_TRUE(a->isGunDeployed);
  EXPECT_EQ(a->deployments, 1);
  EXPECT_NEAR(a->sqrAttakRadius, 160, 1e-3f);
  MoveHero({1, 0, -12});  // 1.1 of the radius: outside the stowed band, inside the deployed one
  const int shots = a->shots;
  Seconds(3 * a->reloadDuration + 0.5f);
  EXPECT_TRUE(a->isGunDeployed);
  EXPECT_GE(a->shots, shots + 2);
}

TEST_F(ArtemisTest, GunStaysUpAboutFiveSecondsForATargetJustOutsideThenIsStowed) {
  hero = MakeHero({-1, 0, -12});
  ArtemisTankEnemy* a = Place();
  RunUntil([&] { return a->isGunDeployed; }, 8);
  ASSERT_TRUE(a->isGunDeployed);
  Seconds(0.2f);
  MoveHero({4, 0, -12});  // 14 away: beyond 12.6, within the waiting distance
  const int shots = a->shots;
  const float up = RunUntil([&] { return !a->isGunDeployed; }, 10);
  EXPECT_NEAR(up, 5, a->reloadDuration + 0.3f);
  EXPECT_EQ(a->shots, shots) << "lingering, not firing";
  EXPECT_EQ(a->lastTrigger, "hideGun");
  EXPECT_NEAR(a->sqrAttakRadius, 100, 1e-3f);
}

TEST_F(ArtemisTest, TargetBehindItInTheBandMakesItSidestepInsteadOfDeploying) {
  hero = MakeHero({-17, 0, -12});  // 7 behind
  ArtemisTankEnemy* a = Place();
  RunUntil([&] { return a->sidesteps > 0; }, 8);
  EXPECT_GT(a->sidesteps, 0);
  EXPECT_EQ(a->deployments, 0) << "no deployment while the target is behind";
}

TEST_F(ArtemisTest, DisorientedWithTheGunUpItsBandIsNotEnlargedTwice) {
  hero = MakeHero({-1, 0, -12});
  ArtemisTankEnemy* a = Place();
  RunUntil([&] { return a->isGunDeployed; }, 8);
  ASSERT_TRUE(a->isGunDeployed);
  a->AddStatusEffect(1, SE::blind);
  Frames(1);
  EXPECT_FALSE(a->isGunDeployed);
  EXPECT_FALSE(a->IsSequenceRunning("ActiveState"));
  EXPECT_NEAR(a->sqrAttakRadius, 100, 1e-3f);
  Seconds(1.2f);
  EXPECT_FALSE(a->isDisoriented);
  a->agent->ResetPath();
  MoveHero(a->transform().position() + a->transform().forward() * 8);
  RunUntil([&] { return a->isGunDeployed; }, 10);
  ASSERT_TRUE(a->isGunDeployed);
  EXPECT_NEAR(a->sqrAttakRadius, 160, 1e-3f) << "1.6 times the stowed band, once";
}

TEST_F(ArtemisTest, TargetTooCloseMakesItFleeAndItFiresNothingOnceTheHeroIsDead) {
  hero = MakeHero({-8, 0, -12});  // 2 ahead: inside the inner edge
  ArtemisTankEnemy* a = Place();
  RunUntil([&] { return a->flights > 0; }, 8);
  EXPECT_GT(a->flights, 0);
  EXPECT_NEAR(a->agent->speed, a->runawaySpeed, 1e-4f);
  GameManager::isHeroAlive = false;
  const int shots = a->shots;
  a->Shoot();
  EXPECT_EQ(a->shots, shots);
}

}  // namespace
}  // namespace ts::testing
