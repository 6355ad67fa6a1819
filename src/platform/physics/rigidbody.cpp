/*
 * Checks and stores what game code asks of a body, for the physics world to pick up at its next
 * step. Velocity changes land in the velocity fields at once, while forces, torques and move
 * targets wait in accumulators and flags. Only changes of mass and kinematic state notify the
 * world through Changed. Enabling registers the body, creating the world if needed, and disabling
 * or destroying takes it out again.
 */
#include "platform/physics/rigidbody.h"

#include <cmath>
#include <string>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics/physics_world.h"

namespace ts {

bool Rigidbody::CheckFinite(Vector3 v, const char* what) const {
  if (v.isFinite()) return true;
  Log::Error(std::string("Rigidbody on '") + gameObject().name + "': " + what + " " + ToString(v) +
             " is not finite; refused");
  return false;
}

void Rigidbody::Changed() {
  // A body that is neither active nor built needs no notice, since enabling it registers it afresh
  // with the values stored by then.
  if (!runtime_.get() && !isActiveAndEnabled()) return;
  if (auto* w = gameObject().engine().GetSystem<PhysicsWorld>()) w->BodyChanged(*this);
}

void Rigidbody::SetMass(float m) {
  // Written as a negated test so that NaN, which fails every comparison, is refused along with
  // zero, negative and infinite masses.
  if (!(std::isfinite(m) && m > 0)) {
    Log::Error("Rigidbody on '" + gameObject().name + "': mass " + std::to_string(m) +
               " must be positive and finite; kept " + std::to_string(mass_));
    return;
  }
  // An unchanged mass returns early, so setting the same value every frame does not mark the body
  // for a rebuild.
  if (m == mass_) return;
  mass_ = m;
  Changed();
}

void Rigidbody::SetIsKinematic(bool k) {
  if (k == isKinematic_) return;
  isKinematic_ = k;
  Changed();
}

void Rigidbody::SetUseGravity(bool g) { useGravity_ = g; }

void Rigidbody::SetDrag(float d) {
  if (!(std::isfinite(d) && d >= 0)) {
    Log::Error("Rigidbody on '" + gameObject().name + "': drag " + std::to_string(d) + " must be zero or more; kept " +
               std::to_string(drag_));
    return;
  }
  // Unlike mass, drag is stored without marking the body dirty, so it can change often without
  // causing a rebuild.
  drag_ = d;
}

void Rigidbody::SetAngularDrag(float d) {
  if (!(std::isfinite(d) && d >= 0)) {
    Log::Error("Rigidbody on '" + gameObject().name + "': angular drag " + std::to_string(d) +
               " must be zero or more; kept " + std::to_string(angularDrag_));
    return;
  }
  angularDrag_ = d;
}

// Bits outside the six axis flags are dropped: 3 is stored as 2, which is kFreezePositionX,
// because bit 0 has no meaning here.
void Rigidbody::SetConstraints(uint32_t c) { constraints_ = c & kFreezeAll; }

void Rigidbody::SetVelocity(Vector3 v) {
  if (CheckFinite(v, "velocity")) velocity_ = v;
}
void Rigidbody::SetAngularVelocity(Vector3 w) {
  if (CheckFinite(w, "angular velocity")) angularVelocity_ = w;
}

Vector3 Rigidbody::position() const { return transform().position(); }
Quaternion Rigidbody::rotation() const { return transform().rotation(); }

void Rigidbody::SetPosition(Vector3 p) {
  if (!CheckFinite(p, "position")) return;
  // Drops a pending MovePosition, which would otherwise carry the body off to the older target at
  // the next step. A MovePosition made after this call still counts.
  hasMovePosition_ = false;
  transform().SetPosition(p);
}

void Rigidbody::SetRotation(Quaternion q) {
  if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w)) {
    Log::Error("Rigidbody on '" + gameObject().name + "': rotation " + ToString(q) + " is not finite; refused");
    return;
  }
  hasMoveRotation_ = false;
  transform().SetRotation(q.normalized());
}

void Rigidbody::AddForce(Vector3 f, ForceMode mode) {
  // The finite check comes before the kinematic one, so a bad vector is logged even on a body that
  // ignores forces.
  if (!CheckFinite(f, "force")) return;
  if (isKinematic_) return;
  switch (mode) {
    case ForceMode::Force:
      force_.get() += f;
      break;
    case ForceMode::Acceleration:
      // Scaled by mass to share the accumulator with plain forces: with mass 2, an acceleration of
      // 3 is stored as a force of 6. The mass used is the one at the time of the call.
      force_.get() += f * mass_;
      break;
    case ForceMode::Impulse:
      // Shows in velocity() at once: an impulse of 6 on mass 2 adds 3. The division relies on
      // SetMass refusing zero.
      velocity_ += f / mass_;
      break;
    case ForceMode::VelocityChange:
      velocity_ += f;
      break;
  }
}

// The direction is turned by the transform's rotation at the time of the call; turning the body
// before the step does not turn the stored force.
void Rigidbody::AddRelativeForce(Vector3 f, ForceMode mode) { AddForce(transform().TransformDirection(f), mode); }

void Rigidbody::AddTorque(Vector3 t, ForceMode mode) {
  if (!CheckFinite(t, "torque")) return;
  if (isKinematic_) return;
  switch (mode) {
    case ForceMode::Force:
      torque_.get() += t;
      break;
    // Without the inertia tensor at hand, accelerations and impulses go through the
    // world, which scales them at the next step.
    case ForceMode::Acceleration:
      torqueAcceleration_.get() += t;
      break;
    case ForceMode::Impulse:
      torqueImpulse_.get() += t;
      break;
    case ForceMode::VelocityChange:
      // Needs no inertia, so it can be applied here and read back straight away.
      angularVelocity_ += t;
      break;
  }
}

void Rigidbody::AddExplosionForce(float force, Vector3 centre, float radius, float upwardsModifier, ForceMode mode) {
  if (!std::isfinite(force) || !std::isfinite(radius) || radius < 0 || !std::isfinite(upwardsModifier) ||
      !centre.isFinite()) {
    Log::Error("Rigidbody on '" + gameObject().name + "': explosion force " + std::to_string(force) + " at " +
               ToString(centre) + " radius " + std::to_string(radius) + " is not valid; refused");
    return;
  }
  Vector3 p = position();
  float distance = Vector3::Distance(p, centre);
  // A body exactly at the radius passes this test but gets a falloff of 0, so no push results.
  if (radius > 0 && distance > radius) return;
  // With force 500, radius 10 and distance 4 the falloff is 0.6 and the push is 300. A negative
  // force is accepted and pulls the body inwards.
  float falloff = radius > 0 ? 1.0f - distance / radius : 1.0f;
  // Only the direction uses the lowered centre; distance and falloff use the real one. For a body
  // at (3, 0, 0), a centre at the origin and a modifier of 1, the push points along (3, 1, 0).
  Vector3 dir = (p - (centre - Vector3::up() * upwardsModifier)).normalized();
  // A body sitting on the lowered centre has no direction away from it, so it is pushed straight
  // up.
  if (dir == Vector3::zero()) dir = Vector3::up();
  AddForce(dir * (force * falloff), mode);
}

void Rigidbody::MovePosition(Vector3 p) {
  if (!CheckFinite(p, "MovePosition target")) return;
  // Only the target is stored, and the transform stays put until the step. A second call before
  // then replaces the first.
  hasMovePosition_ = true;
  movePosition_ = p;
}

void Rigidbody::MoveRotation(Quaternion q) {
  if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w)) {
    Log::Error("Rigidbody on '" + gameObject().name + "': MoveRotation target " + ToString(q) +
               " is not finite; refused");
    return;
  }
  hasMoveRotation_ = true;
  moveRotation_ = q.normalized();
}

void Rigidbody::OnEnable() { EnsurePhysics(gameObject().engine()).BodyEnabled(*this); }
void Rigidbody::OnDisable() {
  if (auto* w = gameObject().engine().GetSystem<PhysicsWorld>()) w->BodyDisabled(*this);
}
void Rigidbody::OnDestroy() {
  // Repeats the call in OnDisable; when the body has already left, BodyDisabled finds no record
  // and returns. GetSystem is used so that leaving does not create a world.
  if (auto* w = gameObject().engine().GetSystem<PhysicsWorld>()) w->BodyDisabled(*this);
}

}  // namespace ts
