// An arena built into a scene: static colliders where the obstacles are, a navmesh, and
// agents whose kinematic bodies follow them.
#include "battle/core/base_tank.h"
#include "battle/session/arena_scene.h"
#include "content/json_reader.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/physics.h"
#include "tests/support/engine_fixture.h"

namespace ts::testing {
namespace {

class ArenaSceneTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    arena = LoadArena(ContentDir() / "arenas" / "outpost.json", LoadLevelPieceNames(ContentDir()));
    build = BuildArenaScene(*engine, arena);
  }
  Arena arena;
  ArenaBuild build;
};

TEST_F(ArenaSceneTest, ObstaclesAndGroundAreStaticColliders) {
  ASSERT_TRUE(build.nav) << build.nav.error;
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 10, 23}, Vector3::down(), hit, 20));
  EXPECT_NEAR(hit.point.y, arena.groundHeight, 1e-3);
  EXPECT_EQ(hit.collider->gameObject().name, "Ground");
  // The north bunker spans z 6.5 .. 9.5 at x = -12.
  ASSERT_TRUE(Physics::Raycast({-12, 1.5f, 0}, Vector3::forward(), hit, 20, LayerMask::GetMask({"Default"})));
  EXPECT_NEAR(hit.point.z, 6.5f, 1e-2);
  EXPECT_EQ(hit.collider->gameObject().name, "Obstacle0");
  // The border stops a shot at the edge of the 60 x 60 ground.
  ASSERT_TRUE(Physics::Raycast({0, 1.5f, -20}, Vector3::right(), hit, 100));  // a clear row
  EXPECT_NEAR(hit.point.x, 30, 1e-2);
}

TEST_F(ArenaSceneTest, AgentCarriesItsKinematicBody) {
  GameObject* tank = engine->CreateObject("Tank");
  tank->SetLayer(LayerMask::NameToLayer("Enemies"));
  tank->transform().SetPosition({0, 0, 20});
  auto* body = tank->AddComponent<Rigidbody>();
  body->SetIsKinematic(true);
  tank->AddComponent<BoxCollider>()->SetSize({2, 1.5f, 3});
  auto* agent = tank->AddComponent<NavMeshAgent>();
  agent->speed = 6;
  Frames(1);
  ASSERT_TRUE(agent->SetDestination({20, 0, 20}));
  Seconds(5);
  Vector3 p = tank->transform().position();
  EXPECT_LT(Vector3::Distance(p, {20, 0, 20}), 1.0f);
  auto found = Physics::OverlapSphere(p + Vector3::up() * 0.5f, 0.5f, LayerMask::GetMask({"Enemies"}));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(&found[0]->gameObject(), tank);
  EXPECT_TRUE(Physics::OverlapSphere({0, 0.5f, 20}, 0.5f, LayerMask::GetMask({"Enemies"})).empty());
}

TEST_F(ArenaSceneTest, MissingLevelPieceTemplateIsReported) {
  Arena a = arena;
  a.pieces = {{"NoSuchPiece", {0, 0, 0}, 0}};
  ArenaBuild b = BuildArenaScene(*engine, a);
  EXPECT_EQ(b.missingPieces, 1);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "no template 'NoSuchPiece'"));
}

// The outpost's crates are a 4 x 2 x 4 box at (0, -12) turned 45 degrees; the depot is an
// L-shaped polygon 3 tall whose notch (0..4, 0..4) is free ground.
TEST_F(ArenaSceneTest, WhatIsInsideASolid) {
  struct Case {
    Vector3 at;
    const char* solid;  // nullptr: free
  } cases[] = {
      {{0, 0, 20}, nullptr},        {{0, 0.5f, -12}, "obstacle 2"}, {{0, 0, -13.9f}, "obstacle 2"},
      {{0, 0, -15}, nullptr},       {{0, 2.5f, -12}, nullptr},       {{-18, 0, -10}, "obstacle 3"},
      {{-2, 0, 2}, "obstacle 6"},   {{2, 0, 2}, nullptr},            {{31, 0, 0}, "the border"},
      {{0, 0, -29.9f}, nullptr},    {{0, 0, -30.5f}, "the border"},
  };
  for (const Case& c : cases) {
    std::optional<std::string> s = SolidAt(arena, c.at);
    EXPECT_EQ(s.value_or("free"), c.solid ? c.solid : "free") << c.at.x << " " << c.at.y << " " << c.at.z;
  }
}

// A tank that goes from free ground into an obstacle or the border (teleported, or pushed
// through a face of the surface colliders) is put back on the ground; the others stay.
TEST_F(ArenaSceneTest, ATankInsideASolidIsPutBackOnTheGround) {
  auto tankAt = [&](const char* name, Vector3 p) {
    GameObject* t = engine->CreateObject(name);
    t->transform().SetPosition(p);
    t->AddComponent<BaseTank>();
    t->AddComponent<Rigidbody>()->SetUseGravity(false);
    t->AddComponent<BoxCollider>()->SetSize({1.6f, 1.2f, 2});
    return t;
  };
  GameObject* free = tankAt("Free", {0, 0, 20});
  GameObject* crates = tankAt("InCrates", {0.3f, 0, -16});
  GameObject* beyond = tankAt("Beyond", {28, 0, 5});
  GameObject* placed = tankAt("PlacedOutside", {40, 0, 0});
  Frames(2);
  // A teleport into the crates; a push through the border wall.
  crates->GetComponent<Rigidbody>()->SetPosition({0.3f, 0, -12});
  crates->transform().SetPosition({0.3f, 0, -12});
  crates->GetComponent<Rigidbody>()->SetVelocity({0, 0, 5});
  beyond->GetComponent<Rigidbody>()->SetPosition({33, 0, 5});
  beyond->transform().SetPosition({33, 0, 5});
  auto* guard = build.root->GetComponent<ArenaGroundGuard>();
  ASSERT_NE(guard, nullptr);
  // The guard looks every 0.2 s.
  for (int i = 0; i < 30 && guard->putBack < 2; ++i) Frames(1);
  EXPECT_EQ(guard->putBack, 2);
  for (GameObject* t : {crates, beyond}) {
    const Vector3 p = t->transform().position();
    EXPECT_FALSE(SolidAt(arena, p)) << t->name << " at " << p.x << " " << p.z;
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition(p, hit, 0.5f, NavMesh::AllAreas)) << t->name;
  }
  // Stopped (it drove in at 5): what is left is at most a contact's push in the step after.
  EXPECT_LT(crates->GetComponent<Rigidbody>()->velocity().magnitude(), 0.5f) << "stopped";
  auto flat = [](GameObject* t) { return Vector2{t->transform().position().x, t->transform().position().z}; };
  EXPECT_LT(Vector2::Distance(flat(beyond), {29, 5}), 1.5f);
  EXPECT_LT(Vector2::Distance(flat(free), {0, 20}), 1e-3) << "a tank on the ground stays";
  EXPECT_LT(Vector2::Distance(flat(placed), {40, 0}), 1e-3) << "one that never stood on the ground is left alone";
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "tank 'InCrates' was inside obstacle 2 of arena outpost at ("));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "tank 'Beyond' was inside the border"));
}

}  // namespace
}  // namespace ts::testing
