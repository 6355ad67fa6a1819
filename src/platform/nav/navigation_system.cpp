/*
 * Owns the Detour mesh with its queries and answers path, sample and area questions on it. Load
 * reads a baked tile from the cache or bakes one, and swaps it in only once the mesh and both
 * queries are set up; then it places the registered agents. From then on BeginFrame renews the
 * search budget, serves path requests and steps the agents, in that order. The NavMesh statics
 * forward to the system of the current engine and give empty or failed results without one.
 */
#include "platform/nav/navigation_system.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/nav/nav_impl.h"
#include "platform/nav/nav_internal.h"
#include "platform/nav/nav_mesh_agent.h"

namespace ts {

namespace {
constexpr const char* kBuiltinAreas[] = {"Walkable", "Not Walkable", "Jump", "Spawn"};
constexpr int kQueryNodes = 2048;
/// Free room a navmesh cache write leaves on the disk, for the saves (a save file is at
/// most 16 MiB).
constexpr std::uintmax_t kCacheReserveBytes = 16u << 20;

// Works byte by byte, so each byte of a non-ASCII character becomes '_': "arena 1/b" gives
// "arena_1_b".
std::string SafeFileName(std::string_view name) {
  std::string out;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    out.push_back(ok ? c : '_');
  }
  if (out.empty()) out = "navmesh";
  return out;
}
}  // namespace

NavigationSystem::Impl::Impl() {
  areaCost.fill(1.0f);
  areaCost[kAreaJump] = 2.0f;
  areaNames.assign(std::begin(kBuiltinAreas), std::end(kBuiltinAreas));
}

dtQueryFilter NavigationSystem::Impl::Filter(int areaMask) const {
  dtQueryFilter f;
  // Each area has one bit in the low 16. Detour accepts a polygon only if its flags share a bit
  // with these, so a mask of 0 matches nothing.
  f.setIncludeFlags(static_cast<unsigned short>(static_cast<unsigned>(areaMask) & 0xffffu));
  f.setExcludeFlags(0);
  for (int i = 0; i < kMaxAreas; ++i) f.setAreaCost(i, areaCost[size_t(i)]);
  return f;
}

dtPolyRef NavigationSystem::Impl::Nearest(const dtNavMeshQuery& q, Vector3 p, Vector3 ext, int areaMask,
                                          Vector3* out) const {
  if (!mesh || !p.isFinite()) return 0;
  dtQueryFilter f = Filter(areaMask);
  const float c[3] = {p.x, p.y, p.z};
  const float e[3] = {ext.x, ext.y, ext.z};
  dtPolyRef ref = 0;
  float pt[3];
  // Detour also reports success when the box holds no matching polygon, and then leaves the
  // reference 0, so both are tested.
  if (dtStatusFailed(q.findNearestPoly(c, e, &f, &ref, pt)) || !ref) return 0;
  if (out) *out = V3(pt);
  return ref;
}

dtPolyRef NavigationSystem::Impl::Place(Vector3 p, int areaMask, Vector3* out) const {
  // These are half extents: agent radius 1 and height 2 search 2 units to each side and 4 up and
  // down. The lower limits keep the box usable for very small agents.
  float r = std::max(agentRadius, 0.5f) * 2.0f;
  return Nearest(*query, p, {r, std::max(agentHeight, 1.0f) * 2.0f, r}, areaMask, out);
}

dtPolyRef NavigationSystem::Impl::Project(Vector3 p, int areaMask, Vector3* out) const {
  // The tight box goes first; the wide one is used only for targets with no mesh close by.
  if (dtPolyRef r = Place(p, areaMask, out)) return r;
  return Nearest(*query, p, {12.0f, 30.0f, 12.0f}, areaMask, out);
}

NavigationSystem::NavigationSystem(NavigationConfig config) : config_(config), impl_(std::make_unique<Impl>()) {
  // With a budget of 0 no request would ever be served, so both settings are raised to at least 1.
  config_.pathIterationsPerFrame = std::max(1, config_.pathIterationsPerFrame);
  config_.cornerRefreshFrames = std::max(1, config_.cornerRefreshFrames);
  impl_->config = config_;
  impl_->budget = config_.pathIterationsPerFrame;
}

NavigationSystem::~NavigationSystem() {
  // Components may outlive the system. Clearing their link keeps their destructors from calling
  // Unregister on freed memory.
  for (auto& a : impl_->agents)
    if (a->owner) {
      a->owner->slot_ = -1;
      a->owner->system_ = nullptr;
    }
}

std::filesystem::path NavigationSystem::CacheFile(const std::filesystem::path& cacheDir,
                                                  std::string_view sourceName) const {
  return cacheDir / config_.cacheFolder / (SafeFileName(sourceName) + ".navmesh");
}

NavLoadResult NavigationSystem::Load(const NavMeshSource& source, const NavBakeSettings& settings) {
  NavLoadResult result;
  result.key = NavSourceKey(source, settings);
  Engine* engine = Engine::Current();
  std::filesystem::path file;
  if (config_.useCache) {
    // A configured directory wins over the engine's. With neither, `file` stays empty and the
    // cache is neither read nor written.
    const std::filesystem::path dir = !config_.cacheDir.empty() ? config_.cacheDir : engine ? engine->cacheDir() : std::filesystem::path();
    if (!dir.empty()) file = CacheFile(dir, source.name);
  }

  auto makeMesh = [](const std::vector<unsigned char>& tile) -> std::unique_ptr<dtNavMesh, NavMeshDeleter> {
    std::unique_ptr<dtNavMesh, NavMeshDeleter> mesh(dtAllocNavMesh());
    // Detour frees the tile itself with dtFree, so it needs its own copy from dtAlloc; the vector
    // stays with the caller, who may still write it to the cache.
    auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(tile.size()), DT_ALLOC_PERM));
    if (!mesh || !data) return nullptr;
    std::memcpy(data, tile.data(), tile.size());
    if (dtStatusFailed(mesh->init(data, static_cast<int>(tile.size()), DT_TILE_FREE_DATA))) {
      dtFree(data);  // init failed before taking the data
      return nullptr;
    }
    return mesh;
  };

  std::unique_ptr<dtNavMesh, NavMeshDeleter> mesh;
  if (!file.empty() && std::filesystem::exists(file)) {
    std::string problem;
    auto bytes = ReadFile(file);
    std::vector<unsigned char> tile;
    if (!bytes) problem = "unreadable";
    else tile = nav::DecodeCache(*bytes, result.key, problem);
    if (!tile.empty()) {
      mesh = makeMesh(tile);
      if (!mesh) problem = "damaged (Detour refused the tile)";
    }
    if (mesh) result.fromCache = true;
    else Log::Warning("navmesh cache " + file.string() + " is " + problem + "; baking it again");
  }
  if (!mesh) {
    std::string error;
    std::vector<unsigned char> tile = nav::BakeTile(source, settings, error);
    if (tile.empty()) {
      result.error = "navmesh bake of '" + source.name + "' failed: " + error;
      Log::Error(result.error);
      return result;
    }
    mesh = makeMesh(tile);
    if (!mesh) {
      result.error = "navmesh bake of '" + source.name + "' gave a tile Detour refused";
      Log::Error(result.error);
      return result;
    }
    // Reached only for a fresh bake that Detour accepted, so a refused tile is not stored.
    if (!file.empty() && config_.writeCache) {
      const std::string bytes = nav::EncodeCache(result.key, tile);
      // The cache is only a speed-up: it never takes the room the saves of the profile
      // in the same folder need.
      std::error_code ec;
      // Asks about the folder two levels above the file, since the cache folder itself may not
      // exist yet. If the query fails, the write is still tried.
      const std::filesystem::space_info room = std::filesystem::space(file.parent_path().parent_path(), ec);
      // A cache of 2 MiB is written only if at least 18 MiB are free.
      if (!ec && room.available < bytes.size() + kCacheReserveBytes) {
        Log::Warning("navmesh cache " + file.string() + " not written: the disk is nearly full (the room is kept for the saves)");
      } else {
        FileResult w = WriteFileAtomic(file, bytes);
        if (!w) Log::Warning("navmesh cache " + file.string() + " not written: " + w.error);
      }
    }
  }

  // Two queries, because a sliced search keeps its nodes inside its query between frames; another
  // search on the same one would destroy them.
  std::unique_ptr<dtNavMeshQuery, NavQueryDeleter> q(dtAllocNavMeshQuery()), sq(dtAllocNavMeshQuery());
  if (!q || !sq || dtStatusFailed(q->init(mesh.get(), kQueryNodes)) ||
      dtStatusFailed(sq->init(mesh.get(), kQueryNodes))) {
    result.error = "navmesh query set-up failed";
    Log::Error(result.error);
    return result;
  }

  // Nothing of the old mesh is touched before this point, so a failed load leaves it working.
  // Clear must come before the new mesh moves in, as it resets agents and queries of the old one.
  Clear();
  Impl& im = *impl_;
  im.mesh = std::move(mesh);
  im.query = std::move(q);
  im.sliceQuery = std::move(sq);
  im.agentRadius = settings.agentRadius;
  im.agentHeight = settings.agentHeight;
  im.areaNames.assign(std::begin(kBuiltinAreas), std::end(kBuiltinAreas));
  // Names beyond kMaxAreas are dropped, as an area mask has no bit for them.
  for (const std::string& n : source.extraAreaNames)
    if (static_cast<int>(im.areaNames.size()) < kMaxAreas) im.areaNames.push_back(n);
  const dtNavMesh& cm = *im.mesh;
  const dtMeshTile* tile = cm.getTile(0);
  result.polygons = tile && tile->header ? tile->header->polyCount : 0;
  if (tile && tile->header) {
    im.boundsMin = V3(tile->header->bmin);
    im.boundsMax = V3(tile->header->bmax);
  }
  // The extra column gives a position exactly on the upper bound a cell of its own: a width of 100
  // with cells of 4 would give 25 + 1 = 26.
  im.gridW = std::max(1, static_cast<int>(std::ceil((im.boundsMax.x - im.boundsMin.x) / im.gridCell)) + 1);
  im.gridH = std::max(1, static_cast<int>(std::ceil((im.boundsMax.z - im.boundsMin.z) / im.gridCell)) + 1);
  im.gridHead.assign(static_cast<size_t>(im.gridW * im.gridH), -1);

  // Agents enabled before there was a mesh (or on the previous one) are placed now.
  if (engine)
    for (NavMeshAgent* a : engine->FindObjectsOfType<NavMeshAgent>())
      if (a->isActiveAndEnabled() && a->slot_ < 0) a->OnEnable();
  // Clear took the agents off the mesh but left them registered, so they are placed afresh here,
  // without their old paths.
  for (auto& a : im.agents)
    if (a->owner) im.PlaceAgent(*a);
  result.ok = true;
  return result;
}

void NavigationSystem::Clear() {
  Impl& im = *impl_;
  for (auto& a : im.agents) {
    if (!a->owner) continue;
    // Done while the mesh still exists and onMesh is still true, so the corridor is reset as well
    // as the path.
    im.ResetAgentPath(*a);
    a->onMesh = false;
  }
  im.queue.clear();
  im.searching = false;
  // The queries point into the mesh, so they are released before it.
  im.sliceQuery.reset();
  im.query.reset();
  im.mesh.reset();
}

bool NavigationSystem::hasNavMesh() const { return impl_->mesh != nullptr; }
const NavigationStats& NavigationSystem::stats() const {
  // The running search has already left the queue and is added here; the count is brought up to
  // date only when the stats are read.
  impl_->stats.queuedRequests = static_cast<int>(impl_->queue.size()) + (impl_->searching ? 1 : 0);
  return impl_->stats;
}
int NavigationSystem::agentCount() const { return impl_->liveAgents; }

void NavigationSystem::SetAreaCost(int area, float cost) {
  // Written as a negated >= so that NaN is refused too. Detour's search estimates the rest of a
  // path by distance, and a cost below 1 would make that estimate too high and the paths no longer
  // the cheapest.
  if (area < 0 || area >= kMaxAreas || !(cost >= 1.0f)) {
    Log::Error("SetAreaCost: area " + std::to_string(area) + " cost " + std::to_string(cost) +
               " refused (areas 0.." + std::to_string(kMaxAreas - 1) + ", cost >= 1)");
    return;
  }
  // Applies to filters made from now on; paths already found are not searched again.
  impl_->areaCost[size_t(area)] = cost;
}
float NavigationSystem::GetAreaCost(int area) const {
  return area >= 0 && area < kMaxAreas ? impl_->areaCost[size_t(area)] : 0.0f;
}

int NavigationSystem::GetAreaFromName(std::string_view name) const {
  const auto& names = impl_->areaNames;
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  return -1;
}

bool NavigationSystem::SamplePosition(Vector3 p, NavMeshHit& hit, float maxDistance, int areaMask) const {
  hit = NavMeshHit{};
  const Impl& im = *impl_;
  if (!im.mesh || !p.isFinite() || !(maxDistance >= 0)) return false;
  // A small tolerance so that a point on the surface counts at distance 0.
  constexpr float kSurface = 1e-3f;
  // The cap keeps the box finite when the caller passes infinity.
  float r = std::min(maxDistance, 1e4f) + kSurface;
  Vector3 pt;
  dtPolyRef ref = im.Nearest(*im.query, p, {r, r, r}, areaMask, &pt);
  if (!ref) return false;
  float d = Vector3::Distance(p, pt);
  // The search box reaches further at its corners than maxDistance: with 2, a point 1.5 away in
  // both x and z is inside the box but 2.12 away, so it is refused.
  if (d > maxDistance + kSurface) return false;
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  im.mesh->getTileAndPolyByRefUnsafe(ref, &tile, &poly);
  hit.position = pt;
  hit.normal = Vector3::up();
  hit.distance = d;
  // One bit, in the form of an area mask: area 3 gives 8.
  hit.mask = 1 << poly->getArea();
  hit.hit = true;
  return true;
}

bool NavigationSystem::CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath& path) const {
  path.ClearCorners();
  const Impl& im = *impl_;
  if (!im.mesh) return false;
  Vector3 a, b;
  dtPolyRef ra = im.Project(from, areaMask, &a);
  dtPolyRef rb = im.Project(to, areaMask, &b);
  if (!ra || !rb) return false;
  dtQueryFilter f = im.Filter(areaMask);
  dtPolyRef polys[kAgentMaxPath];
  int n = 0;
  const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
  dtStatus st = im.query->findPath(ra, rb, pa, pb, &f, polys, &n, kAgentMaxPath);
  if (dtStatusFailed(st) || n == 0) return false;
  // When the target cannot be reached, Detour returns the way to the polygon nearest it. That
  // still counts as success, and the caller learns of it from `status`.
  bool partial = polys[n - 1] != rb;
  float end[3] = {pb[0], pb[1], pb[2]};
  if (partial) im.query->closestPointOnPoly(polys[n - 1], pb, end, nullptr);
  std::vector<float> pts(size_t(kAgentMaxPath) * 3);
  int nc = 0;
  // Pulls the chain of polygons tight into corner points, start and end included. The end must lie
  // on the last polygon, hence the move above.
  st = im.query->findStraightPath(pa, end, polys, n, pts.data(), nullptr, nullptr, &nc, kAgentMaxPath);
  if (dtStatusFailed(st) || nc == 0) return false;
  for (int i = 0; i < nc; ++i) path.corners.push_back(V3(&pts[size_t(i) * 3]));
  path.status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
  return true;
}

NavMeshTriangulation NavigationSystem::CalculateTriangulation() const {
  NavMeshTriangulation out;
  const Impl& im = *impl_;
  if (!im.mesh) return out;
  const dtNavMesh& cm = *im.mesh;
  for (int t = 0; t < cm.getMaxTiles(); ++t) {
    const dtMeshTile* tile = cm.getTile(t);
    if (!tile || !tile->header) continue;
    // Tile indices start at 0 in each tile, so they are shifted by the vertices already collected.
    int base = static_cast<int>(out.vertices.size());
    for (int v = 0; v < tile->header->vertCount; ++v) out.vertices.push_back(V3(&tile->verts[v * 3]));
    for (int p = 0; p < tile->header->polyCount; ++p) {
      const dtPoly& poly = tile->polys[p];
      // Off-mesh links are polygons too, but have no surface to draw.
      if (poly.getType() != DT_POLYTYPE_GROUND) continue;
      // Splits the convex polygon into a fan around its first vertex: 0 1 2 3 becomes (0,1,2) and
      // (0,2,3), with one area entry per triangle.
      for (int k = 2; k < poly.vertCount; ++k) {
        out.indices.push_back(base + poly.verts[0]);
        out.indices.push_back(base + poly.verts[k - 1]);
        out.indices.push_back(base + poly.verts[k]);
        out.areas.push_back(poly.getArea());
      }
    }
  }
  return out;
}

void NavigationSystem::BeginFrame(Engine& engine) {
  Impl& im = *impl_;
  ++im.frame;
  // Renewed before serving. What the queue leaves over is open to SetDestination calls later in
  // the frame.
  im.budget = config_.pathIterationsPerFrame;
  if (!im.mesh) return;
  // Served before the step, so an agent whose path is found now starts along it in this same
  // frame.
  im.ServeRequests();
  im.Step(engine, engine.deltaTime());
}

void NavigationSystem::OnObjectDestroyed(Engine&, GameObject& obj) {
  // The slot is released while the component still exists. With its link cleared, a later
  // OnDisable or destructor does not release it again.
  for (NavMeshAgent* a : obj.GetComponents<NavMeshAgent>())
    if (a->system_ == this && a->slot_ >= 0) {
      impl_->Unregister(a->slot_);
      a->slot_ = -1;
      a->system_ = nullptr;
    }
}

// ------------------------------------------------------------------ NavMesh statics

namespace {
NavigationSystem* Current() {
  Engine* e = Engine::Current();
  return e ? e->GetSystem<NavigationSystem>() : nullptr;
}
}  // namespace

bool NavMesh::SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask) {
  // Reset here as well, so that the caller gets an empty hit even when there is no system.
  hit = NavMeshHit{};
  NavigationSystem* s = Current();
  return s && s->SamplePosition(sourcePosition, hit, maxDistance, areaMask);
}

bool NavMesh::CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, int areaMask, NavMeshPath& path) {
  path.ClearCorners();
  NavigationSystem* s = Current();
  return s && s->CalculatePath(sourcePosition, targetPosition, areaMask, path);
}

NavMeshTriangulation NavMesh::CalculateTriangulation() {
  NavigationSystem* s = Current();
  return s ? s->CalculateTriangulation() : NavMeshTriangulation{};
}

int NavMesh::GetAreaFromName(std::string_view areaName) {
  if (NavigationSystem* s = Current()) return s->GetAreaFromName(areaName);
  // Without a system the built-in names still resolve to their fixed numbers, "Jump" to 2 for
  // instance; names added by a source are unknown then.
  for (int i = 0; i < 4; ++i)
    if (areaName == kBuiltinAreas[i]) return i;
  return -1;
}

}  // namespace ts
