// The Recast bake: voxelise the static geometry, keep the ground that the agent fits on,
// erode it by the agent radius, mark the area volumes and build one Detour tile.
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/nav/nav_internal.h"

namespace ts {

// Each call adds three fresh vertices, even where triangles touch, and one walkable entry, so
// triangle t owns indices 3t to 3t + 2 and walkable[t].
void NavMeshSource::AddTriangle(Vector3 a, Vector3 b, Vector3 c, bool walkableGround) {
  int base = static_cast<int>(vertices.size());
  vertices.push_back(a);
  vertices.push_back(b);
  vertices.push_back(c);
  indices.push_back(base);
  indices.push_back(base + 1);
  indices.push_back(base + 2);
  walkable.push_back(walkableGround ? 1 : 0);
}

namespace nav {

// Feeding an earlier result back in as h continues that hash, so hashing in pieces equals hashing
// the joined bytes. Size 0 returns h unchanged.
uint64_t Fnv1a(const void* data, size_t size, uint64_t h) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace nav

// Chains every bake input through one running hash. Counts go in before their data, so elements
// can't shift from one list to the next and give the same key. A new setting that affects the tile
// must be mixed in here, or DecodeCache would accept a tile baked without it.
uint64_t NavSourceKey(const NavMeshSource& s, const NavBakeSettings& b) {
  using nav::Fnv1a;
  // 20 is the text's length without its terminator. Changing the text changes the starting hash,
  // and so makes existing caches stale.
  uint64_t h = Fnv1a("treadstorm-navmesh-1", 20);
  auto mix = [&h](const void* p, size_t n) { h = Fnv1a(p, n, h); };
  // Widens the count to 64 bits, so the hashed bytes don't depend on the width of size_t.
  auto mixSize = [&](size_t n) {
    uint64_t v = n;
    mix(&v, sizeof v);
  };
  mixSize(s.vertices.size());
  for (const Vector3& v : s.vertices) mix(&v, sizeof(float) * 3);
  mixSize(s.indices.size());
  mix(s.indices.data(), s.indices.size() * sizeof(int));
  mixSize(s.walkable.size());
  mix(s.walkable.data(), s.walkable.size());
  mixSize(s.volumes.size());
  for (const NavAreaVolume& v : s.volumes) {
    mixSize(v.footprint.size());
    for (const Vector2& p : v.footprint) mix(&p, sizeof(float) * 2);
    mix(&v.minY, sizeof v.minY);
    mix(&v.maxY, sizeof v.maxY);
    mix(&v.area, sizeof v.area);
  }
  // Converting to one float type leaves no padding bytes to hash. The order of entries is part of
  // the key.
  const float settings[] = {b.cellSize,       b.cellHeight,         b.agentRadius,          b.agentHeight,
                            b.agentMaxClimb,  b.agentMaxSlope,      b.minRegionArea,        b.mergeRegionArea,
                            b.maxEdgeLength,  b.maxSimplificationError, static_cast<float>(b.maxVertsPerPoly),
                            b.detailSampleDistance, b.detailSampleMaxError, b.watershed ? 1.0f : 0.0f};
  mix(settings, sizeof settings);
  return h;
}

namespace nav {
namespace {

// Recast objects must go back through Recast's own free functions. With these deleters, each early
// return in BakeTile releases whatever has been built so far.
struct HeightfieldDeleter {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// Recast area ids: 0 is "no ground"; area type a is stored as a + 1 during the bake.
unsigned char RecastArea(int area) {
  return area == kAreaNotWalkable ? RC_NULL_AREA : static_cast<unsigned char>(area + 1);
}

}  // namespace

std::vector<unsigned char> BakeTile(const NavMeshSource& src, const NavBakeSettings& st, std::string& error) {
  const int nt = src.triangleCount();
  if (nt == 0 || src.walkable.size() != static_cast<size_t>(nt)) {
    error = "no triangles to bake";
    return {};
  }
  // The indices are used unchecked from here on, both below and inside Recast, so a bad one must
  // stop the bake now.
  for (int idx : src.indices)
    if (idx < 0 || idx >= static_cast<int>(src.vertices.size())) {
      error = "triangle index out of range";
      return {};
    }

  // Walkable ground first, then the blocking geometry: where a blocking span merges with
  // the ground below it, the merged span keeps the blocker's (non-walkable) area.
  std::vector<int> order(static_cast<size_t>(nt));
  for (int i = 0; i < nt; ++i) order[static_cast<size_t>(i)] = i;
  // Flags 0,1,0,1 give the order 1,3,0,2. The stable sort keeps source order within each group, so
  // equal input is rasterised in the same order.
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return src.walkable[size_t(a)] > src.walkable[size_t(b)]; });

  std::vector<float> verts;
  verts.reserve(src.vertices.size() * 3);
  for (const Vector3& v : src.vertices) {
    verts.push_back(v.x);
    verts.push_back(v.y);
    verts.push_back(v.z);
  }
  std::vector<int> tris;
  std::vector<unsigned char> areas;
  tris.reserve(static_cast<size_t>(nt) * 3);
  // Cosine of the steepest slope: at 45 degrees a unit normal needs a y of at least about 0.707.
  const float minNormalY = std::cos(st.agentMaxSlope * 3.14159265f / 180.0f);
  float groundY = INFINITY;
  for (int t : order) {
    const int* tri = &src.indices[static_cast<size_t>(t) * 3];
    tris.insert(tris.end(), tri, tri + 3);
    unsigned char area = RC_NULL_AREA;
    if (src.walkable[size_t(t)]) {
      Vector3 a = src.vertices[size_t(tri[0])], b = src.vertices[size_t(tri[1])], c = src.vertices[size_t(tri[2])];
      Vector3 n = Vector3::Cross(b - a, c - a).normalized();
      // The absolute value accepts either winding, so a flagged triangle counts as ground
      // whichever way it faces.
      if (std::fabs(n.y) >= minNormalY) {
        area = RecastArea(kAreaWalkable);
        groundY = std::min({groundY, a.y, b.y, c.y});
      }
    }
    // Pushed in sorted order along with tris, so areas[i] belongs to the i-th triangle handed to
    // Recast.
    areas.push_back(area);
  }
  if (!std::isfinite(groundY)) {
    error = "no walkable ground";
    return {};
  }

  rcConfig cfg{};
  cfg.cs = st.cellSize;
  cfg.ch = st.cellHeight;
  cfg.walkableSlopeAngle = st.agentMaxSlope;
  // Height and radius round up and climb rounds down, so the voxel agent is no more able than the
  // real one: height 2 at cell height 0.3 gives 7 cells, climb 0.75 at 0.2 gives 3.
  cfg.walkableHeight = static_cast<int>(std::ceil(st.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(st.agentMaxClimb / cfg.ch));
  // The small tolerance absorbs float noise: a quotient of 3.00001 stays 3 cells instead of
  // becoming 4.
  cfg.walkableRadius = static_cast<int>(std::ceil(st.agentRadius / cfg.cs - 1e-4f));
  cfg.maxEdgeLen = static_cast<int>(st.maxEdgeLength / cfg.cs);
  cfg.maxSimplificationError = st.maxSimplificationError;
  // Converts world area to a cell count: 2 square units at cell size 0.5 are 8 cells.
  cfg.minRegionArea = static_cast<int>(st.minRegionArea / (cfg.cs * cfg.cs));
  cfg.mergeRegionArea = static_cast<int>(st.mergeRegionArea / (cfg.cs * cfg.cs));
  // Detour refuses polygons with more vertices than its compile-time limit, and fewer than 3 make
  // no polygon.
  cfg.maxVertsPerPoly = std::clamp(st.maxVertsPerPoly, 3, DT_VERTS_PER_POLYGON);
  cfg.detailSampleDist = st.detailSampleDistance < 0.9f ? 0 : cfg.cs * st.detailSampleDistance;
  cfg.detailSampleMaxError = cfg.ch * st.detailSampleMaxError;
  rcCalcBounds(verts.data(), static_cast<int>(src.vertices.size()), cfg.bmin, cfg.bmax);
  // Put a voxel boundary just below the ground so that the mesh lies on the ground
  // rather than up to a cell above it.
  float below = groundY - 0.999f * cfg.ch;
  // Drops by whole cells, so the boundary stays in step with the ground while covering deeper
  // geometry. With ground at 0, cell height 0.2 and a lowest point of -1, below goes from -0.1998
  // down five cells to -1.1998, which still puts a boundary at 0.0002.
  if (cfg.bmin[1] < below) below -= std::ceil((below - cfg.bmin[1]) / cfg.ch) * cfg.ch;
  cfg.bmin[1] = below;
  cfg.bmax[1] += cfg.ch;
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  // At cell size 0.25 this allows sides of up to about 1024 units.
  if (cfg.width <= 0 || cfg.height <= 0 || cfg.width > 4096 || cfg.height > 4096) {
    error = "arena too large for one tile at this cell size";
    return {};
  }

  rcContext ctx(false);
  std::unique_ptr<rcHeightfield, HeightfieldDeleter> hf(rcAllocHeightfield());
  if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch) ||
      !rcRasterizeTriangles(&ctx, verts.data(), static_cast<int>(src.vertices.size()), tris.data(), areas.data(), nt,
                            *hf, cfg.walkableClimb)) {
    error = "rasterisation failed";
    return {};
  }
  // This filter can turn low obstacles on walkable ground walkable, so it runs before the headroom
  // filter, which then checks those spans too.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

  std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf)) {
    error = "compact heightfield failed";
    return {};
  }
  // The compact field holds its own data, so the solid one can be freed before the later stages
  // allocate.
  hf.reset();

  // The footprint's y is world z. Recast takes the vertical range from minY and maxY, so the
  // middle coordinate is just a filler. Cells without ground are skipped, so a volume can relabel
  // ground but not create it.
  auto markVolume = [&](const NavAreaVolume& v) {
    std::vector<float> poly;
    for (const Vector2& p : v.footprint) {
      poly.push_back(p.x);
      poly.push_back(0);
      poly.push_back(p.y);
    }
    rcMarkConvexPolyArea(&ctx, poly.data(), static_cast<int>(v.footprint.size()), v.minY, v.maxY,
                         RecastArea(v.area), *chf);
  };
  // "Not Walkable" volumes cut holes before the erosion so agents keep their radius from
  // them as from any wall; the other areas are marked on the eroded ground.
  for (const NavAreaVolume& v : src.volumes)
    if (v.area == kAreaNotWalkable && v.footprint.size() >= 3) markVolume(v);
  // What remains is where an agent's centre may stand, so paths on the mesh already include its
  // clearance.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) {
    error = "erosion failed";
    return {};
  }
  for (const NavAreaVolume& v : src.volumes)
    if (v.area != kAreaNotWalkable && v.footprint.size() >= 3) {
      // The area later becomes a shift count for the polygon flags, so a value outside the range
      // must not get that far.
      if (v.area < 0 || v.area >= kMaxAreas) {
        error = "area type out of range";
        return {};
      }
      markVolume(v);
    }

  // Watershed partitioning reads the distance field, so that must be built first; the monotone
  // sweep needs none. The border size is 0 because there are no neighbouring tiles.
  bool regions = st.watershed ? rcBuildDistanceField(&ctx, *chf) &&
                                    rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)
                              : rcBuildRegionsMonotone(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
  if (!regions) {
    error = "region partition failed";
    return {};
  }
  std::unique_ptr<rcContourSet, ContourDeleter> cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) {
    error = "contours failed";
    return {};
  }
  std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) {
    error = "polygon mesh failed";
    return {};
  }
  std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(rcAllocPolyMeshDetail());
  // Takes surface heights from the compact field, which must therefore live until this point.
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh)) {
    error = "detail mesh failed";
    return {};
  }
  // Ground narrower than about twice the agent radius ends here, with a clearer message than
  // Detour's plain failure.
  if (pmesh->npolys == 0) {
    error = "no walkable ground left after eroding by the agent radius";
    return {};
  }
  // Vertex indices are 16-bit and 0xffff marks an unused slot.
  if (pmesh->nverts >= 0xffff) {
    error = "too many vertices for one tile";
    return {};
  }
  // Back to area types; each polygon's flag is its area's bit so that area masks are
  // Detour include flags.
  for (int i = 0; i < pmesh->npolys; ++i) {
    // Undoes the shift by one from RecastArea: a stored 4 becomes area 3 with flag 8.
    int area = pmesh->areas[i] == RC_NULL_AREA ? kAreaWalkable : pmesh->areas[i] - 1;
    pmesh->areas[i] = static_cast<unsigned char>(area);
    pmesh->flags[i] = static_cast<unsigned short>(1u << area);
  }

  dtNavMeshCreateParams params{};
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.detailMeshes = dmesh->meshes;
  params.detailVerts = dmesh->verts;
  params.detailVertsCount = dmesh->nverts;
  params.detailTris = dmesh->tris;
  params.detailTriCount = dmesh->ntris;
  // Detour takes these in world units, unlike the cell counts in cfg.
  params.walkableHeight = st.agentHeight;
  params.walkableRadius = st.agentRadius;
  params.walkableClimb = st.agentMaxClimb;
  std::memcpy(params.bmin, pmesh->bmin, sizeof params.bmin);
  std::memcpy(params.bmax, pmesh->bmax, sizeof params.bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) {
    error = "Detour tile creation failed";
    return {};
  }
  // Detour allocated the buffer, so it is copied out and returned through dtFree.
  std::vector<unsigned char> out(data, data + size);
  dtFree(data);
  return out;
}

}  // namespace nav
}  // namespace ts
