// The shipped arenas as battlefields: every spawn area reaches the middle where the hero
// starts, and the obstacles block enough sight lines and bend enough paths that cover
// and flanking mean something.
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "content/arena.h"
#include "battle/session/level_scene.h"
#include "battle/session/arena_scene.h"
#include "content/json_reader.h"
#include "platform/nav/nav_mesh.h"
#include "platform/physics/physics.h"
#include "tests/support/engine_fixture.h"

namespace ts::testing {
namespace {

class ArenaLayoutTest : public EngineFixture {};

Vector3 AreaCentre(const ArenaArea& a) {
  Vector2 c;
  for (Vector2 p : a.points) c = c + p;
  c = c / float(a.points.size());
  return {c.x, 0, c.y};
}

TEST_F(ArenaLayoutTest, SpawnAreasReachTheMiddleAndObstaclesMatter) {
  std::vector<Arena> arenas = LoadAllArenas(ContentDir());
  EXPECT_GE(arenas.size(), 6u);
  for (const Arena& arena : arenas) {
    SCOPED_TRACE(arena.name);
    NewEngine();
    ArenaBuild build = BuildArenaScene(*engine, arena);
    ASSERT_TRUE(build.nav) << build.nav.error;
    Frames(1);

    // The hero starts near the middle (closed obstacles leave unreachable islands of mesh
    // inside them, so take the first candidate that the first spawn area reaches).
    const ArenaArea* first = nullptr;
    for (const ArenaArea& a : arena.areas)
      if (a.area == kAreaSpawn && !first) first = &a;
    ASSERT_NE(first, nullptr);
    NavMeshHit hit;
    std::optional<Vector3> middle;
    for (Vector3 c : {Vector3(0, 0, 0), Vector3(0, 0, 6), Vector3(6, 0, 0), Vector3(0, 0, -6), Vector3(-6, 0, 0)}) {
      NavMeshPath path;
      if (NavMesh::SamplePosition(c, hit, 1, NavMesh::AllAreas) &&
          NavMesh::CalculatePath(AreaCentre(*first), hit.position, NavMesh::AllAreas, path) &&
          path.status == NavMeshPathStatus::PathComplete) {
        middle = hit.position;
        break;
      }
    }
    ASSERT_TRUE(middle) << "no free ground near the middle that the spawn area reaches";

    int spawns = 0;
    for (const ArenaArea& a : arena.areas) {
      if (a.area != kAreaSpawn) continue;
      ++spawns;
      NavMeshPath path;
      ASSERT_TRUE(NavMesh::CalculatePath(AreaCentre(a), *middle, NavMesh::AllAreas, path));
      EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete)
          << "from the spawn area at " << AreaCentre(a).x << ", " << AreaCentre(a).z;
    }
    EXPECT_GT(spawns, 0);

    // Sample pairs of walkable points on a grid: a fair share of them must not see each
    // other at aiming height, and the way between some of them must bend around cover.
    int pairs = 0, blocked = 0, detours = 0;
    std::vector<Vector3> points;
    for (float x = -arena.size.x * 0.4f; x <= arena.size.x * 0.4f; x += arena.size.x * 0.1f)
      for (float z = -arena.size.y * 0.4f; z <= arena.size.y * 0.4f; z += arena.size.y * 0.1f)
        if (NavMesh::SamplePosition({x, 0, z}, hit, 0.3f, NavMesh::AllAreas)) points.push_back(hit.position);
    ASSERT_GT(points.size(), 20u);
    for (size_t i = 0; i < points.size(); i += 3) {
      for (size_t j = i + 1; j < points.size(); j += 2) {
        Vector3 a = points[i] + Vector3::up(), b = points[j] + Vector3::up();
        float d = Vector3::Distance(a, b);
        if (d < 8) continue;
        ++pairs;
        if (Physics::Raycast(a, b - a, d, LayerMask::GetMask({"Default"}))) ++blocked;
        NavMeshPath path;
        if (NavMesh::CalculatePath(points[i], points[j], NavMesh::AllAreas, path) && path.corners.size() > 2) ++detours;
      }
    }
    ASSERT_GT(pairs, 50);
    EXPECT_GT(float(blocked) / float(pairs), 0.3f) << blocked << " of " << pairs << " sight lines blocked";
    EXPECT_GT(float(detours) / float(pairs), 0.3f) << detours << " of " << pairs << " paths bend";
  }
}

TEST_F(ArenaLayoutTest, EveryLevelsHeroStartsWhereItsEnemiesCanReachIt) {
  LevelScenes levels = LoadLevelScenes(ContentDir());
  std::set<std::string> arenas;
  for (const LevelSceneDef& level : levels.levels) {
    SCOPED_TRACE(level.nameScene);
    arenas.insert(level.arena);
    NewEngine();
    ArenaBuild build = BuildArenaScene(*engine, *levels.FindArena(level.arena));
    ASSERT_TRUE(build.nav) << build.nav.error;
    NavMeshHit hit;
    Vector3 spawn(level.heroSpawn.x, 0, level.heroSpawn.y);
    ASSERT_TRUE(NavMesh::SamplePosition(spawn, hit, 0.5f, NavMesh::AllAreas)) << "the hero starts off the mesh";
    for (const ArenaArea& a : levels.FindArena(level.arena)->areas) {
      if (a.area != kAreaSpawn) continue;
      NavMeshPath path;
      ASSERT_TRUE(NavMesh::CalculatePath(AreaCentre(a), hit.position, NavMesh::AllAreas, path));
      EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    }
  }
  EXPECT_GE(arenas.size(), 6u) << "distinct arenas among the levels";
}

}  // namespace
}  // namespace ts::testing
