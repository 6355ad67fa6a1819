// Scene queries: rays, sphere casts and overlaps on the Bullet world.
#include "platform/physics/physics.h"
#include "platform/physics/world_internal.h"

namespace ts {

using namespace detail;  // the module's internal records and helpers


namespace {
// The 1e-12 is a squared length, so a direction shorter than about 1e-6 counts as zero. An
// infinite maxDistance passes because the callers cap it; NaN is refused here because it would
// slip through their maxDistance <= 0 tests.
bool CheckRay(const char* what, Vector3 origin, Vector3 direction, float maxDistance) {
  if (!origin.isFinite() || !direction.isFinite() || direction.sqrMagnitude() < 1e-12f || std::isnan(maxDistance)) {
    Log::Error(std::string("Physics.") + what + ": origin " + ToString(origin) + " / direction " + ToString(direction) +
               " is not a valid ray; nothing found");
    return false;
  }
  return true;
}

template <class H>
void SortHits(std::vector<H>& hits) {
  std::sort(hits.begin(), hits.end(), [](const H& a, const H& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    // Equal distances fall back to the collider id, so ties keep a fixed order that std::sort
    // alone does not promise.
    return a.collider->id().packed() < b.collider->id().packed();
  });
}
}  // namespace

// Collects the hits along the whole ray and reduces them to the nearest one per collider.
// Positions come from the fraction of the ray covered: with len 50, a fraction of 0.2 lies 10
// units from the origin.
std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, uint32_t mask,
                                                 QueryTriggerInteraction q) {
  std::vector<RaycastHit> out;
  // A zero or negative range is a valid request that finds nothing, so it returns without a log.
  if (!CheckRay("Raycast", origin, direction, maxDistance) || maxDistance <= 0) return out;
  // Has to run before the Bullet query, which would otherwise see colliders where they stood
  // before the latest transform changes.
  impl_->Sync(mask);
  float len = std::min(maxDistance, kMaxQueryDistance);
  Vector3 dir = direction.normalized();
  RayHits cb;
  cb.rules = {mask, IncludeTriggers(q)};
  cb.from = Bt(origin);
  cb.to = Bt(origin + dir * len);
  impl_->world.rayTest(cb.from, cb.to, cb);
  // Maps a collider to its place in out. One collider can be reported several times, as with the
  // triangles of a mesh, and a nearer hit then overwrites the entry.
  std::unordered_map<ColliderRuntime*, size_t> seen;
  for (auto& h : cb.hits) {
    RaycastHit hit;
    hit.distance = h.fraction * len;
    hit.point = origin + dir * hit.distance;
    hit.normal = Ts(h.normal.length2() > 0 ? h.normal.normalized() : h.normal);
    hit.collider = h.c->c;
    auto it = seen.find(h.c);
    if (it == seen.end()) {
      seen[h.c] = out.size();
      out.push_back(hit);
    } else if (hit.distance < out[it->second].distance) {
      out[it->second] = hit;
    }
  }
  SortHits(out);
  return out;
}

// Sweeps the sphere with Bullet, drops the colliders it overlaps at the start and sorts the rest
// to pick the nearest. The hit argument is written on success only.
bool PhysicsWorld::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                              uint32_t mask, QueryTriggerInteraction q) {
  if (!CheckRay("SphereCast", origin, direction, maxDistance)) return false;
  if (!(std::isfinite(radius) && radius > 0)) {
    Log::Error("Physics.SphereCast: radius " + std::to_string(radius) + " must be positive; nothing found");
    return false;
  }
  if (maxDistance <= 0) return false;
  impl_->Sync(mask);
  float len = std::min(maxDistance, kMaxQueryDistance);
  Vector3 dir = direction.normalized();
  btSphereShape sphere(radius);
  SweepHits cb;
  cb.rules = {mask, IncludeTriggers(q)};
  btTransform from(btQuaternion::getIdentity(), Bt(origin));
  btTransform to(btQuaternion::getIdentity(), Bt(origin + dir * len));
  impl_->world.convexSweepTest(&sphere, from, to, cb, 0.0f);
  // What the sphere already overlaps where it starts is not a hit.
  std::vector<Collider*> inside = OverlapSphere(origin, radius, mask, q);
  std::vector<RaycastHit> hits;
  for (auto& h : cb.hits) {
    // The overlap list was built with the same mask and trigger choice as the sweep. Comparing by
    // collider drops the collider as a whole, even where the path would meet another part of it
    // later.
    if (std::find(inside.begin(), inside.end(), h.c->c) != inside.end()) continue;
    RaycastHit r;
    r.distance = h.fraction * len;
    r.point = Ts(h.point);
    r.normal = Ts(h.normal.length2() > 0 ? h.normal.normalized() : h.normal);
    r.collider = h.c->c;
    hits.push_back(r);
  }
  if (hits.empty()) return false;
  SortHits(hits);
  hit = hits.front();
  return true;
}

namespace {
// Poses a temporary object that is not added to the world and asks Bullet for its contacts. The
// shape is borrowed and must outlive the call.
std::vector<Collider*> RunOverlap(detail::WorldImpl& I, btCollisionShape& shape, const btTransform& pose, uint32_t mask,
                                  QueryTriggerInteraction q) {
  btCollisionObject probe;
  probe.setCollisionShape(&shape);
  probe.setWorldTransform(pose);
  OverlapHits cb;
  cb.rules = {mask, IncludeTriggers(q)};
  cb.query = &probe;
  I.world.contactTest(&probe, cb);
  std::vector<Collider*> out;
  // A collider may be found at several contacts. Sorting by address brings its duplicates together
  // for unique; the later sort by id gives an order that does not depend on memory layout.
  std::sort(cb.found.begin(), cb.found.end());
  cb.found.erase(std::unique(cb.found.begin(), cb.found.end()), cb.found.end());
  for (ColliderRuntime* c : cb.found) out.push_back(c->c);
  std::sort(out.begin(), out.end(), [](Collider* a, Collider* b) { return a->id().packed() < b->id().packed(); });
  return out;
}
}  // namespace

// Picks candidates by bounding box, tests their shapes directly, and hands an object to Bullet
// when one of its shapes has no direct test. The box reaches past the sphere at its corners, so a
// candidate is not yet a hit.
std::vector<Collider*> PhysicsWorld::OverlapSphere(Vector3 centre, float radius, uint32_t mask,
                                                   QueryTriggerInteraction q) {
  // A zero radius is accepted as a point query and raised to 1e-4 below, so the tests still get a
  // real sphere.
  if (!centre.isFinite() || !(std::isfinite(radius) && radius >= 0)) {
    Log::Error("Physics.OverlapSphere: centre " + ToString(centre) + " radius " + std::to_string(radius) +
               " is not valid; nothing found");
    return {};
  }
  impl_->Sync(mask);
  // Spheres against boxes, spheres and capsules are exact here; meshes go to Bullet.
  float r = std::max(radius, 1e-4f);
  btVector3 c = Bt(centre);
  AabbCollect found;
  impl_->broadphase.aabbTest(c - btVector3(r, r, r), c + btVector3(r, r, r), found);
  QueryRules rules{mask, IncludeTriggers(q)};
  std::vector<Collider*> out;
  btSphereShape sphere(r);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), c));
  for (const btBroadphaseProxy* proxy : found.proxies) {
    if (!rules.Accept(proxy)) continue;
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    bool unhandled = false;
    ForEachShape(o, [&](ColliderRuntime* other, const btCollisionShape* so, const btTransform& po) {
      if (other->trigger && !rules.includeTriggers) return;
      int hit = SphereTouches(c, r, so, po);
      if (hit < 0)
        unhandled = true;
      else if (hit > 0)
        out.push_back(other->c);
    });
    if (unhandled) {
      OverlapHits hits;
      hits.rules = rules;
      hits.query = &probe;
      // Tests the whole object, so colliders already found directly can be added again; the sort
      // and unique at the end remove them.
      impl_->world.contactPairTest(&probe, o, hits);
      for (ColliderRuntime* h : hits.found) out.push_back(h->c);
    }
  }
  std::sort(out.begin(), out.end(), [](Collider* a, Collider* b) { return a->id().packed() < b->id().packed(); });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<Collider*> PhysicsWorld::OverlapBox(Vector3 centre, Vector3 halfExtents, Quaternion orientation,
                                                uint32_t mask, QueryTriggerInteraction q) {
  if (!centre.isFinite() || !halfExtents.isFinite() || halfExtents.x < 0 || halfExtents.y < 0 || halfExtents.z < 0 ||
      !Finite(orientation)) {
    Log::Error("Physics.OverlapBox: centre " + ToString(centre) + " half extents " + ToString(halfExtents) +
               " is not valid; nothing found");
    return {};
  }
  impl_->Sync(mask);
  btVector3 half = Bt(halfExtents);
  // Flat boxes are allowed: half extents (2, 0, 2) become (2, 0.0001, 2), which gives the box some
  // thickness on every axis.
  half.setMax(btVector3(1e-4f, 1e-4f, 1e-4f));
  btBoxShape box(half);
  box.setMargin(0);
  return RunOverlap(*impl_, box, btTransform(Bt(orientation.normalized()), Bt(centre)), mask, q);
}
namespace Physics {
bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, uint32_t layerMask,
             QueryTriggerInteraction q) {
  PhysicsWorld* w = CurrentPhysics();
  // Without a physics world nothing is found, and hit keeps the caller's value, as it does on a
  // miss.
  if (!w) return false;
  auto hits = w->RaycastAll(origin, direction, maxDistance, layerMask, q);
  if (hits.empty()) return false;
  // The list is sorted nearest first, so its front is the closest hit.
  hit = hits.front();
  return true;
}
bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask, QueryTriggerInteraction q) {
  RaycastHit h;
  return Raycast(origin, direction, h, maxDistance, layerMask, q);
}
std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask,
                                   QueryTriggerInteraction q) {
  PhysicsWorld* w = CurrentPhysics();
  return w ? w->RaycastAll(origin, direction, maxDistance, layerMask, q) : std::vector<RaycastHit>{};
}
bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                QueryTriggerInteraction q) {
  PhysicsWorld* w = CurrentPhysics();
  return w && w->SphereCast(origin, radius, direction, hit, maxDistance, layerMask, q);
}
std::vector<Collider*> OverlapSphere(Vector3 centre, float radius, uint32_t layerMask, QueryTriggerInteraction q) {
  PhysicsWorld* w = CurrentPhysics();
  return w ? w->OverlapSphere(centre, radius, layerMask, q) : std::vector<Collider*>{};
}
std::vector<Collider*> OverlapBox(Vector3 centre, Vector3 halfExtents, Quaternion orientation, uint32_t layerMask,
                                  QueryTriggerInteraction q) {
  PhysicsWorld* w = CurrentPhysics();
  return w ? w->OverlapBox(centre, halfExtents, orientation, layerMask, q) : std::vector<Collider*>{};
}
}  // namespace Physics

}  // namespace ts
