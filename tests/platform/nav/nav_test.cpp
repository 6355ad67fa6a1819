// Navigation: bake and cache, queries, agents, on a small arena built in code.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "content/arena.h"
#include "platform/files.h"
#include "platform/world_hash.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/navigation_system.h"
#include "tests/support/engine_fixture.h"

namespace ts {
namespace {

using ts::testing::EngineFixture;

// center and size are in world units and size is the full extent, so Box({0, 1, 0}, {2, 2, 20})
// covers x -1..1, y 0..2 and z -10..10 and stands on the ground.
ArenaObstacle Box(Vector3 center, Vector3 size) {
  ArenaObstacle o;
  o.shape = ObstacleShape::Box;
  o.center = center;
  o.size = size;
  return o;
}

// 40 x 40 ground; a wall along z from -10 to 10 at x = 0; a closed pen around (10, 10)
// whose inside is ground nobody can reach; a spawn area at x -16..-8, z 8..16.
Arena TestArena() {
  Arena a;
  a.name = "nav-test";
  a.size = {40, 40};
  a.obstacles.push_back(Box({0, 1, 0}, {2, 2, 20}));
  // The four pen walls meet at the corners: two cover x 6..14 at z 6..7 and z 13..14, and two
  // close the sides over z 7..13. Inside, ground is left after the agent radius is taken off, but
  // it is an island in the mesh.
  a.obstacles.push_back(Box({10, 1, 6.5f}, {8, 2, 1}));
  a.obstacles.push_back(Box({10, 1, 13.5f}, {8, 2, 1}));
  a.obstacles.push_back(Box({6.5f, 1, 10}, {1, 2, 6}));
  a.obstacles.push_back(Box({13.5f, 1, 10}, {1, 2, 6}));
  ArenaArea spawn;
  spawn.area = kAreaSpawn;
  // The points are x and z pairs that enclose 8 by 8 units, the surface of 64 that the triangle
  // test adds up.
  spawn.points = {{-16, 8}, {-8, 8}, {-8, 16}, {-16, 16}};
  a.areas.push_back(spawn);
  return a;
}

class NavTest : public EngineFixture {
 protected:
  void SetUp() override {
    // The base SetUp has to come first, because Install adds a system to the engine the fixture
    // provides.
    EngineFixture::SetUp();
    Install();
  }
  void Install() {
    // The engine owns the system; nav is a plain pointer into it and is stale once the system is
    // removed or the engine replaced.
    nav = &engine->AddSystem(std::make_unique<NavigationSystem>());
    NavLoadResult r = nav->Load(ArenaNavSource(TestArena()));
    ASSERT_TRUE(r.ok) << r.error;
  }
  NavMeshAgent* SpawnAgent(Vector3 at, float stoppingDistance = 0) {
    GameObject* go = engine->CreateObject("tank");
    // The position is set before the agent is added, so the agent is placed on the mesh at this
    // spot and not at the object's default position.
    go->transform().SetPosition(at);
    auto* a = go->AddComponent<NavMeshAgent>();
    // With speed 5 and acceleration 20 an agent is at full speed, or at rest again, after about
    // 0.25 s; the waiting times in the tests below are built on these numbers.
    a->speed = 5;
    a->acceleration = 20;
    a->stoppingDistance = stoppingDistance;
    return a;
  }
  // Distance on the ground plane, leaving out height, so small height differences between the mesh
  // and the target do not count.
  static float Flat(Vector3 a, Vector3 b) { return Vector2::Distance({a.x, a.z}, {b.x, b.z}); }

  NavigationSystem* nav = nullptr;
};

TEST_F(NavTest, PathAroundAWallTurnsAtTheWallsCorner) {
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({-10, 0, 2}, {10, 0, 2}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
  // A path has its start and end as corners, so a detour needs at least a third one.
  ASSERT_GE(path.corners.size(), 3u);
  EXPECT_NEAR(path.corners.front().x, -10, 0.05f);
  EXPECT_NEAR(path.corners.back().x, 10, 0.05f);
  // The wall (x -1..1, z -10..10) grown by the agent radius of 1: its end at z = 11.
  Vector3 bend = path.corners[1];
  EXPECT_LE(std::fabs(bend.x), 2.5f) << ToString(bend);
  EXPECT_GT(bend.z, 10.0f) << ToString(bend);
  EXPECT_LT(bend.z, 11.8f) << ToString(bend);

  // A straight line when nothing is in the way.
  ASSERT_TRUE(NavMesh::CalculatePath({-10, 0, -15}, {10, 0, -15}, NavMesh::AllAreas, path));
  // This also shows that the path object can be used again: the corners of the earlier search are
  // replaced, not added to.
  EXPECT_EQ(path.corners.size(), 2u);
}

TEST_F(NavTest, PathToUnreachableGroundIsPartialAndEndsNearest) {
  NavMeshPath path;
  // A partial path still counts as found, so the return value alone does not tell whether the
  // target can be reached; the status does.
  ASSERT_TRUE(NavMesh::CalculatePath({-10, 0, -15}, {10, 0, 10}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
  // The pen's outside (walls at 6..14 grown by 1) is 5 units from its middle.
  EXPECT_NEAR(Flat(path.corners.back(), {10, 0, 10}), 5.0f, 0.4f);
}

TEST_F(NavTest, SamplePositionReachesTheEdgeOnlyWithinMaxDistance) {
  NavMeshHit hit;
  ASSERT_TRUE(NavMesh::SamplePosition({30, 0, -15}, hit, 20, NavMesh::AllAreas));
  // The edge is measured and not assumed, because the bake may put it up to 0.3 off the ideal 19.
  // The cases below are laid out from the measured value, so the limits can be tested closely.
  const float edge = hit.position.x;  // the ground ends at 20, eroded by the radius
  EXPECT_NEAR(edge, 19.0f, 0.3f);
  EXPECT_NEAR(hit.position.y, 0.0f, 0.05f);

  // The limit is inclusive: 2 beyond the edge with a reach of 2 is found, 2.5 is not. A point on
  // the mesh is found even with a reach of 0, as in the last two cases.
  struct Case {
    float beyond, maxDistance;
    bool found;
  } cases[] = {{4, 2, false}, {2, 2, true}, {1.5f, 2, true}, {2.5f, 2, false}, {0, 0, true}, {-3, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("beyond " + std::to_string(c.beyond) + " max " + std::to_string(c.maxDistance));
    bool found = NavMesh::SamplePosition({edge + c.beyond, 0, -15}, hit, c.maxDistance, NavMesh::AllAreas);
    EXPECT_EQ(found, c.found);
    if (found) {
      // A point beyond the edge is pulled back to it, and a point on the mesh stays where it is:
      // for -3 the result is edge - 3.
      EXPECT_NEAR(hit.position.x, std::min(edge, edge + c.beyond), 0.02f);
      EXPECT_LE(hit.distance, c.maxDistance + 1e-3f);
    }
  }
  // Height counts: 1 above the surface is not within 0.5.
  EXPECT_FALSE(NavMesh::SamplePosition({5, 1, -15}, hit, 0.5f, NavMesh::AllAreas));
  // Area masks: only spawn ground, found from a walkable point 3 units off it.
  int spawnMask = 1 << NavMesh::GetAreaFromName("Spawn");
  // From z 5 the spawn area begins 3 units away at z 8, so a reach of 2 fails and 3.5 succeeds,
  // although walkable ground lies right at the point.
  EXPECT_FALSE(NavMesh::SamplePosition({-12, 0, 5}, hit, 2, spawnMask));
  ASSERT_TRUE(NavMesh::SamplePosition({-12, 0, 5}, hit, 3.5f, spawnMask));
  // The hit reports the area it landed on as a single bit, not the mask that was asked for.
  EXPECT_EQ(hit.mask, spawnMask);
  EXPECT_NEAR(hit.position.z, 8, 0.05f);
}

TEST_F(NavTest, AreaNames) {
  EXPECT_EQ(NavMesh::GetAreaFromName("Walkable"), 0);
  EXPECT_EQ(NavMesh::GetAreaFromName("Not Walkable"), 1);
  EXPECT_EQ(NavMesh::GetAreaFromName("Jump"), 2);
  EXPECT_EQ(NavMesh::GetAreaFromName("Spawn"), 3);
  // An unknown name gives -1, so check the result before using it as a shift count: 1 << -1 is
  // undefined.
  EXPECT_EQ(NavMesh::GetAreaFromName("Lava"), -1);
}

TEST_F(NavTest, SpawnTrianglesAreExactlyThoseUnderTheSpawnVolume) {
  NavMeshTriangulation t = NavMesh::CalculateTriangulation();
  // Three indices belong to each area entry, so triangle i uses indices i * 3 to i * 3 + 2.
  ASSERT_EQ(t.indices.size(), t.areas.size() * 3);
  float spawnSurface = 0;
  int spawnTriangles = 0;
  for (size_t i = 0; i < t.areas.size(); ++i) {
    Vector3 a = t.vertices[size_t(t.indices[i * 3])], b = t.vertices[size_t(t.indices[i * 3 + 1])],
            c = t.vertices[size_t(t.indices[i * 3 + 2])];
    // The middle of the triangle decides which side of the boundary it belongs to, as its corners
    // may lie exactly on the border shared with its neighbours.
    Vector3 m = (a + b + c) / 3.0f;
    bool inside = m.x > -16 && m.x < -8 && m.z > 8 && m.z < 16;
    if (t.areas[i] == kAreaSpawn) {
      ++spawnTriangles;
      EXPECT_TRUE(inside) << "spawn triangle centred at " << ToString(m);
      // A middle inside the volume is not enough, since a large triangle could still reach out of
      // it; every corner must be inside too, to within 0.01.
      for (Vector3 v : {a, b, c}) {
        EXPECT_GE(v.x, -16.01f);
        EXPECT_LE(v.x, -7.99f);
        EXPECT_GE(v.z, 7.99f);
        EXPECT_LE(v.z, 16.01f);
      }
      // Half the cross product on the x and z axes is the triangle's ground area. fabs makes the
      // sum independent of the winding order.
      spawnSurface += 0.5f * std::fabs((a.z - b.z) * (a.x - c.x) - (a.x - b.x) * (a.z - c.z));
    } else {
      EXPECT_EQ(t.areas[i], kAreaWalkable);
      EXPECT_FALSE(inside) << "walkable triangle centred at " << ToString(m) << " inside the spawn volume";
    }
  }
  EXPECT_GT(spawnTriangles, 0);
  // The total guards against missing pieces, which the check of each triangle alone would not
  // notice: 8 x 8 = 64.
  EXPECT_NEAR(spawnSurface, 64.0f, 0.5f);
}

TEST_F(NavTest, AgentArrivesAndStopsWithinStoppingDistance) {
  for (float sd : {0.0f, 2.0f}) {
    SCOPED_TRACE("stoppingDistance " + std::to_string(sd));
    NavMeshAgent* a = SpawnAgent({-10, 0, -15}, sd);
    Frames(1);
    ASSERT_TRUE(a->SetDestination({10, 0, -15}));
    EXPECT_TRUE(a->hasPath());
    float last = a->remainingDistance();
    EXPECT_NEAR(last, 20.0f, 0.1f);
    // Each half second covers about 2.5 units at full speed, and a little less in the first while
    // the agent speeds up; more than 1 is demanded. After these 2 s it is about half way and not
    // yet braking.
    for (int s = 0; s < 4; ++s) {  // 5 units per second for 20 units
      Seconds(0.5f);
      float now = a->remainingDistance();
      EXPECT_LT(now, last - 1.0f);
      last = now;
    }
    // 20 units need a little over 4 s, and 6 s have run by the end of this wait.
    Seconds(4);
    Vector3 p = a->transform().position();
    EXPECT_LE(Flat(p, {10, 0, -15}), sd + 0.05f);
    // The lower bound catches an agent that runs on past its stopping distance: with 2 it must
    // rest between 1.9 and 2.05 units from the target.
    EXPECT_GE(Flat(p, {10, 0, -15}), sd - 0.1f);
    EXPECT_LT(a->velocity().magnitude(), 0.01f);
    EXPECT_LE(a->remainingDistance(), sd + 0.05f);
    EXPECT_EQ(a->hasPath(), sd > 0);  // a path followed to its very end is done
    // Turned towards the direction of travel (+X).
    EXPECT_NEAR(a->transform().eulerAngles().y, 90.0f, 1.0f);
    // The agent is removed, and a frame run, before the next round, so the second agent does not
    // meet the first on the same line.
    engine->Destroy(&a->gameObject());
    Frames(1);
  }
}

TEST_F(NavTest, AgentGoesRoundTheWall) {
  NavMeshAgent* a = SpawnAgent({-10, 0, 2});
  Frames(1);
  ASSERT_TRUE(a->SetDestination({10, 0, 2}));
  float minAbsX = 100;
  for (int i = 0; i < 60 * 12; ++i) {
    Frames(1);
    Vector3 p = a->transform().position();
    // Only positions beside the wall are measured. Past its ends, at z beyond 10, the agent has to
    // cross x = 0 to reach the other side.
    if (std::fabs(p.z) < 10) minAbsX = std::min(minAbsX, std::fabs(p.x));
  }
  EXPECT_LT(Flat(a->transform().position(), {10, 0, 2}), 0.05f);
  EXPECT_GE(minAbsX, 1.5f);  // never through the wall (x -1..1) nor its clearance
}

TEST_F(NavTest, StoppedAgentHaltsAndKeepsItsPath) {
  NavMeshAgent* a = SpawnAgent({-10, 0, -15});
  Frames(1);
  ASSERT_TRUE(a->SetDestination({10, 0, -15}));
  Seconds(1);
  a->SetIsStopped(true);
  // Braking from 5 at 20 units per second squared takes about 0.25 s, so the position read after
  // this second is a resting one.
  Seconds(1);  // brakes
  Vector3 held = a->transform().position();
  Seconds(1);
  EXPECT_LT(Flat(a->transform().position(), held), 1e-4f);
  EXPECT_TRUE(a->hasPath());
  EXPECT_TRUE(a->isStopped());
  // The remaining distance is still measured from where the agent stands, so the kept path has not
  // been reset to its full 20 units.
  EXPECT_NEAR(a->remainingDistance(), Flat(held, {10, 0, -15}), 0.05f);
  EXPECT_LT(a->velocity().magnitude(), 1e-4f);
  // Clearing the flag is enough to go on; no new destination is given, so arrival proves that the
  // old path was used.
  a->SetIsStopped(false);
  Seconds(5);
  EXPECT_LT(Flat(a->transform().position(), {10, 0, -15}), 0.05f);
}

TEST_F(NavTest, WarpMovesWithoutAPath) {
  NavMeshAgent* a = SpawnAgent({-10, 0, -15});
  Frames(1);
  ASSERT_TRUE(a->SetDestination({10, 0, -15}));
  Seconds(0.5f);
  // The target is 0.3 above the ground; Warp accepts it and puts the object down on the mesh.
  ASSERT_TRUE(a->Warp({5, 0.3f, 15}));
  EXPECT_LT(Flat(a->transform().position(), {5, 0, 15}), 1e-3f);
  EXPECT_NEAR(a->transform().position().y, 0.0f, 0.05f);
  EXPECT_FALSE(a->hasPath());
  // Without a path the remaining distance is 0, so game code that tests arrival by distance alone
  // should look at hasPath as well.
  EXPECT_EQ(a->remainingDistance(), 0.0f);
  // The second of waiting shows that the old destination was dropped with the path: the agent does
  // not set off again.
  Seconds(1);
  EXPECT_LT(Flat(a->transform().position(), {5, 0, 15}), 1e-3f);
  EXPECT_FALSE(a->Warp({100, 0, 100}));  // nowhere near the mesh
}

TEST_F(NavTest, DestinationOffTheMeshLeadsToTheNearestReachablePoint) {
  // Inside the wall, x 0 is as far from the clear ground at x -2 as from that at x 2, and the side
  // the agent comes from is expected. Beyond the ground, the edge at -20 less the radius of 1
  // gives -19.
  struct Case {
    Vector3 target, expected;
    NavMeshPathStatus status;
  } cases[] = {
      {{0, 0, -5}, {-2, 0, -5}, NavMeshPathStatus::PathComplete},   // inside the wall
      {{-25, 0, -15}, {-19, 0, -15}, NavMeshPathStatus::PathComplete},  // beyond the ground
      {{10, 0, 10}, {}, NavMeshPathStatus::PathPartial},             // inside the closed pen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToString(c.target));
    NavMeshAgent* a = SpawnAgent({-10, 0, -15});
    Frames(1);
    ASSERT_TRUE(a->SetDestination(c.target));
    Seconds(10);
    EXPECT_EQ(a->pathStatus(), c.status);
    Vector3 p = a->transform().position();
    // The pen case has no single expected point, only a distance: the rim of the clearance is 5
    // units from the middle, so the empty expected value is not used.
    if (c.status == NavMeshPathStatus::PathPartial) EXPECT_NEAR(Flat(p, c.target), 5.0f, 0.4f);
    else EXPECT_LT(Flat(p, c.expected), 0.3f) << ToString(p);
    EXPECT_LT(a->velocity().magnitude(), 0.01f);
    engine->Destroy(&a->gameObject());
    Frames(1);
  }
}

// Both agents use the same line in opposite directions, so each has to give way for either to
// arrive.
TEST_F(NavTest, AgentsKeepClearOfEachOther) {
  NavMeshAgent* a = SpawnAgent({-10, 0, -15});
  NavMeshAgent* b = SpawnAgent({10, 0, -15});
  a->radius = b->radius = 0.8f;
  Frames(1);
  ASSERT_TRUE(a->SetDestination({10, 0, -15}));
  ASSERT_TRUE(b->SetDestination({-10, 0, -15}));
  float closest = 100;
  for (int i = 0; i < 60 * 10; ++i) {
    Frames(1);
    closest = std::min(closest, Flat(a->transform().position(), b->transform().position()));
  }
  // Touching circles would be 1.6 apart; avoidance is allowed to let them overlap by up to 0.4 but
  // not to pass through one another.
  EXPECT_GT(closest, 1.2f);  // radii 0.8 + 0.8
  EXPECT_LT(Flat(a->transform().position(), {10, 0, -15}), 0.5f);
  EXPECT_LT(Flat(b->transform().position(), {-10, 0, -15}), 0.5f);
}

TEST_F(NavTest, DisabledAgentLeavesItsObjectAloneAndIsPlacedBackOnEnable) {
  NavMeshAgent* a = SpawnAgent({-10, 0, -15});
  Frames(1);
  ASSERT_TRUE(a->SetDestination({10, 0, -15}));
  Seconds(0.5f);
  a->SetEnabled(false);
  EXPECT_FALSE(a->isOnNavMesh());
  a->transform().SetPosition({3, 1.5f, -12});
  Seconds(1);
  // The comparison is exact, height included: while disabled, the agent neither moves the object
  // nor pulls it down to the ground.
  EXPECT_EQ(a->transform().position(), Vector3(3, 1.5f, -12));
  EXPECT_FALSE(a->SetDestination({0, 0, -15}));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "SetDestination"));

  a->SetEnabled(true);
  EXPECT_TRUE(a->isOnNavMesh());
  // The path is lost by disabling; game code has to set the destination again after enabling.
  EXPECT_FALSE(a->hasPath());
  Vector3 p = a->transform().position();
  EXPECT_LT(Flat(p, {3, 0, -12}), 1e-3f);
  EXPECT_NEAR(p.y, 0.0f, 0.05f);
}

TEST_F(NavTest, MovedObjectTakesItsAgentAlong) {
  NavMeshAgent* a = SpawnAgent({-10, 0, -15});
  Frames(1);
  ASSERT_TRUE(a->SetDestination({10, 0, -15}));
  Seconds(0.5f);
  a->transform().SetPosition({-5, 0, 15});  // a game-code teleport
  // The target is about 34 units away in a straight line, and the wall stands between. At 5 units
  // per second that takes nearly 7 s at least, and the old destination must have outlived the
  // jump.
  Seconds(8);
  EXPECT_LT(Flat(a->transform().position(), {10, 0, -15}), 0.05f);
}

TEST_F(NavTest, TurnsAndNudgesByGameCodeKeepThePath) {
  NavMeshAgent* a = SpawnAgent({-10, 0, -15});
  // With rotation updates on, the agent would turn the object along its path and overwrite the
  // angles set in the loop.
  a->updateRotation = false;
  Frames(1);
  ASSERT_TRUE(a->SetDestination({10, 0, -15}));
  // The count is taken after the first search, so any later increase would be a search caused by
  // the turns or the push.
  uint64_t searches = nav->stats().pathSearches;
  for (int i = 0; i < 30; ++i) {
    a->transform().SetEulerAngles({0, float(i) * 10, 0});  // the game turns the hull itself
    // Half a unit is a nudge that the agent takes in its stride, in contrast to the jump of some
    // 30 units in the test above.
    if (i == 10) a->transform().SetPosition(a->transform().position() + Vector3(0, 0, 0.5f));  // a push
    Frames(1);
    ASSERT_TRUE(a->hasPath());
    ASSERT_FALSE(a->pathPending());
  }
  EXPECT_EQ(nav->stats().pathSearches, searches);
  // The last turn is 29 x 10 = 290 degrees, and nothing has altered it since.
  EXPECT_NEAR(a->transform().eulerAngles().y, 290.0f, 0.01f);
  Seconds(5);
  EXPECT_LT(Flat(a->transform().position(), {10, 0, -15}), 0.05f);
}

TEST_F(NavTest, ManyRequestsInOneTickAreSpreadOverFrames) {
  // The fixture's system is replaced because the search budget is given at construction. nav must
  // be pointed at the new one, and the mesh loaded again.
  engine->RemoveSystem(nav);
  nav = &engine->AddSystem(std::make_unique<NavigationSystem>(NavigationConfig{.pathIterationsPerFrame = 60}));
  ASSERT_TRUE(nav->Load(ArenaNavSource(TestArena())).ok);
  std::vector<NavMeshAgent*> agents;
  // The agents stand in three rows of ten, 1 unit apart along x from -15 to -6 and with 2 units
  // between the rows.
  for (int i = 0; i < 30; ++i) agents.push_back(SpawnAgent({-15.0f + float(i % 10), 0, -17.0f + float(i / 10) * 2}));
  Frames(1);
  for (NavMeshAgent* a : agents) ASSERT_TRUE(a->SetDestination({15, 0, 15}));
  // This count is made before another frame runs, so requests that did not fit the budget are
  // still waiting.
  int pending = 0;
  for (NavMeshAgent* a : agents) pending += a->pathPending() ? 1 : 0;
  EXPECT_GT(pending, 0);
  EXPECT_GT(nav->stats().maxQueuedRequests, 0);
  // A waiting request reads as infinitely far, so a test for arrival by distance cannot succeed
  // before the path exists.
  EXPECT_EQ(agents[29]->remainingDistance(), INFINITY);
  // The 600 frames are only a limit against hanging; the loop ends as soon as no request is
  // waiting.
  for (int f = 0; f < 600 && pending > 0; ++f) {
    Frames(1);
    pending = 0;
    for (NavMeshAgent* a : agents) pending += a->pathPending() ? 1 : 0;
  }
  EXPECT_EQ(pending, 0);
  for (NavMeshAgent* a : agents) EXPECT_TRUE(a->hasPath());
}

TEST_F(NavTest, TemplatesCopySettingsNotState) {
  GameObject* tmpl = engine->CreateTemplate("enemy");
  auto* ta = tmpl->AddComponent<NavMeshAgent>();
  ta->speed = 7;
  ta->stoppingDistance = 3;
  GameObject* go = engine->Instantiate(*tmpl, Vector3(-10, 0, -15), Quaternion::identity());
  auto* a = go->GetComponent<NavMeshAgent>();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->speed, 7);
  EXPECT_EQ(a->stoppingDistance, 3);
  // No frame has run since Instantiate: the copy is placed on the mesh within the call, while the
  // template itself stays off it.
  EXPECT_TRUE(a->isOnNavMesh());
  EXPECT_FALSE(ta->isOnNavMesh());
  Frames(1);
  EXPECT_LT(Flat(a->transform().position(), {-10, 0, -15}), 1e-3f);
  EXPECT_LT(Flat(a->nextPosition(), {-10, 0, -15}), 1e-3f);
}

TEST_F(NavTest, NotWalkableVolumeCutsAHoleKeptClearByTheRadius) {
  Arena a;
  a.name = "hole";
  a.size = {20, 20};
  ArenaArea hole;
  hole.area = kAreaNotWalkable;
  hole.points = {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}};
  a.areas.push_back(hole);
  // Loading again on the same system replaces the mesh of the test arena.
  ASSERT_TRUE(nav->Load(ArenaNavSource(a)).ok);
  NavMeshHit hit;
  // The volume ends at x 2 and the radius of 1 moves the mesh edge to 3. So 2.5 lies outside the
  // volume but still finds nothing, since a reach of 0.2 gets only to 2.7.
  for (float x : {0.0f, 1.9f, 2.5f}) EXPECT_FALSE(NavMesh::SamplePosition({x, 0, 0}, hit, 0.2f, NavMesh::AllAreas)) << x;
  EXPECT_TRUE(NavMesh::SamplePosition({3.2f, 0, 0}, hit, 0.2f, NavMesh::AllAreas));
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, 0}, {6, 0, 0}, NavMesh::AllAreas, path));
  EXPECT_GE(path.corners.size(), 3u);  // round the hole
}

TEST_F(NavTest, NoGroundInsideSolidObstaclesButUnderOneHighEnoughToDriveUnder) {
  // Each shape's inside is far from its walls (more than the sample reach plus the agent
  // radius), so only ground baked inside it can answer there.
  Arena a;
  a.name = "solid";
  a.size = {60, 60};
  a.obstacles.push_back(Box({-15, 2.5f, -15}, {12, 5, 12}));
  ArenaObstacle pillar;
  pillar.shape = ObstacleShape::Cylinder;
  pillar.center = {15, 1.5f, -15};
  pillar.radius = 6;
  pillar.height = 3;
  a.obstacles.push_back(pillar);
  ArenaObstacle ell;  // an L, not convex
  ell.shape = ObstacleShape::Polygon;
  // The foot of the L covers x 5..25 and z 5..13, the upright x 17..25 up to z 25. The two sample
  // points, (11, 9) and (21, 19), are 4 units from the nearest wall, more than the reach of 2 plus
  // the radius of 1.
  ell.points = {{5, 5}, {25, 5}, {25, 25}, {17, 25}, {17, 13}, {5, 13}};
  ell.height = 4;
  a.obstacles.push_back(ell);
  // Centre 4 and height 2 put the roof at y 3 to 5.
  a.obstacles.push_back(Box({-15, 4, 15}, {12, 2, 12}));  // a roof 3 units up: ground below
  ASSERT_TRUE(nav->Load(ArenaNavSource(a)).ok);
  NavMeshHit hit;
  for (Vector3 inside : {Vector3{-15, 0, -15}, Vector3{15, 0, -15}, Vector3{21, 0, 19}, Vector3{11, 0, 9}})
    EXPECT_FALSE(NavMesh::SamplePosition(inside, hit, 2, NavMesh::AllAreas)) << ToString(inside) << " -> " << ToString(hit.position);
  EXPECT_TRUE(NavMesh::SamplePosition({-15, 0, 15}, hit, 0.2f, NavMesh::AllAreas));
  EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.2f, NavMesh::AllAreas));
}

TEST_F(NavTest, AgentEnabledBeforeTheMeshIsPlacedWhenItLoads) {
  nav->Clear();
  NavMeshAgent* a = SpawnAgent({-10, 0.4f, -15});
  EXPECT_FALSE(a->isOnNavMesh());
  // An agent that is not on a mesh refuses a destination and does not keep it for later, so the
  // call is repeated after the load.
  EXPECT_FALSE(a->SetDestination({10, 0, -15}));
  ASSERT_TRUE(nav->Load(ArenaNavSource(TestArena())).ok);
  // Load itself places the agents that are waiting; no frame is needed. The object comes down from
  // 0.4 to the ground at the same time.
  EXPECT_TRUE(a->isOnNavMesh());
  EXPECT_NEAR(a->transform().position().y, 0.0f, 0.05f);
  EXPECT_TRUE(a->SetDestination({10, 0, -15}));
}

TEST_F(NavTest, AreaCostsSteerPathsAndMasksExcludeAreas) {
  // Through the spawn area or round it: dearer spawn ground pushes the path out of it.
  auto spawnShare = [&] {
    NavMeshPath path;
    EXPECT_TRUE(NavMesh::CalculatePath({-17.5f, 0, 12}, {-6.5f, 0, 12}, NavMesh::AllAreas, path));
    float inside = 0;
    for (size_t i = 1; i < path.corners.size(); ++i) {
      Vector3 m = (path.corners[i - 1] + path.corners[i]) * 0.5f;
      // A segment counts with its whole length when its midpoint is inside, so the result is
      // approximate: one straight segment from x -17.5 to -6.5 would count as 11 although only 8
      // units lie in the area.
      if (m.x > -16 && m.x < -8 && m.z > 8 && m.z < 16) inside += Vector3::Distance(path.corners[i - 1], path.corners[i]);
    }
    return inside;
  };
  EXPECT_GT(spawnShare(), 7.0f);
  nav->SetAreaCost(kAreaSpawn, 50);
  EXPECT_LT(spawnShare(), 1.0f);
  // Without the spawn area in the mask, a target inside it is reached only at its rim.
  NavMeshPath path;
  // Clearing the area's bit leaves all other areas usable, so the path may come up to the spawn
  // border at z 8 but not cross it to z 10.
  int mask = NavMesh::AllAreas & ~(1 << kAreaSpawn);
  ASSERT_TRUE(NavMesh::CalculatePath({-12, 0, 2}, {-12, 0, 10}, mask, path));
  EXPECT_NEAR(path.corners.back().z, 8.0f, 0.05f);
}

TEST(NavWithoutSystem, QueriesFail) {
  // No navigation system is added, so the static calls have nothing to ask. They report failure
  // and an invalid path, while area names are still known.
  Engine e;
  NavMeshHit hit;
  NavMeshPath path;
  EXPECT_FALSE(NavMesh::SamplePosition({}, hit, 10, NavMesh::AllAreas));
  EXPECT_FALSE(NavMesh::CalculatePath({}, {1, 0, 1}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
  EXPECT_TRUE(NavMesh::CalculateTriangulation().indices.empty());
  EXPECT_EQ(NavMesh::GetAreaFromName("Spawn"), 3);
}

// ------------------------------------------------------------------ the cache file

class NavCacheTest : public EngineFixture {
 protected:
  // Loads in a new engine with a new system, so a mesh from an earlier load can come back only by
  // way of the file. The file is found by the arena's name alone, which is why an edited arena of
  // the same name meets the old file.
  NavLoadResult LoadFresh(const Arena& arena) {
    NewEngine();
    auto& nav = engine->AddSystem(std::make_unique<NavigationSystem>());
    file = nav.CacheFile(dataDir(), arena.name);
    return nav.Load(ArenaNavSource(arena));
  }
  std::filesystem::path file;
};

TEST_F(NavCacheTest, SecondLoadUsesTheCache) {
  NavLoadResult first = LoadFresh(TestArena());
  ASSERT_TRUE(first.ok);
  EXPECT_FALSE(first.fromCache);
  EXPECT_TRUE(std::filesystem::exists(file));
  NavLoadResult second = LoadFresh(TestArena());
  ASSERT_TRUE(second.ok);
  EXPECT_TRUE(second.fromCache);
  EXPECT_EQ(second.polygons, first.polygons);
  EXPECT_EQ(second.key, first.key);
}

TEST_F(NavCacheTest, DamagedOrStaleFileIsRebuiltNotTrusted) {
  // Damage to the contents or the length is told apart from a sound file that does not fit. Byte 8
  // belongs to the version and byte 16 to the key, so changing them gives "stale" and not
  // "damaged".
  struct Case {
    const char* name;
    std::function<void(std::string&)> spoil;
    const char* logged;
  } cases[] = {
      {"flipped byte", [](std::string& b) { b[b.size() / 2] ^= 0x5a; }, "damaged"},
      {"truncated", [](std::string& b) { b.resize(b.size() - 100); }, "damaged"},
      {"header only", [](std::string& b) { b.resize(20); }, "damaged"},
      {"not a cache", [](std::string& b) { b = std::string(b.size(), 'x'); }, "damaged"},
      {"other key", [](std::string& b) { b[16] ^= 1; }, "stale"},
      {"other version", [](std::string& b) { b[8] = 99; }, "stale"},
  };
  ASSERT_TRUE(LoadFresh(TestArena()).ok);
  std::string good = *ReadFile(file);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bad = good;
    c.spoil(bad);
    ASSERT_TRUE(WriteFileAtomic(file, bad));
    // The warnings of the case before must not satisfy the check for this one.
    log.Clear();
    NavLoadResult r = LoadFresh(TestArena());
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(r.fromCache);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, c.logged)) << (log.lines().empty() ? "" : log.lines()[0].text);
    // The rebuilt file equals the first byte for byte, so the same arena has to bake to the same
    // data each time.
    EXPECT_EQ(*ReadFile(file), good);  // rewritten
    EXPECT_TRUE(LoadFresh(TestArena()).fromCache);
  }
}

TEST_F(NavCacheTest, CacheWriteFailureStillGivesAMesh) {
  // Failing at the rename means the mesh has been baked and the data written, but the file does
  // not appear under its final name.
  SetWriteFaultHook([](WriteStep step, const std::filesystem::path&) { return step == WriteStep::Rename; });
  NavLoadResult r = LoadFresh(TestArena());
  // The hook is cleared before the first ASSERT, which could leave the test early.
  SetWriteFaultHook(nullptr);
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "not written"));
  EXPECT_FALSE(std::filesystem::exists(file));
  NavMeshHit hit;
  EXPECT_TRUE(NavMesh::SamplePosition({-10, 0, -15}, hit, 0.1f, NavMesh::AllAreas));
}

TEST_F(NavCacheTest, EditedArenaIsNotServedTheOldMesh) {
  ASSERT_TRUE(LoadFresh(TestArena()).ok);
  Arena edited = TestArena();
  // The new box covers x -12..-8 and z -17..-13. Its middle was open ground in the old mesh, so a
  // stale mesh would answer the query below.
  edited.obstacles.push_back(Box({-10, 1, -15}, {4, 2, 4}));
  log.Clear();
  NavLoadResult r = LoadFresh(edited);
  ASSERT_TRUE(r.ok);
  EXPECT_FALSE(r.fromCache);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "stale"));
  NavMeshHit hit;
  EXPECT_FALSE(NavMesh::SamplePosition({-10, 0, -15}, hit, 0.5f, NavMesh::AllAreas));  // under the new box
}

TEST_F(NavCacheTest, BothPartitionsBakeTheSameGround) {
  // Both systems are used directly, without an engine, so the queries below go through the objects
  // and not the static NavMesh calls, which could address only one of them.
  NavigationSystem mono, shed;
  ASSERT_TRUE(mono.Load(ArenaNavSource(TestArena())).ok);
  ASSERT_TRUE(shed.Load(ArenaNavSource(TestArena()), NavBakeSettings{.watershed = true}).ok);
  // The settings are part of the key, so a cache baked with one partition is not taken for the
  // other.
  EXPECT_NE(NavSourceKey(ArenaNavSource(TestArena()), {}),
            NavSourceKey(ArenaNavSource(TestArena()), NavBakeSettings{.watershed = true}));
  // The triangles may be cut differently by the two methods, so their total ground area is
  // compared and not their number or corners.
  auto surface = [](const NavMeshTriangulation& t) {
    float s = 0;
    for (size_t i = 0; i < t.areas.size(); ++i) {
      Vector3 a = t.vertices[size_t(t.indices[i * 3])], b = t.vertices[size_t(t.indices[i * 3 + 1])],
              c = t.vertices[size_t(t.indices[i * 3 + 2])];
      s += 0.5f * std::fabs((a.z - b.z) * (a.x - c.x) - (a.x - b.x) * (a.z - c.z));
    }
    return s;
  };
  EXPECT_NEAR(surface(mono.CalculateTriangulation()), surface(shed.CalculateTriangulation()), 2.0f);
  NavMeshPath a, b;
  ASSERT_TRUE(mono.CalculatePath({-10, 0, 2}, {10, 0, 2}, NavMesh::AllAreas, a));
  ASSERT_TRUE(shed.CalculatePath({-10, 0, 2}, {10, 0, 2}, NavMesh::AllAreas, b));
  auto length = [](const NavMeshPath& p) {
    float l = 0;
    for (size_t i = 1; i < p.corners.size(); ++i) l += Vector3::Distance(p.corners[i - 1], p.corners[i]);
    return l;
  };
  EXPECT_NEAR(length(a), length(b), 0.5f);
}

TEST_F(NavCacheTest, BakeOfNothingWalkableFails) {
  Arena a = TestArena();
  // The ground shrinks to 4 by 4 and a box of the same size covers it, which leaves nothing to
  // stand on. The spawn area is cleared because it would lie outside.
  a.size = {4, 4};
  a.obstacles.clear();
  a.areas.clear();
  a.obstacles.push_back(Box({0, 1, 0}, {4, 2, 4}));
  NavLoadResult r = LoadFresh(a);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.empty());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "navmesh bake"));
}

}  // namespace
}  // namespace ts

namespace ts {
namespace {

// The same seed and the same inputs move every agent the same way.
TEST(NavDeterminism, SameRunSameWorld) {
  auto run = [] {
    // Each run has its own data folder, so the second bakes its mesh as the first does and cannot
    // load it from the first run's cache.
    ts::testing::TempDir dir;
    Engine engine(EngineConfig{.seed = 7, .dataDir = dir.path()});
    // The limited search budget makes the order in which requests are served part of what has to
    // repeat.
    auto& nav = engine.AddSystem(std::make_unique<NavigationSystem>(NavigationConfig{.pathIterationsPerFrame = 200}));
    EXPECT_TRUE(nav.Load(ArenaNavSource(TestArena())).ok);
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 24; ++i) {
      GameObject* go = engine.CreateObject("agent");
      // The values in braces are evaluated from left to right, so x is drawn before z. Moving the
      // draws into ordinary function arguments would leave their order to the compiler and could
      // change the run.
      go->transform().SetPosition({engine.random().Range(-18.0f, -4.0f), 0, engine.random().Range(-18.0f, 18.0f)});
      agents.push_back(go->AddComponent<NavMeshAgent>());
    }
    for (int f = 0; f < 300; ++f) {
      // New targets are given at frames 0, 30, 60 and so on up to 270, ten times in 5 s, so agents
      // are sent elsewhere while they are still on the move.
      if (f % 30 == 0)
        for (NavMeshAgent* a : agents) a->SetDestination({engine.random().Range(4.0f, 18.0f), 0, engine.random().Range(-18.0f, 0.0f)});
      engine.Tick(1.0f / 60.0f);
    }
    return WorldHash(engine);
  };
  // One differing bit in the hashed state fails the test, so code that moves agents must not
  // depend on addresses, real time or the order of an unordered container.
  EXPECT_EQ(run(), run());
}

}  // namespace
}  // namespace ts
