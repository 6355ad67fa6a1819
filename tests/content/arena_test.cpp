// Arena descriptions: loading, the errors bad content gets, and the geometry.
#include "content/arena.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "content/json_reader.h"
#include "tests/support/engine_fixture.h"

namespace ts {
namespace {

using ts::testing::TempDir;

// Writes arena descriptions to temporary files, loads them, and checks the parsed arena, its
// navigation source, its triangle geometry and the errors for bad input. Most tests start from one
// valid description and either use it as it is or replace one passage of its text. Problems
// visible in the description are expected from LoadArena, while a spawn area buried under an
// obstacle shows up only in CheckArenaBakes. The shipped arenas pass through the same load and
// bake steps.
std::filesystem::path Write(const TempDir& dir, const std::string& text, const std::string& name = "arena.json") {
  std::filesystem::path p = dir.path() / name;
  std::ofstream(p) << text;
  return p;
}

// The order of the entries matters, since expected error paths use their indices: obstacle 0 is
// the box, 1 the cylinder, 2 the L-shaped polygon, and area 0 is the spawn, 1 the mud. The edits
// match this text literally, spacing included.
constexpr const char* kValid = R"({
  "name": "yard",
  "size": [40, 30],
  "border": {"height": 2},
  "areaTypes": ["Mud"],
  "obstacles": [
    {"type": "box", "center": [5, 1, 0], "size": [2, 2, 4], "yaw": 30},
    {"type": "cylinder", "center": [-8, 1, 5], "radius": 1.5, "height": 2},
    {"type": "polygon", "points": [[0, 8], [4, 8], [4, 10], [2, 10], [2, 12], [0, 12]], "height": 2}
  ],
  "areas": [
    {"area": "Spawn", "center": [-10, -10], "size": [10, 6]},
    {"area": "Mud", "points": [[10, -12], [16, -12], [16, -6], [13, -9], [10, -6]]}
  ],
  "pieces": [{"template": "Barrel", "position": [1, 0, 1]}]
})";

TEST(ArenaTest, LoadsAValidArena) {
  TempDir dir;
  Arena a = LoadArena(Write(dir, kValid), {"Barrel"});
  EXPECT_EQ(a.name, "yard");
  EXPECT_EQ(a.size, Vector2(40, 30));
  ASSERT_EQ(a.obstacles.size(), 3u);
  EXPECT_EQ(a.obstacles[1].shape, ObstacleShape::Cylinder);
  ASSERT_EQ(a.areas.size(), 2u);
  EXPECT_EQ(a.areas[0].area, kAreaSpawn);
  // Area types declared by the arena are numbered from kFirstCustomArea, and Mud is the first one
  // declared.
  EXPECT_EQ(a.areas[1].area, kFirstCustomArea);
  EXPECT_EQ(a.AreaFromName("Mud"), kFirstCustomArea);
  EXPECT_EQ(BorderWalls(a).size(), 4u);
  ASSERT_EQ(a.pieces.size(), 1u);
  EXPECT_EQ(a.pieces[0].templateName, "Barrel");

  // The concave mud area reaches the bake as convex pieces; the mesh has spawn and mud.
  NavMeshSource src = ArenaNavSource(a);
  // One volume for each of the two areas would give 2, so a higher count shows that Mud was split
  // at its notch at (13, -9).
  EXPECT_GT(src.volumes.size(), 2u);
  EXPECT_EQ(src.extraAreaNames, std::vector<std::string>{"Mud"});
  EXPECT_NO_THROW(CheckArenaBakes(a));
}

// Each case makes one replacement and must end in a ContentError whose path matches exactly and
// whose text contains the expected words. In the case of the spawn area off the ground, a centre
// at x = -18 with a width of 10 reaches -23, beyond the edge at -20 of an arena 40 wide.
TEST(ArenaTest, BadContentNamesFileAndPath) {
  struct Case {
    const char* what;
    std::string from, to;  // replaced in kValid
    const char* path;
    const char* expected;
  } cases[] = {
      {"two-point polygon", R"([[0, 8], [4, 8], [4, 10], [2, 10], [2, 12], [0, 12]])", "[[0, 8], [4, 8]]",
       "/obstacles/2/points", "at least 3 points"},
      {"collinear polygon", R"([[0, 8], [4, 8], [4, 10], [2, 10], [2, 12], [0, 12]])", "[[0, 8], [2, 8], [4, 8]]",
       "/obstacles/2/points", "non-zero area"},
      {"repeated point", R"([[0, 8], [4, 8], [4, 10], [2, 10], [2, 12], [0, 12]])",
       "[[0, 8], [4, 8], [4, 8], [0, 12]]", "/obstacles/2/points", "repeated"},
      {"self-intersecting polygon", R"([[0, 8], [4, 8], [4, 10], [2, 10], [2, 12], [0, 12]])",
       "[[0, 8], [4, 12], [4, 8], [0, 12]]", "/obstacles/2/points", "simple polygon"},
      {"self-intersecting area", R"([[10, -12], [16, -12], [16, -6], [13, -9], [10, -6]])",
       "[[10, -12], [16, -6], [16, -12], [10, -6]]", "/areas/1/points", "simple polygon"},
      {"spawn area off the ground", R"("center": [-10, -10])", R"("center": [-18, -10])", "/areas/0/center",
       "on the walkable ground"},
      {"spawn area below the ground", R"("size": [10, 6]})", R"("size": [10, 6], "bottom": 1, "top": 3})",
       "/areas/0", "reaching the ground"},
      {"unknown template", R"("template": "Barrel")", R"("template": "Barel")", "/pieces/0/template",
       "known template name"},
      {"unknown area", R"("area": "Spawn")", R"("area": "Spwan")", "/areas/0/area", "known area name"},
      {"unknown shape", R"("type": "cylinder")", R"("type": "cone")", "/obstacles/1/type", "\"box\""},
      {"zero box", R"("size": [2, 2, 4])", R"("size": [2, 0, 4])", "/obstacles/0/size", "above 0"},
      {"misspelt key", R"("yaw": 30)", R"("yaww": 30)", "/obstacles/0/yaww", "known members"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = kValid;
    size_t at = text.find(c.from);
    // Fatal, because replacing at npos would throw. It also ends the whole test, so later cases do
    // not run once a passage is no longer found.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, c.from.size(), c.to);
    TempDir dir;
    try {
      // The third argument is the name that errors report, which keeps the temporary path out of
      // them.
      LoadArena(Write(dir, text), {"Barrel"}, "arenas/yard.json");
      // Reached only if nothing was thrown. The failure is recorded and the loop goes on to the
      // next case.
      ADD_FAILURE() << "loaded";
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), "arenas/yard.json");
      EXPECT_EQ(e.path(), c.path) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

TEST(ArenaTest, SpawnAreaOnlyOverObstaclesFailsTheBakeCheck) {
  TempDir dir;
  std::string text = kValid;
  std::string from = R"("center": [-10, -10], "size": [10, 6])";
  // A spawn square of 0.5 by 0.5 at the box centre. Its corners lie about 0.35 from the centre and
  // the nearest box side is 1 away, so the square stays covered even with the box turned by 30
  // degrees.
  text.replace(text.find(from), from.size(), R"("center": [5, 0], "size": [0.5, 0.5])");  // inside the box
  // Loading stays outside the try, so an error from it cannot be mistaken for the one the bake
  // check must raise.
  Arena a = LoadArena(Write(dir, text), {"Barrel"});
  try {
    CheckArenaBakes(a);
    ADD_FAILURE() << "passed";
  } catch (const ContentError& e) {
    EXPECT_EQ(e.path(), "/areas/0");
  }
}

TEST(ArenaTest, ShippedArenasLoadAndBake) {
  std::vector<Arena> arenas = LoadAllArenas(ContentDir());
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(arenas.empty());
  for (const Arena& a : arenas) {
    SCOPED_TRACE(a.name);
    EXPECT_NO_THROW(CheckArenaBakes(a));
    bool hasSpawn = false;
    for (const ArenaArea& ar : a.areas) hasSpawn |= ar.area == kAreaSpawn;
    EXPECT_TRUE(hasSpawn);
  }
}

TEST(ArenaTest, GeometryFacesOutwardAndCoversTheShapes) {
  TempDir dir;
  Arena a = LoadArena(Write(dir, kValid), {"Barrel"});
  ArenaGeometry g = BuildArenaGeometry(a);
  // There is one kind per triangle and three indices per triangle; the loop relies on this to
  // address both arrays with t.
  ASSERT_EQ(g.indices.size(), g.kinds.size() * 3);
  // Top faces of each obstacle add up to its footprint: box 2 x 4, polygon L of area 12.
  std::vector<float> top(a.obstacles.size(), 0.0f);
  for (size_t t = 0; t < g.kinds.size(); ++t) {
    Vector3 p = g.vertices[size_t(g.indices[t * 3])], q = g.vertices[size_t(g.indices[t * 3 + 1])],
            r = g.vertices[size_t(g.indices[t * 3 + 2])];
    // The cross product points along the face normal and its length is twice the triangle's area,
    // so it serves both the direction check and the area sum.
    Vector3 n = Vector3::Cross(q - p, r - p);
    if (g.kinds[t] == ArenaGeometry::Ground) {
      EXPECT_GT(n.y, 0);
    }
    // A negative obstacleOf marks a triangle that belongs to no obstacle. The small threshold
    // leaves out vertical sides, whose normal has no upward part beyond rounding.
    if (g.obstacleOf[t] >= 0 && n.y > 1e-6f) top[size_t(g.obstacleOf[t])] += 0.5f * n.magnitude();
  }
  EXPECT_NEAR(top[0], 8.0f, 1e-3f);
  EXPECT_NEAR(top[2], 12.0f, 1e-3f);
  // The circle of radius 1.5 has an area of about 7.07. A polygon with its corners on the circle
  // would stay below that, so the prism has to lie around it.
  EXPECT_GT(top[1], 3.14159f * 1.5f * 1.5f);  // the prism encloses the cylinder
}

TEST(ArenaTest, TriangulatesConcavePolygonsEitherWinding) {
  std::vector<Vector2> l = {{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}};
  for (bool reversed : {false, true}) {
    std::vector<Vector2> p = l;
    if (reversed) std::reverse(p.begin(), p.end());
    std::vector<int> tris = TriangulatePolygon(p);
    // A simple polygon of n corners splits into n - 2 triangles: 6 corners give 4 triangles, or 12
    // indices.
    ASSERT_EQ(tris.size(), 12u);
    float area = 0;
    for (size_t t = 0; t < tris.size(); t += 3) {
      Vector2 a = p[size_t(tris[t])], b = p[size_t(tris[t + 1])], c = p[size_t(tris[t + 2])];
      // The absolute value makes the sum independent of the winding. The L measures 4 x 2 + 2 x 2
      // = 12, whereas its convex hull would give 14, so filling the notch shows up in the total.
      area += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) * 0.5f;
    }
    EXPECT_NEAR(area, 12.0f, 1e-4f);
  }
}

}  // namespace
}  // namespace ts
