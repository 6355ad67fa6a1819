// The hero's drone on a real navigation mesh: left behind it rushes back at double speed
// straight for the hero, then circles it again at its own speed; held still (stuck
// against something) it picks another orbit point every frame until it moves.
#include <gtest/gtest.h>

#include "battle/rewards/drone_hero.h"
#include "battle/rewards/rewards_content.h"
#include "tests/battle/enemies/enemy_fixture.h"

namespace ts::testing {
namespace {

class DroneMovesTest : public EnemyFixture {
 protected:
  DroneHero* MakeDrone(Vector3 at) {
    GameObject* t = BuildDroneTemplate(*engine, DroneDef{});
    GameObject* d = engine->Instantiate(*t, at, Quaternion::identity());
    return d ? d->GetComponent<DroneHero>() : nullptr;
  }
  static float Flat(Vector3 a, Vector3 b) { return Vector2(a.x - b.x, a.z - b.z).magnitude(); }
};

TEST_F(DroneMovesTest, LeftBehindItRushesBackToTheHeroThenCirclesAgain) {
  HeroTank* hero = MakeHero({12, 0, -12});
  DroneHero* drone = MakeDrone({-12, 1.6f, -12});
  ASSERT_NE(drone, nullptr);
  Frames(1);
  Seconds(0.3f);  // it takes the hero as its target a moment after it starts
  ASSERT_EQ(drone->target.get(), &hero->transform());
  EXPECT_FLOAT_EQ(drone->navMeshAgent->speed, 10) << "rushing back";
  EXPECT_LT(Flat(drone->targetPosition, hero->transform().position()), 0.01f) << "straight for the hero";
  const float startGap = Flat(drone->transform().position(), hero->transform().position());
  float gap = startGap;
  for (int f = 0; f < 600 && gap > drone->distanceLostTarget - 0.5f; ++f) {
    Frames(1);
    gap = Flat(drone->transform().position(), hero->transform().position());
  }
  ASSERT_LE(gap, drone->distanceLostTarget) << "it came back from " << startGap;
  // Back in reach: orbit points round the hero, at the drone's own speed.
  for (int f = 0; f < 240 && drone->navMeshAgent->speed != 5; ++f) Frames(1);
  EXPECT_FLOAT_EQ(drone->navMeshAgent->speed, 5);
  EXPECT_LE(Flat(drone->targetPosition, hero->transform().position()), drone->maxDistanceRadius + 1e-3f);
  EXPECT_GE(Flat(drone->targetPosition, hero->transform().position()), drone->minDistanceRadius - 1e-3f);
}

TEST_F(DroneMovesTest, HeldStillItPicksAnotherOrbitPointEveryFrame) {
  HeroTank* hero = MakeHero({8, 0, -12});
  DroneHero* drone = MakeDrone({5, 1.6f, -12});
  ASSERT_NE(drone, nullptr);
  Frames(1);
  Seconds(0.3f);
  ASSERT_EQ(drone->target.get(), &hero->transform());
  // Moving freely it keeps its point until it gets there.
  for (int f = 0; f < 30 && drone->navMeshAgent->velocity().magnitude() < 0.5f; ++f) Frames(1);
  ASSERT_GE(drone->navMeshAgent->velocity().magnitude(), 0.5f) << "it got going";
  const int moving = drone->lastAngleRandom;
  Frames(3);
  EXPECT_LE(drone->lastAngleRandom - moving, 270) << "at most one new point while it moves";
  // Stuck: a new point on each frame it stands still.
  drone->navMeshAgent->SetIsStopped(true);
  Frames(10);
  const int stuck = drone->lastAngleRandom;
  Frames(10);
  EXPECT_GE(drone->lastAngleRandom - stuck, 10 * 90);
  EXPECT_LE(Flat(drone->targetPosition, hero->transform().position()), drone->maxDistanceRadius + 1e-3f);
}

}  // namespace
}  // namespace ts::testing
