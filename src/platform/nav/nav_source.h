#pragma once
// What a navigation mesh is baked from: a triangle soup of static geometry (the ground
// the tanks drive on and the obstacles that block them) and area volumes that give parts
// of the ground an area type. Plain data with no Recast types, so that the arena code
// that produces it and the tests that build it by hand need nothing from the baker.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vector.h"

namespace ts {

/// Built-in area types. More are declared by name in NavMeshSource::extraAreaNames and
/// numbered from kFirstCustomArea.
inline constexpr int kAreaWalkable = 0;
inline constexpr int kAreaNotWalkable = 1;
inline constexpr int kAreaJump = 2;
inline constexpr int kAreaSpawn = 3;
inline constexpr int kFirstCustomArea = 4;
/// Area masks are bit sets over area types; the mesh stores 16 of them.
inline constexpr int kMaxAreas = 16;

/// A convex prism: a convex footprint on the ground plane (x, z), between two heights.
/// Ground inside it gets `area`; kAreaNotWalkable cuts the ground out of the mesh.
struct NavAreaVolume {
  std::vector<Vector2> footprint;  // x, z; convex, either winding, >= 3 points
  float minY = -1000.0f;
  float maxY = 1000.0f;
  int area = kAreaWalkable;  // [Limit: 0 .. kMaxAreas - 1]
};

struct NavMeshSource {
  /// Name of the cache file (an arena name); characters other than letters, digits, '-'
  /// and '_' are replaced.
  std::string name = "navmesh";
  std::vector<Vector3> vertices;
  std::vector<int> indices;        // three per triangle
  std::vector<uint8_t> walkable;   // per triangle: 1 ground to drive on, 0 blocks
  std::vector<NavAreaVolume> volumes;
  /// Names of the area types from kFirstCustomArea on, in order.
  std::vector<std::string> extraAreaNames;

  int triangleCount() const { return static_cast<int>(indices.size() / 3); }
  /// Appends a triangle (a, b, c).
  void AddTriangle(Vector3 a, Vector3 b, Vector3 c, bool walkableGround);
};

/// Recast bake settings for the tank agent. Sizes in world units, slopes in degrees.
struct NavBakeSettings {
  float cellSize = 0.25f;          // [Limit: > 0] horizontal voxel size
  float cellHeight = 0.2f;         // [Limit: > 0] vertical voxel size
  float agentRadius = 1.0f;        // the ground is eroded by this much from every wall
  float agentHeight = 2.0f;
  float agentMaxClimb = 0.4f;
  float agentMaxSlope = 45.0f;
  float minRegionArea = 4.0f;      // square units; smaller islands are dropped
  float mergeRegionArea = 20.0f;   // square units
  float maxEdgeLength = 12.0f;
  float maxSimplificationError = 1.3f;  // in cells
  int maxVertsPerPoly = 6;              // [Limit: 3 .. 6]
  float detailSampleDistance = 6.0f;    // in cells; 0 = no height detail
  float detailSampleMaxError = 1.0f;    // in cells of height
  /// Region partition: monotone (fast; long thin polygons, which string pulling
  /// straightens) or watershed (rounder polygons, about twice the bake time).
  bool watershed = false;
};

/// Key of a bake: changes whenever the source or the settings change.
uint64_t NavSourceKey(const NavMeshSource& source, const NavBakeSettings& settings);

}  // namespace ts
