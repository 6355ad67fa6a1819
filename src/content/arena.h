#pragma once
// Arena descriptions: the battlefield of a level as authored in data/arenas/*.json. The
// arena's middle is the world origin; the ground is a flat rectangle around it.
//
//   {
//     "name": "outpost",
//     "size": [60, 60],                      // x, z extent of the ground
//     "groundHeight": 0,
//     "border": {"height": 3, "thickness": 1}, // optional walls just outside the ground
//     "areaTypes": ["Mud"],                  // extra area names, numbered from 4
//     "obstacles": [
//       {"type": "box", "center": [x, y, z], "size": [sx, sy, sz], "yaw": 0},
//       {"type": "cylinder", "center": [x, y, z], "radius": 2, "height": 3, "segments": 12},
//       {"type": "polygon", "points": [[x, z], ...], "bottom": 0, "height": 3}
//     ],
//     "areas": [
//       {"area": "Spawn", "center": [x, z], "size": [sx, sz]},
//       {"area": "Spawn", "points": [[x, z], ...], "bottom": -1, "top": 2}
//     ],
//     "pieces": [{"template": "Name", "position": [x, y, z], "yaw": 0}]
//   }
//
// The geometry functions below give plain triangles and volumes for the navmesh bake,
// the static physics colliders and the renderer.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/nav/nav_source.h"
#include "platform/vector.h"

namespace ts {

enum class ObstacleShape { Box, Cylinder, Polygon };

struct ArenaObstacle {
  ObstacleShape shape = ObstacleShape::Box;
  Vector3 center;              // box, cylinder: the shape's centre
  Vector3 size = {1, 1, 1};    // box: full extents
  float yaw = 0;               // box: degrees about +Y
  float radius = 1;            // cylinder
  float height = 1;            // cylinder, polygon
  int segments = 12;           // cylinder: sides of the prism that stands for it
  std::vector<Vector2> points; // polygon: footprint (x, z), counter-clockwise seen from above
  float bottom = 0;            // polygon: base height
};

struct ArenaArea {
  int area = kAreaSpawn;
  std::vector<Vector2> points;  // footprint (x, z), counter-clockwise seen from above
  float bottom = -1;
  float top = 2;
};

struct ArenaPiece {
  std::string templateName;
  Vector3 position;
  float yaw = 0;
};

struct Arena {
  std::string name;
  std::string file;  // where it was loaded from, for messages
  Vector2 size = {50, 50};
  float groundHeight = 0;
  float borderHeight = 0;  // 0: no border walls
  float borderThickness = 1;
  std::vector<std::string> areaTypes;  // names of the areas from kFirstCustomArea
  std::vector<ArenaObstacle> obstacles;
  std::vector<ArenaArea> areas;
  std::vector<ArenaPiece> pieces;

  /// Area type index for a name (built-in or declared); -1 when unknown.
  int AreaFromName(const std::string& areaName) const;
  /// Whether (x, z) is on the ground at least `margin` inside its edge.
  bool OnGround(Vector2 point, float margin = 0) const;
};

/// Loads and validates one arena; ContentError naming the file and JSON path on any
/// problem (bad numbers, degenerate or self-intersecting polygons, area volumes off the
/// ground, unknown area or template names). `knownTemplates` lists the template names
/// level pieces may use.
Arena LoadArena(const std::filesystem::path& file, const std::vector<std::string>& knownTemplates,
                const std::string& displayName = "");
/// The level-piece template names the content declares ("level_pieces.json").
std::vector<std::string> LoadLevelPieceNames(const std::filesystem::path& contentDir);
/// Every arena under contentDir/arenas, sorted by file name; at least one.
std::vector<Arena> LoadAllArenas(const std::filesystem::path& contentDir);
/// Bakes the arena's navmesh and checks that every area type its volumes mark is on the
/// mesh; ContentError naming the first volume of a missing one. With `cacheDir` the bake
/// comes from the navmesh cache there, the one the battles use (a cache file made for other
/// geometry or settings, or damaged, is baked again), and goes to it when `writeCache`.
void CheckArenaBakes(const Arena& arena, const NavBakeSettings& settings = {}, const std::filesystem::path& cacheDir = {},
                     bool writeCache = true);

// ------------------------------------------------------------------ geometry

/// The solid that a point is inside, "obstacle N" (counted from 0 in the arena's list) or
/// "the border" (its walls and beyond them); nullopt on free ground, above an obstacle or
/// under one a tank drives beneath.
std::optional<std::string> SolidAt(const Arena& arena, Vector3 point);

/// Triangles of the arena's static geometry; kind per triangle.
struct ArenaGeometry {
  enum Kind : uint8_t { Ground = 0, Obstacle = 1, Border = 2 };
  std::vector<Vector3> vertices;
  std::vector<int> indices;   // three per triangle; Cross(b - a, c - a) points out (front faces)
  std::vector<uint8_t> kinds;
  std::vector<int> obstacleOf;  // per triangle: index into Arena::obstacles, -1 otherwise
};

ArenaGeometry BuildArenaGeometry(const Arena& arena);
/// The boxes of the border walls (centre, size), empty without a border.
std::vector<ArenaObstacle> BorderWalls(const Arena& arena);
/// Triangles (indices into `polygon`) of a simple polygon, either winding.
std::vector<int> TriangulatePolygon(const std::vector<Vector2>& polygon);
/// What the navmesh is baked from: the geometry plus the area volumes in convex pieces.
NavMeshSource ArenaNavSource(const Arena& arena);

// ------------------------------------------------------------------ polygon checks

/// Twice the signed area (positive counter-clockwise in x-z seen from above, +Y up).
float SignedArea2(const std::vector<Vector2>& polygon);
/// First pair of non-adjacent edges that cross or touch, as edge indices; {-1, -1} if none.
std::pair<int, int> FindSelfIntersection(const std::vector<Vector2>& polygon);

}  // namespace ts
