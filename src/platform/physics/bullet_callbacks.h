#pragma once
// Bullet callbacks of the physics world: the pair filter, query collectors with the
// game's layer and trigger rules, shape tests, and the dispatcher that sets trigger
// pairs aside for the world's own tests.
#include "platform/physics/physics_records.h"

namespace ts {
namespace detail {

// Collects every hit of a ray, with the query's layer mask and trigger choice.
struct QueryRules {
  uint32_t mask = kAllLayers;
  bool includeTriggers = true;
  bool Accept(const btBroadphaseProxy* proxy) const {
    auto* t = TagOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    if (!t) return false;
    if (!(static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask)) return false;
    if (t->isBody && t->body->solids.empty()) return false;
    if (t->trigger && !includeTriggers) return false;
    return true;
  }
};

struct RayHits : btCollisionWorld::RayResultCallback {
  QueryRules rules;
  btVector3 from, to;
  struct Hit {
    ColliderRuntime* c;
    float fraction;
    btVector3 normal;
  };
  std::vector<Hit> hits;
  bool needsCollision(btBroadphaseProxy* proxy) const override { return rules.Accept(proxy); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderRuntime* c = ResolveCollider(r.m_collisionObject, index);
    if (!c) return m_closestHitFraction;
    if (c->trigger && !rules.includeTriggers) return m_closestHitFraction;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    hits.push_back({c, static_cast<float>(r.m_hitFraction), n});
    m_collisionObject = r.m_collisionObject;
    return m_closestHitFraction;  // keep looking: every hit is wanted
  }
};

struct SweepHits : btCollisionWorld::ConvexResultCallback {
  QueryRules rules;
  const ObjTag* self = nullptr;  // for trigger sweeps: the pair rules apply
  struct Hit {
    ColliderRuntime* c;
    float fraction;
    btVector3 point, normal;
  };
  std::vector<Hit> hits;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (self) {
      auto* t = TagOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
      if (!t || !(proxy->m_collisionFilterGroup & m_collisionFilterMask) ||
          !(m_collisionFilterGroup & proxy->m_collisionFilterMask))
        return false;
      return t != self && PairAllowed(self, t);
    }
    return rules.Accept(proxy);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderRuntime* c = ResolveCollider(r.m_hitCollisionObject, index);
    if (!c) return m_closestHitFraction;
    if (!self && c->trigger && !rules.includeTriggers) return m_closestHitFraction;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    hits.push_back({c, static_cast<float>(r.m_hitFraction), r.m_hitPointLocal, n});
    return m_closestHitFraction;
  }
};

struct OverlapHits : btCollisionWorld::ContactResultCallback {
  QueryRules rules;
  const btCollisionObject* query = nullptr;
  std::vector<ColliderRuntime*> found;
  bool needsCollision(btBroadphaseProxy* proxy) const override { return rules.Accept(proxy); }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    if (cp.getDistance() > 0) return 0;
    bool firstIsQuery = w0->getCollisionObject() == query;
    const btCollisionObject* other = firstIsQuery ? w1->getCollisionObject() : w0->getCollisionObject();
    ColliderRuntime* c = ResolveCollider(other, firstIsQuery ? index1 : index0);
    if (c && !(c->trigger && !rules.includeTriggers)) found.push_back(c);
    return 0;
  }
};

inline bool IncludeTriggers(QueryTriggerInteraction q) { return q != QueryTriggerInteraction::Ignore; }

// Every (collider, shape, world pose) a Bullet object stands for.
template <class F>
void ForEachShape(const btCollisionObject* o, F&& f) {
  ObjTag* t = TagOf(o);
  if (!t) return;
  const btTransform& w = o->getWorldTransform();
  if (!t->isBody) {
    f(static_cast<ColliderRuntime*>(t), o->getCollisionShape(), w);
    return;
  }
  BodyRuntime* b = t->body;
  if (b->compound) {
    for (size_t i = 0; i < b->solids.size(); ++i)
      f(b->solids[i], b->compound->getChildShape(static_cast<int>(i)),
        w * b->compound->getChildTransform(static_cast<int>(i)));
  } else if (!b->solids.empty()) {
    f(b->solids[0], o->getCollisionShape(), w);
  }
}

// Does a sphere (centre, radius) touch the posed shape? -1 when the shape is not one
// of the primitives handled here.
inline int SphereTouches(const btVector3& c, float r, const btCollisionShape* s, const btTransform& pose) {
  switch (s->getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE: {
      float rr = r + static_cast<const btSphereShape*>(s)->getRadius();
      return (c - pose.getOrigin()).length2() <= rr * rr;
    }
    case BOX_SHAPE_PROXYTYPE: {
      btVector3 h = static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin();
      btVector3 l = pose.invXform(c);
      btVector3 q(std::clamp(l.x(), -h.x(), h.x()), std::clamp(l.y(), -h.y(), h.y()), std::clamp(l.z(), -h.z(), h.z()));
      return (l - q).length2() <= r * r;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto* cap = static_cast<const btCapsuleShape*>(s);
      int up = cap->getUpAxis();
      float hh = cap->getHalfHeight();
      btVector3 l = pose.invXform(c);
      btVector3 q(0, 0, 0);
      q[up] = std::clamp(l[up], -hh, hh);
      float rr = r + cap->getRadius();
      return (l - q).length2() <= rr * rr;
    }
    default:
      return -1;
  }
}

// Could a sphere of radius `r` moving from p0 to p1 (world) touch a triangle of the
// mesh object `o`? Decided by bounding boxes, with room to spare over every margin
// Bullet adds, so "no" means a sweep or a contact test of that sphere against the mesh
// would find nothing. Meshes are large (the arena's border spans all of it) while the
// triangles near a shot are few.
inline bool SphereMayTouchMesh(const btCollisionObject* o, const btVector3& p0, const btVector3& p1, float r) {
  auto* mesh = static_cast<const btBvhTriangleMeshShape*>(o->getCollisionShape());
  const btTransform inv = o->getWorldTransform().inverse();
  const btVector3 l0 = inv(p0), l1 = inv(p1);
  const float pad = r + mesh->getMargin() + 0.25f;
  struct Any : btTriangleCallback {
    btVector3 mn, mx;
    bool found = false;
    void processTriangle(btVector3* t, int, int) override {
      if (found) return;
      btVector3 a = t[0], b = t[0];
      a.setMin(t[1]);
      a.setMin(t[2]);
      b.setMax(t[1]);
      b.setMax(t[2]);
      found = a.x() <= mx.x() && a.y() <= mx.y() && a.z() <= mx.z() && b.x() >= mn.x() && b.y() >= mn.y() &&
              b.z() >= mn.z();
    }
  } any;
  any.mn = l0;
  any.mn.setMin(l1);
  any.mx = l0;
  any.mx.setMax(l1);
  any.mn -= btVector3(pad, pad, pad);
  any.mx += btVector3(pad, pad, pad);
  mesh->processAllTriangles(&any, any.mn, any.mx);
  return any.found;
}

// Two posed shapes, at least one a sphere: touching (1), apart (0) or not handled (-1).
inline int ShapesTouch(const btCollisionShape* a, const btTransform& pa, const btCollisionShape* b,
                       const btTransform& pb) {
  if (a->getShapeType() == SPHERE_SHAPE_PROXYTYPE)
    return SphereTouches(pa.getOrigin(), static_cast<const btSphereShape*>(a)->getRadius(), b, pb);
  if (b->getShapeType() == SPHERE_SHAPE_PROXYTYPE)
    return SphereTouches(pb.getOrigin(), static_cast<const btSphereShape*>(b)->getRadius(), a, pa);
  return -1;
}

struct PairHits : btCollisionWorld::ContactResultCallback {
  std::vector<std::pair<ColliderRuntime*, ColliderRuntime*>> found;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    if (cp.getDistance() > 0) return 0;
    ColliderRuntime* a = ResolveCollider(w0->getCollisionObject(), index0);
    ColliderRuntime* b = ResolveCollider(w1->getCollisionObject(), index1);
    if (a && b && a != b && (a->trigger || b->trigger)) found.push_back({a, b});
    return 0;
  }
};

struct AabbCollect : btBroadphaseAabbCallback {
  std::vector<const btBroadphaseProxy*> proxies;
  bool process(const btBroadphaseProxy* proxy) override {
    proxies.push_back(proxy);
    return true;
  }
};


// Pairs with a trigger skip Bullet's narrow phase (contact points are not needed, and
// its penetration solver is costly for overlapping shapes): they are collected here and
// tested after the step.
struct Dispatcher : btCollisionDispatcher {
  using btCollisionDispatcher::btCollisionDispatcher;
  std::vector<std::pair<const btCollisionObject*, const btCollisionObject*>> triggerCandidates;

  static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
    auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    ObjTag* t0 = TagOf(o0);
    ObjTag* t1 = TagOf(o1);
    if (t0 && t1 && (t0->trigger || t1->trigger)) {
      static_cast<Dispatcher&>(d).triggerCandidates.push_back({o0, o1});
      return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, d, info);
  }
};

}  // namespace detail
}  // namespace ts
