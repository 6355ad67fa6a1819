// An arena built into a scene: static colliders where the obstacles are, a navmesh, and
// agents whose kinematic bodies follow them.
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

}  // namespace
}  // namespace ts::testing
