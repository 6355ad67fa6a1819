// The battlefield's debris and hazards: wreck pieces, the crew figure, the fire trap
// and the destructible wall.
#include <gtest/gtest.h>

#include "battle/core/destroyable_wall.h"
#include "battle/core/fire_trap.h"
#include "battle/core/hazard_builders.h"
#include "battle/core/pellick_ragdoll.h"
#include "battle/core/tank_scrap_generator.h"
#include "platform/render/effects.h"
#include "platform/render/mesh.h"
#include "tests/battle/battle_fixture.h"

namespace ts::testing {
namespace {

class HazardsTest : public BattleFixture {
 protected:
  void SetUp() override {
    BattleFixture::SetUp();
    GameObject* ground = engine->CreateObject("Ground");
    // The box is 1 high and centred half of that down, so its top face lies at y = 0, the height
    // the tests measure from.
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({200, 1, 200});
  }
  // A tank body with a collider and a body, as the hero (dynamic) or an enemy (kinematic).
  CountingTank* MakeBody(Vector3 at, bool hero, int health = 1000) {
    CountingTank* t = MakeTank(health, at, hero ? "Hero" : "Enemies");
    t->gameObject().tag = hero ? "Hero" : "Enemy";
    auto* rb = t->gameObject().AddComponent<Rigidbody>();
    // Without gravity a body stays at the height a test gives it, so its contact with a trap
    // depends on its placing alone.
    rb->SetUseGravity(false);
    rb->SetIsKinematic(!hero);
    auto* box = t->gameObject().AddComponent<BoxCollider>();
    box->SetSize({2, 1, 2.6f});
    box->SetCenter({0, 0.6f, 0});
    return t;
  }
  // The cycle counted from the trap's start: pause until 2 s, warning until 3 s, flames until 6 s,
  // then pause again. The tests below choose their waits from these numbers. A burn lasts 2 s and
  // takes 5 points at each 0.5 s tick, so 10 points a second.
  FireTrap* MakeTrap(Vector3 at) {
    FireTrapDef def;
    def.pause = 2;
    def.warning = 1;
    def.duration = 3;
    def.dotDps = 5;
    def.dotDuration = 2;
    def.dotInterval = 0.5f;
    GameObject* tmpl = BuildFireTrapTemplate(*engine, def);
    return engine->Instantiate(*tmpl, at, Quaternion::identity())->GetComponent<FireTrap>();
  }
};

TEST_F(HazardsTest, TurretBlowOffDrawFollowsTheProbability) {
  struct Case {
    int probability;
    int expectedOf200;  // -1: some but not all
  } cases[] = {{100, 200}, {1, 0}, {0, 0}, {50, -1}};
  for (const Case& c : cases) {
    // Seeded anew for each case, so the counts repeat from run to run and don't depend on the
    // order of the cases.
    Rng rng(7);
    int blown = 0;
    for (int i = 0; i < 200; ++i) blown += TankScrapGenerator::DrawBlowOff(rng, c.probability) ? 1 : 0;
    // Only the ends of the scale have exact counts. For 50 a window from 51 to 149 round the
    // expected 100 is enough to show that the draw goes both ways.
    if (c.expectedOf200 >= 0) EXPECT_EQ(blown, c.expectedOf200) << "p = " << c.probability;
    else EXPECT_TRUE(blown > 50 && blown < 150) << "p = " << c.probability << ": " << blown;
  }
}

TEST_F(HazardsTest, WreckPiecesTurnWithTheTankThenSinkOnTheWaterLayerAndGo) {
  GameObject* death = engine->CreateTemplate("Death");
  WreckDef def;
  // A probability of 100 makes the blow-off certain, so the checks on the flying turret don't hang
  // on a draw.
  def.turretExplodeProbability = 100;
  def.DisappearTime = 1;
  def.sinkLifetime = 1.5f;
  AddWreckPieces(*engine, *death, def);
  CountingTank* tank = MakeTank(10, {3, 0.7f, 4});
  tank->transform().SetRotation(Quaternion::Euler(0, 30, 0));
  GameObject* turretPivot = engine->CreateObject("Turret", &tank->transform());
  turretPivot->transform().SetRotation(Quaternion::Euler(0, 120, 0));
  tank->turret = &turretPivot->transform();
  tank->deathEffect = death;
  // Damage equal to the tank's whole health kills it, and the death effect set just above appears
  // as the wreck named "Death".
  tank->TakeDamage(10, nullptr);
  Frames(1);
  std::vector<GameObject*> wrecks = Named("Death");
  ASSERT_EQ(wrecks.size(), 1u);
  auto* scrap = wrecks[0]->GetComponent<TankScrapGenerator>();
  ASSERT_TRUE(scrap && scrap->tankBase && scrap->turret);
  EXPECT_NEAR(wrecks[0]->transform().position().y, 0, 1e-4f);  // on the ground whatever the tank's height
  EXPECT_NEAR(Quaternion::Angle(scrap->tankBase->rotation(), Quaternion::Euler(0, 30, 0)), 0, 0.5f);
  Frames(2);
  EXPECT_TRUE(scrap->turretBlown);
  // Blown off: the turret flies up and away from the hull.
  EXPECT_GT(scrap->turret->velocity().magnitude(), 3);
  const int water = LayerMask::NameToLayer("Water");
  // Read before the wait as well as after it, so the test shows a change of layer and not merely a
  // piece that was built on Water.
  EXPECT_NE(scrap->tankBase->gameObject().layer(), water);
  // Just past the DisappearTime of 1 s, when the pieces start to sink. The hull must no longer be
  // kinematic by then, since a kinematic body ignores gravity, and the high drag keeps the fall
  // slow.
  Seconds(1.1f);
  EXPECT_EQ(scrap->tankBase->gameObject().layer(), water);
  EXPECT_EQ(scrap->turret->gameObject().layer(), water);
  EXPECT_FALSE(scrap->tankBase->isKinematic());
  EXPECT_FLOAT_EQ(scrap->turret->drag(), 25);
  // Nothing holds it up any more: it sinks, and is gone before it falls far.
  Seconds(1.6f);
  EXPECT_EQ(CountNamed("Death"), 0);
}

TEST_F(HazardsTest, CrewFigureIsThrownWithIntegerForcesAndGoesAfterFourSeconds) {
  Rng rng(3);
  for (int i = 0; i < 500; ++i) {
    int f = PellickRagdoll::DrawForce(rng);
    ASSERT_GE(f, 300);
    // The upper bound is exclusive: the integer draw gives 300 to 399.
    ASSERT_LT(f, 400);
    Vector3 d = PellickRagdoll::DrawDirection(rng);
    ASSERT_NEAR(d.magnitude(), 1, 1e-4f);
  }
  // Two limbs of the figure: each is pushed along the same direction.
  GameObject* fig = engine->CreateObject("Figure");
  fig->transform().SetPosition({0, 3, 0});
  GameObject* limb = engine->CreateObject("Limb", &fig->transform());
  for (GameObject* o : {fig, limb}) {
    auto* rb = o->AddComponent<Rigidbody>();
    // With gravity off, the velocity read a few frames later comes from the throw and not from
    // falling, which would give both bodies the same direction anyway.
    rb->SetUseGravity(false);
    o->SetLayer(LayerMask::NameToLayer("Water"));
    o->AddComponent<SphereCollider>()->SetRadius(0.2f);
  }
  fig->AddComponent<PellickRagdoll>();
  Frames(3);
  Vector3 v1 = fig->GetComponent<Rigidbody>()->velocity(), v2 = limb->GetComponent<Rigidbody>()->velocity();
  ASSERT_GT(v1.magnitude(), 1);
  ASSERT_GT(v2.magnitude(), 1);
  // The dot product of two unit vectors is 1 only when they point the same way. The speeds are
  // left out of it, as the two forces may differ.
  EXPECT_NEAR(Vector3::Dot(v1.normalized(), v2.normalized()), 1, 1e-3f);
  // Three frames and 3.8 s fall just short of the four seconds, and the next 0.3 s passes them, so
  // the lifetime is bracketed from both sides.
  Seconds(3.8f);
  EXPECT_EQ(CountNamed("Figure"), 1);
  Seconds(0.3f);
  EXPECT_EQ(CountNamed("Figure"), 0);
}

TEST_F(HazardsTest, BuiltCrewFigureTemplateIsWhatTheTanksName) {
  BuildHazardTemplates(*engine, HazardsDef{});
  // Looked up by its name, as the name is the contract here: renaming the template would leave a
  // lookup by "PellickRagdoll" with nothing to find.
  GameObject* t = engine->GetTemplate("PellickRagdoll");
  ASSERT_NE(t, nullptr);
  EXPECT_NE(t->GetComponent<PellickRagdoll>(), nullptr);
  EXPECT_FALSE(t->GetComponentsInChildren<Rigidbody>().empty());
}

TEST_F(HazardsTest, TrapBurnsOnlyWhileItsFlamesAreOnAndASecondBurnOnlyExtends) {
  FireTrap* trap = MakeTrap({0, 0, 0});
  CountingTank* outside = MakeBody({10, 0, 0}, true);
  Frames(2);
  EXPECT_EQ(trap->phase, FireTrap::Phase::pause);
  Seconds(2.2f);  // into the warning
  ASSERT_EQ(trap->phase, FireTrap::Phase::warning);
  EXPECT_TRUE(trap->firePS->isPlaying());
  // Driving in during the warning: no burn.
  outside->GetComponent<Rigidbody>()->SetPosition({0, 0, 0});
  // About 2.5 s into the cycle, still in the warning. The further 0.6 s leads to about 3.1 s, just
  // after the flames switch on, with the tank already inside and so not entering at that moment.
  Seconds(0.3f);
  EXPECT_FALSE(outside->fireDoT);
  EXPECT_EQ(trap->burnsGiven, 0);
  // Standing in the flames when they switch on: it burns.
  Seconds(0.6f);
  ASSERT_EQ(trap->phase, FireTrap::Phase::burn);
  EXPECT_TRUE(outside->fireDoT);
  const float firstEnd = outside->fireDoTEndTime;
  const int healthAfterFirst = outside->currentHealth;
  EXPECT_LT(healthAfterFirst, 1000);
  // Out and back in: the burn runs longer, never twice at once.
  outside->GetComponent<Rigidbody>()->SetPosition({10, 0, 0});
  Seconds(0.5f);
  outside->GetComponent<Rigidbody>()->SetPosition({0, 0, 0});
  Seconds(0.2f);
  EXPECT_GT(outside->fireDoTEndTime, firstEnd);
  EXPECT_EQ(trap->burnsGiven, 2);
  const int before = outside->currentHealth;
  // This second lies inside the time of both burns. Two burns running side by side would take 20
  // points; one that was only extended takes 10.
  Seconds(1.0f);
  EXPECT_EQ(before - outside->currentHealth, 10) << "one burn of 5 every 0.5 s";
}

TEST_F(HazardsTest, TrapBurnsEnemiesToo) {
  FireTrap* trap = MakeTrap({0, 0, 0});
  CountingTank* enemy = MakeBody({0, 0, 0.5f}, false);
  // At 3.2 s the flames are on; 3 s later, at 6.2 s, they have gone out and the trap is back in
  // its pause with its collider off.
  Seconds(3.2f);
  ASSERT_EQ(trap->phase, FireTrap::Phase::burn);
  EXPECT_TRUE(enemy->fireDoT);
  Seconds(3);
  EXPECT_EQ(trap->phase, FireTrap::Phase::pause);
  EXPECT_FALSE(trap->m_col->enabled());
}

TEST_F(HazardsTest, WallBreaksInThreeStepsAndVanishesWithoutAWreck) {
  GameObject* tmpl = BuildWallTemplate(*engine, DestroyableWallDef{.health = 100});
  DestroyableWall* wall = engine->Instantiate(*tmpl, Vector3::zero(), Quaternion::identity())->GetComponent<DestroyableWall>();
  Frames(1);
  EXPECT_EQ(wall->health1, 75);
  EXPECT_EQ(wall->health2, 50);
  EXPECT_EQ(wall->health3, 25);
  // Kept before the first hit, so that the intact look can be compared by handle with what the
  // wall shows later.
  const auto intact = wall->mf->mesh;
  // The steps lead from 100 to 80, 70, 40 and 24. Against the limits of 75, 50 and 25 that shows
  // the intact mesh, then meshes 0, 1 and 2, so each limit is crossed by exactly one hit.
  struct Step {
    int damage;
    int shown;  // index into meshes, -1 intact
  } steps[] = {{20, -1}, {10, 0}, {30, 1}, {16, 2}};
  for (const Step& s : steps) {
    wall->TakeDamage(s.damage, nullptr);
    EXPECT_EQ(wall->BrokenStep(), s.shown) << "at health " << wall->currentHealth;
    EXPECT_EQ(wall->mf->mesh, s.shown < 0 ? intact : wall->meshes[static_cast<size_t>(s.shown)]);
  }
  EXPECT_EQ(wall->currentHealth, 24);
  wall->TakeDamage(24, nullptr);
  Frames(1);
  EXPECT_EQ(CountNamed("DestroyableWall"), 0);
  EXPECT_EQ(CountNamed("PellickRagdoll"), 0);
}

TEST(BrickWallLooks, EachLookHasFewerBricksStanding) {
  auto looks = BrickWallMeshes({6, 2.4f, 1});
  // Every brick and every piece of rubble is a box with the same number of vertices, so dividing
  // by that number turns a mesh's size into a count of boxes. Look 2, for instance, has 3 * 2 = 6
  // pieces of rubble taken off.
  const size_t perBox = Meshes::Box()->positions.size();
  auto bricks = [&](size_t look) { return looks[look]->positions.size() / perBox - 3 * look; };  // less the rubble
  for (size_t i = 1; i < 4; ++i) EXPECT_LT(bricks(i), bricks(i - 1)) << "look " << i;
  EXPECT_GT(bricks(3), 0u);
}

}  // namespace
}  // namespace ts::testing
