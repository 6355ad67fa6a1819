#pragma once
// Queries on the navigation mesh of the running engine's NavigationSystem, with the
// names and meaning game code expects: nearest point, path corners, triangulation, area
// lookup. Without a running engine, a NavigationSystem or a loaded mesh every query
// fails (false, an invalid path, an empty triangulation).
#include <string_view>
#include <vector>

#include "platform/nav/nav_source.h"
#include "platform/vector.h"

namespace ts {

struct NavMeshHit {
  Vector3 position;
  Vector3 normal;
  float distance = INFINITY;
  int mask = 0;  // area mask of the polygon hit (1 << its area)
  bool hit = false;
};

enum class NavMeshPathStatus { PathComplete, PathPartial, PathInvalid };

struct NavMeshPath {
  /// The straightened path: the start, every bend, the end.
  std::vector<Vector3> corners;
  NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
  void ClearCorners() {
    corners.clear();
    status = NavMeshPathStatus::PathInvalid;
  }
};

/// The mesh as triangles: three indices per triangle into `vertices`, one area type per
/// triangle (in triangle order).
struct NavMeshTriangulation {
  std::vector<Vector3> vertices;
  std::vector<int> indices;
  std::vector<int> areas;
};

class NavMesh {
 public:
  static constexpr int AllAreas = -1;

  /// Nearest mesh point within `maxDistance` (3D) of `sourcePosition` over the areas in
  /// `areaMask`. A distance of 0 succeeds only for a point on the mesh surface.
  static bool SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask);
  /// Path from `sourcePosition` to `targetPosition`, both taken to the mesh first. True
  /// for a complete path and for a partial one (ending at the reachable point nearest
  /// the target); the first corner is the start.
  static bool CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, int areaMask, NavMeshPath& path);
  static NavMeshTriangulation CalculateTriangulation();
  /// Area type index for a name ("Walkable", "Not Walkable", "Jump", "Spawn", or one the
  /// loaded arena declares); -1 for an unknown name.
  static int GetAreaFromName(std::string_view areaName);
};

}  // namespace ts
