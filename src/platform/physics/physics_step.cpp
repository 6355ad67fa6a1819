// The physics step: bodies into Bullet, the Bullet step, poses back to the game,
// touching pairs, contact callbacks.
#include "platform/log.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/world_internal.h"

namespace ts {

using namespace detail;  // the module's internal records and helpers

namespace {

// Per-axis multiplier for frozen axes: with only the xBit set in c the result is (0, 1, 1), which
// removes x motion and leaves y and z alone.
btVector3 Factor(uint32_t c, uint32_t xBit, uint32_t yBit, uint32_t zBit) {
  return {(c & xBit) ? 0.0f : 1.0f, (c & yBit) ? 0.0f : 1.0f, (c & zBit) ? 0.0f : 1.0f};
}

}  // namespace

// Tells whether a collider may still take part in callbacks. Null is accepted, so the result of an
// id lookup can be passed straight in.
bool PhysicsWorld::Usable(Engine& e, Collider* c) {
  return c && c->runtime_.get() && c->enabled() && c->gameObject().activeInHierarchy() && !e.IsDestroyPending(*c);
}

// One step, in the phases the header lists.
void PhysicsWorld::PhysicsStep(Engine& engine, float dt) {
  // Written as a negation so that a NaN dt is rejected along with zero and negative ones.
  if (!(dt > 0)) return;
  PrepareBodies(dt);
  StepBullet(dt);
  ++stepCount_;
  WriteBackPoses(dt);
  PairMap now = FindTouchingPairs();
  DeliverContacts(engine, std::move(now));
}

// Applies pending move targets, syncs Bullet with the transforms, then loads each built body's
// velocities and accumulated forces for the step. The accumulators are zeroed on every path, so a
// force acts for one step only.
void PhysicsWorld::PrepareBodies(float dt) {
  auto& I = *impl_;
  // 1. Move targets become transform poses, then Bullet catches up.
  for (auto* b : I.bodyList) {
    Rigidbody& rb = *b->rb;
    if (rb.hasMovePosition_ || rb.hasMoveRotation_) {
      Transform& t = rb.transform();
      // A target that was not set falls back to the current value, so moving only the position
      // keeps the rotation. Clearing the flags afterwards makes each target act once.
      t.SetPositionAndRotation(rb.hasMovePosition_ ? rb.movePosition_.get() : t.position(),
                               rb.hasMoveRotation_ ? rb.moveRotation_.get() : t.rotation());
      rb.hasMovePosition_ = rb.hasMoveRotation_ = false;
    }
  }
  // Must follow the loop above, or the moves just written to the transforms would reach Bullet one
  // step late.
  I.SyncForStep();
  for (auto* b : I.bodyList) {
    if (!b->built) continue;
    Rigidbody& rb = *b->rb;
    if (b->kinematic) {
      // Forces do not act on a kinematic body. They are dropped here so they cannot pile up and
      // act later if it turns dynamic.
      rb.force_ = rb.torque_ = rb.torqueAcceleration_ = rb.torqueImpulse_ = Vector3::zero();
      b->velocityBefore = b->rigid ? Ts(b->rigid->getLinearVelocity()) : Vector3::zero();
      continue;
    }
    uint32_t c = rb.constraints();
    btVector3 lf = Factor(c, kFreezePositionX, kFreezePositionY, kFreezePositionZ);
    btVector3 af = Factor(c, kFreezeRotationX, kFreezeRotationY, kFreezeRotationZ);
    if (!b->rigid) {
      // No shape, so no inertia: torques act as on a unit sphere of the body's mass.
      float inv = 1.0f / rb.mass();
      // Dividing by 1 + dt * drag slows the body without ever reversing it, however large the
      // drag: dt 0.02 and drag 5 give a factor of 1 / 1.1, about 0.91.
      btVector3 v = Bt(rb.velocity_) * (1.0f / (1.0f + dt * rb.drag()));
      btVector3 w = Bt(rb.angularVelocity_) * (1.0f / (1.0f + dt * rb.angularDrag()));
      b->velocityBefore = Ts(v * lf);
      btVector3 g = rb.useGravity() ? I.gravity : btVector3(0, 0, 0);
      // Gravity is already an acceleration, so only the force is divided by the mass.
      v += (g + Bt(rb.force_) * inv) * dt;
      // The three inputs differ in units: torque is divided by mass and scaled by dt, the
      // acceleration is only scaled by dt, and the impulse is only divided by mass.
      w += (Bt(rb.torque_) * inv + Bt(rb.torqueAcceleration_)) * dt + Bt(rb.torqueImpulse_) * inv;
      // The factors are applied after the forces, so a force along a frozen axis has no effect
      // either.
      b->freeV = v * lf;
      b->freeW = w * af;
      rb.force_ = rb.torque_ = rb.torqueAcceleration_ = rb.torqueImpulse_ = Vector3::zero();
      continue;
    }
    btRigidBody& body = *b->rigid;
    body.setLinearFactor(lf);
    body.setAngularFactor(af);
    body.setGravity(rb.useGravity() ? I.gravity : btVector3(0, 0, 0));
    btVector3 v = Bt(rb.velocity_) * lf;
    btVector3 w = Bt(rb.angularVelocity_) * af;
    v *= 1.0f / (1.0f + dt * rb.drag());
    w *= 1.0f / (1.0f + dt * rb.angularDrag());
    // Velocities are set before the torque impulse and acceleration below, which add to them;
    // setting them later would wipe those out.
    body.setLinearVelocity(v);
    body.setAngularVelocity(w);
    // Taken after drag but before forces and contacts, this is the velocity that collision
    // callbacks use for relativeVelocity.
    b->velocityBefore = Ts(v);
    body.clearForces();
    body.applyCentralForce(Bt(rb.force_));
    body.applyTorque(Bt(rb.torque_));
    if (!(rb.torqueImpulse_ == Vector3::zero())) body.applyTorqueImpulse(Bt(rb.torqueImpulse_));
    if (!(rb.torqueAcceleration_ == Vector3::zero())) {
      // An acceleration is independent of inertia, so it goes straight into the angular velocity.
      // The factor is applied by hand because setting a velocity bypasses it.
      btVector3 ww = body.getAngularVelocity() + Bt(rb.torqueAcceleration_) * af * dt;
      body.setAngularVelocity(ww);
    }
    rb.force_ = rb.torque_ = rb.torqueAcceleration_ = rb.torqueImpulse_ = Vector3::zero();
  }
}

void PhysicsWorld::StepBullet(float dt) {
  auto& I = *impl_;
  // 2. The step.
  I.dispatcher.triggerCandidates.clear();
  // Zero substeps makes Bullet advance once by exactly dt, without splitting the time or
  // interpolating poses.
  I.world.stepSimulation(dt, 0, dt);
}

// Copies the results of dynamic bodies to their transforms and moves body triggers to the new
// poses. Kinematic bodies get no write-back, because their transforms are the source of their
// pose.
void PhysicsWorld::WriteBackPoses(float dt) {
  auto& I = *impl_;
  // 3. Results back to the game; triggers follow their bodies.
  for (auto* b : I.bodyList) {
    if (!b->built) continue;
    Rigidbody& rb = *b->rb;
    btTransform pose;
    if (b->rigid) {
      // Bullet's pose is the body's pose times offset, so multiplying by the inverse on the right
      // recovers the body's pose.
      pose = b->rigid->getWorldTransform() * b->offset.inverse();
    } else if (!detail::WorldImpl::BodyPose(rb, pose)) {
      continue;
    }
    if (!b->kinematic) {
      if (b->rigid) {
        I.world.updateSingleAabb(b->rigid.get());  // for the trigger tests below
        rb.velocity_ = Ts(b->rigid->getLinearVelocity());
        rb.angularVelocity_ = Ts(b->rigid->getAngularVelocity());
      } else {
        // The velocity was already updated for this step in PrepareBodies, so the position moves
        // with the new velocity.
        pose.setOrigin(pose.getOrigin() + b->freeV * dt);
        btQuaternion q = pose.getRotation();
        btQuaternion spin(b->freeW.x(), b->freeW.y(), b->freeW.z(), 0);
        // First-order rotation step. From identity, a spin of 2 rad/s about y with dt 0.02 adds
        // 0.02 to the y component, a turn of about 0.04 rad. The sum drifts off unit length, hence
        // the normalization after it.
        q += (spin * q) * (0.5f * dt);
        pose.setRotation(q.normalized());
        rb.velocity_ = Ts(b->freeV);
        rb.angularVelocity_ = Ts(b->freeW);
      }
      rb.transform().SetPositionAndRotation(Ts(pose.getOrigin()), Ts(pose.getRotation()));
      // Records the versions after the engine's own write, so that the write is not later taken
      // for a move made by the game. Members on child objects move with the body and need the
      // same.
      b->version = rb.transform().version();
      for (ColliderRuntime* m : b->members) m->version = m->c->transform().version();
    }
    I.PlaceTriggers(*b, pose);
  }
}

// Builds the set of pairs touching after this step from three sources: Bullet's contact points,
// the trigger candidates, and the paths of triggers on bodies. The same pair may turn up in
// several of them; it lands on one map entry.
detail::PairMap PhysicsWorld::FindTouchingPairs() {
  auto& I = *impl_;
  PairMap now;
  // 4. Touching pairs: Bullet's contacts at the step, plus sweeps of moving triggers.
  auto addPair = [&](ColliderRuntime* x, ColliderRuntime* y, const RawContact* contact) {
    // Each pair is stored once with the lower id first. For x with id 9 and y with id 4 the key is
    // (4, 9), and the normal is negated so that it still points from b towards a.
    bool swap = y->id.packed() < x->id.packed();
    ColliderRuntime* a = swap ? y : x;
    ColliderRuntime* b = swap ? x : y;
    auto& p = now[{a->id.packed(), b->id.packed()}];
    p.a = a->id;
    p.b = b->id;
    p.trigger = a->trigger || b->trigger;
    if (contact && !p.trigger) {
      RawContact rc = *contact;
      if (swap) rc.normal = -rc.normal;
      p.contacts.push_back(rc);
    }
  };
  int manifolds = I.dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    btPersistentManifold* m = I.dispatcher.getManifoldByIndexInternal(i);
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      ColliderRuntime* c0 = ResolveCollider(m->getBody0(), pt.m_index0);
      ColliderRuntime* c1 = ResolveCollider(m->getBody1(), pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      bool trig = c0->trigger || c1->trigger;
      // Solids count as touching up to a gap of 0.01, while triggers need actual contact: a gap of
      // 0.008 makes a pair for two solids but not for a trigger.
      if (pt.getDistance() > (trig ? 0.0f : kSolidContactSlop)) continue;
      // Bullet's normal lies on body 1 and points towards body 0.
      RawContact rc{Ts((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f), Ts(pt.m_normalWorldOnB),
                    pt.getDistance()};
      addPair(c0, c1, &rc);
    }
  }
  // Triggers. A sphere trigger on a body is tested along its path from the previous
  // step (spheres spaced at most a radius apart, so nothing thin is skipped); other
  // moving triggers are swept by Bullet; every other trigger pair Bullet's broad phase
  // found is tested where it stands now.
  auto sweptSphere = [](const ColliderRuntime* c) {
    return c->body && c->trigger && c->object && c->shape && c->shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE;
  };
  std::vector<std::pair<const btCollisionObject*, const btCollisionObject*>> fallback;
  for (auto [o0, o1] : I.dispatcher.triggerCandidates) {
    ObjTag* t0 = TagOf(o0);
    ObjTag* t1 = TagOf(o1);
    if (!t0 || !t1) continue;
    if ((!t0->isBody && sweptSphere(static_cast<ColliderRuntime*>(t0))) ||
        (!t1->isBody && sweptSphere(static_cast<ColliderRuntime*>(t1))))
      continue;
    bool unhandled = false;
    ForEachShape(o0, [&](ColliderRuntime* a, const btCollisionShape* sa, const btTransform& pa) {
      ForEachShape(o1, [&](ColliderRuntime* b, const btCollisionShape* sb, const btTransform& pb) {
        // Pairs of two solids are left to the contact points read above.
        if (!a->trigger && !b->trigger) return;
        int r = ShapesTouch(sa, pa, sb, pb);
        if (r < 0)
          unhandled = true;
        else if (r > 0)
          addPair(a, b, nullptr);
      });
    });
    // Shapes without a direct test send the whole object pair to Bullet below. Pairs already found
    // here are simply added again under the same key.
    if (unhandled) fallback.push_back({o0, o1});
  }
  for (auto [o0, o1] : fallback) {
    PairHits hits;
    I.world.contactPairTest(const_cast<btCollisionObject*>(o0), const_cast<btCollisionObject*>(o1), hits);
    for (auto [a, b] : hits.found) addPair(a, b, nullptr);
  }
  AabbCollect found;  // one buffer for every swept sphere
  for (ColliderRuntime* c : I.colliderList) {
    // Only triggers on bodies are followed along a path; static ones are covered by the candidates
    // above.
    if (!c->body || !c->trigger || !c->object) continue;
    const btTransform& to = c->object->getWorldTransform();
    btBroadphaseProxy* own = c->object->getBroadphaseHandle();
    I.FlushLazy(static_cast<uint32_t>(own->m_collisionFilterMask));
    if (sweptSphere(c)) {
      // Without a previous pose the path shrinks to a single point, so only the current position
      // is tested.
      const btTransform& from = c->hasPrevPose ? c->prevPose : to;
      float r = static_cast<btSphereShape*>(c->shape.get())->getRadius();
      btVector3 p0 = from.getOrigin(), p1 = to.getOrigin();
      // Number of intervals along the path: a move of 2.5 with radius 0.5 gives 5, so 6 positions
      // are tested. The lower bound of 1 keeps the division by n below valid when the sphere has
      // not moved; the upper bound limits the work.
      int n = std::clamp(static_cast<int>(std::ceil((p1 - p0).length() / r)), 1, 1000);
      btVector3 mn = p0, mx = p0;
      mn.setMin(p1);
      mx.setMax(p1);
      mn -= btVector3(r, r, r);
      mx += btVector3(r, r, r);
      found.proxies.clear();
      I.broadphase.aabbTest(mn, mx, found);
      for (const btBroadphaseProxy* proxy : found.proxies) {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        ObjTag* t = TagOf(o);
        // Bullet's pair filter refuses self-tested triggers, so the layer and pair rules have to
        // be applied by hand here, in both directions.
        if (!t || t == c || !(proxy->m_collisionFilterGroup & own->m_collisionFilterMask) ||
            !(own->m_collisionFilterGroup & proxy->m_collisionFilterMask) || !PairAllowed(c, t))
          continue;
        bool unhandled = false;
        ForEachShape(o, [&](ColliderRuntime* other, const btCollisionShape* so, const btTransform& po) {
          // One sphere round the whole path first: most shapes near it are not touched.
          int near = SphereTouches((p0 + p1) * 0.5f, r + 0.5f * (p1 - p0).length(), so, po);
          // That sphere sits at the middle of the path and encloses every sample, so a miss rules
          // them all out. A negative result means no direct test exists and falls through to the
          // loop, which flags it.
          if (near == 0) return;
          for (int k = 0; k <= n; ++k) {
            int hit = SphereTouches(p0.lerp(p1, static_cast<float>(k) / static_cast<float>(n)), r, so, po);
            if (hit < 0) {
              unhandled = true;
              return;
            }
            if (hit > 0) {
              addPair(c, other, nullptr);
              return;
            }
          }
        });
        // Far from every triangle of a mesh, neither test below can find anything.
        if (unhandled && o->getCollisionShape()->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE &&
            !SphereMayTouchMesh(o, p0, p1, r))
          unhandled = false;
        if (unhandled) {
          // A mesh: Bullet sweeps the sphere against it, and tests where it ends.
          SweepHits sweep;
          btCollisionWorld::objectQuerySingle(static_cast<btConvexShape*>(c->shape.get()), from, to,
                                              const_cast<btCollisionObject*>(o), o->getCollisionShape(),
                                              o->getWorldTransform(), sweep, 0.0f);
          for (auto& h : sweep.hits) addPair(c, h.c, nullptr);
          PairHits end;
          I.world.contactPairTest(c->object.get(), const_cast<btCollisionObject*>(o), end);
          for (auto [a, b] : end.found) addPair(a, b, nullptr);
        }
      }
    } else if (c->hasPrevPose && c->shape && c->shape->isConvex() &&
               (to.getOrigin() - c->prevPose.getOrigin()).length() > c->sweepMin) {
      // A convex trigger that moved further than sweepMin is swept from its previous pose to catch
      // what it passed through. For shorter moves the candidate test at the current pose has to
      // do.
      SweepHits sweep;
      sweep.self = c;
      sweep.m_collisionFilterGroup = own->m_collisionFilterGroup;
      sweep.m_collisionFilterMask = own->m_collisionFilterMask;
      I.world.convexSweepTest(static_cast<btConvexShape*>(c->shape.get()), c->prevPose, to, sweep, 0.0f);
      for (auto& h : sweep.hits)
        if (h.c != c && !(h.c->body && h.c->body == c->body)) addPair(c, h.c, nullptr);
    }
    // Saved for every trigger handled here, swept or not, as the start of its path in the next
    // step.
    c->prevPose = to;
    c->hasPrevPose = true;
  }
  return now;
}

// Compares the new pairs with the stored ones and sends enter and exit callbacks. Callbacks may
// disable or destroy anything, so the code holds ids across them, resolves the ids again and
// rechecks before each call.
void PhysicsWorld::DeliverContacts(Engine& engine, detail::PairMap now) {
  auto& I = *impl_;
  // 5. Callbacks: enters, then exits, in id order.
  std::vector<std::pair<PairState, bool>> events;  // (pair, entering)
  // A pair present only in the new map is an enter, one present only in the old map an exit. Pairs
  // are copied because the stored map is replaced before the callbacks run.
  for (auto& [k, p] : now)
    if (!I.pairs.count(k)) events.push_back({p, true});
  for (auto& [k, p] : I.pairs)
    if (!now.count(k)) events.push_back({p, false});
  // Velocities for the Collision records, before the callbacks can change anything.
  auto bodyVelocity = [&](Collider* c) -> Vector3 {
    ColliderRuntime* rt = c->runtime_.get();
    return rt && rt->body ? rt->body->velocityBefore : Vector3::zero();
  };
  std::vector<std::tuple<Vector3, Vector3>> velocities;
  velocities.reserve(events.size());
  for (auto& [p, entering] : events) {
    auto* a = static_cast<Collider*>(detail::ResolveObject(p.a));
    auto* b = static_cast<Collider*>(detail::ResolveObject(p.b));
    // Filled in step with events, so index e fits both. A collider that is already gone, possible
    // on exit, counts as having zero velocity.
    velocities.emplace_back(a ? bodyVelocity(a) : Vector3::zero(), b ? bodyVelocity(b) : Vector3::zero());
  }
  I.pairs = std::move(now);

  std::vector<GameObject*> receivers;
  std::vector<ObjectId> targets;
  for (size_t e = 0; e < events.size(); ++e) {
    const PairState& p = events[e].first;
    bool entering = events[e].second;
    // Ids name exactly the object they were taken from (or nothing once it is gone).
    auto resolve = [&](ObjectId id) { return static_cast<Collider*>(detail::ResolveObject(id)); };
    if (!Usable(engine, resolve(p.a)) || !Usable(engine, resolve(p.b))) {
      // No enter was delivered, so the pair is forgotten. Otherwise an exit could follow without
      // its enter, and a pair still touching once usable again would get no enter.
      if (entering) I.pairs.erase({p.a.packed(), p.b.packed()});
      continue;
    }
    for (int side = 0; side < 2; ++side) {
      ObjectId selfId = side == 0 ? p.a : p.b;
      ObjectId otherId = side == 0 ? p.b : p.a;
      Collider* self = resolve(selfId);
      Collider* other = resolve(otherId);
      // The first side's callbacks may have made either collider unusable, in which case the
      // second side is not told.
      if (!Usable(engine, self) || !Usable(engine, other)) break;
      Collision col;
      if (!p.trigger) {
        col.collider = other;
        col.rigidbody = other->attachedRigidbody();
        Vector3 vs = side == 0 ? std::get<0>(velocities[e]) : std::get<1>(velocities[e]);
        Vector3 vo = side == 0 ? std::get<1>(velocities[e]) : std::get<0>(velocities[e]);
        // Velocity of the other seen from self: if a moves at (3, 0, 0) and b is static, a's side
        // receives (-3, 0, 0) and b's side (3, 0, 0).
        col.relativeVelocity = vo - vs;
        if (entering)
          for (const RawContact& rc : p.contacts)
            col.contacts.push_back({rc.point, side == 0 ? rc.normal : -rc.normal, rc.separation, self, other});
      }
      // Receivers: the collider's object, then its body's object when that differs.
      receivers.assign(1, &self->gameObject());
      if (Rigidbody* rb = self->attachedRigidbody())
        if (&rb->gameObject() != receivers[0]) receivers.push_back(&rb->gameObject());
      // Component ids are gathered before any call, because a callback can add or remove
      // components and so change the lists being walked.
      targets.clear();
      for (GameObject* g : receivers)
        for (auto& comp : g->components()) targets.push_back(comp->id());
      for (ObjectId tid : targets) {
        auto* comp = static_cast<Component*>(detail::ResolveObject(tid));
        if (!comp || !comp->enabled() || engine.IsDestroyPending(*comp)) continue;
        self = resolve(selfId);
        other = resolve(otherId);
        if (!Usable(engine, self) || !Usable(engine, other)) break;
        if (p.trigger) {
          if (entering)
            comp->OnTriggerEnter(*other);
          else
            comp->OnTriggerExit(*other);
        } else {
          if (entering)
            comp->OnCollisionEnter(col);
          else
            comp->OnCollisionExit(col);
        }
      }
    }
  }
}

}  // namespace ts
