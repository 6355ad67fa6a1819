#pragma once
// A body moved by physics. Dynamic bodies integrate velocity, forces and gravity each
// step and write their pose back to the transform; kinematic bodies follow their
// transform (or MovePosition/MoveRotation) and push dynamic bodies without being pushed.
// The colliders on the object and on children without a body of their own move with it.
//
// Units: metres, seconds, kilograms; angular velocity in radians per second (the
// rotation sense of the game's maths). Sleeping is never visible: bodies do not sleep.
// Values set here take effect from the next physics step; velocity and angular velocity
// read back what the last step produced plus what was set since.
//
// A body whose colliders are all triggers (a projectile) has no Bullet body: it is moved
// by its velocity here, and its torques act as on a unit of inertia per mass.
//
// Bad values (non-finite vectors, negative drag, non-positive mass) are refused with an
// error logged; the old value is kept.
#include <cstdint>

#include "platform/component.h"
#include "platform/quaternion.h"
#include "platform/vector.h"

class btRigidBody;

namespace ts {
namespace detail {
struct WorldImpl;
}

class PhysicsWorld;

enum class ForceMode {
  Force,           // mass × distance / time², applied over the step
  Acceleration,    // distance / time², applied over the step, ignores mass
  Impulse,         // mass × distance / time, at once
  VelocityChange,  // distance / time, at once, ignores mass
};

/// Bit flags (Unity's values).
enum RigidbodyConstraints : uint32_t {
  kFreezeNone = 0,
  kFreezePositionX = 1u << 1,
  kFreezePositionY = 1u << 2,
  kFreezePositionZ = 1u << 3,
  kFreezeRotationX = 1u << 4,
  kFreezeRotationY = 1u << 5,
  kFreezeRotationZ = 1u << 6,
  kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
  kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
  kFreezeAll = kFreezePosition | kFreezeRotation,
};

class Rigidbody final : public Behaviour<Rigidbody> {
 public:
  /// [Limit: > 0, finite] = 1
  float mass() const { return mass_; }
  void SetMass(float m);
  bool isKinematic() const { return isKinematic_; }
  /// Switching keeps the pose; a body made dynamic starts from rest unless a velocity is
  /// set (also in the same frame).
  void SetIsKinematic(bool k);
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool g);
  /// Linear damping per second: each step v *= 1 / (1 + drag × dt). [Limit: >= 0] = 0
  float drag() const { return drag_; }
  void SetDrag(float d);
  /// [Limit: >= 0] = 0.05
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float d);
  uint32_t constraints() const { return constraints_; }
  /// Frozen axes neither move nor turn under physics (MovePosition and the transform
  /// still place the body).
  void SetConstraints(uint32_t c);

  Vector3 velocity() const { return velocity_; }
  void SetVelocity(Vector3 v);
  Vector3 angularVelocity() const { return angularVelocity_; }
  void SetAngularVelocity(Vector3 w);
  /// The body's pose: its transform's world pose (a MovePosition target shows after the
  /// next step).
  Vector3 position() const;
  Quaternion rotation() const;
  /// Teleports at once (the transform too).
  void SetPosition(Vector3 p);
  void SetRotation(Quaternion q);

  void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(Vector3 force, ForceMode mode = ForceMode::Force);
  /// Acceleration and Impulse torques show in angularVelocity after the next step.
  void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
  /// Pushes the body away from `centre` (moved down by `upwardsModifier` to lift it):
  /// direction = normalised (position − (centre − up × upwardsModifier)), magnitude =
  /// force × (1 − distance(position, centre) / radius). Nothing outside the radius; a
  /// radius of 0 means no falloff. The body's position is its centre.
  void AddExplosionForce(float force, Vector3 centre, float radius, float upwardsModifier = 0,
                         ForceMode mode = ForceMode::Force);
  /// Moves to the pose at the next physics step; a kinematic body sweeps there and
  /// pushes dynamic bodies on the way.
  void MovePosition(Vector3 p);
  void MoveRotation(Quaternion q);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;
  friend struct detail::WorldImpl;
  bool CheckFinite(Vector3 v, const char* what) const;
  void Changed();

  float mass_ = 1.0f;
  bool isKinematic_ = false;
  bool useGravity_ = true;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  uint32_t constraints_ = kFreezeNone;
  Vector3 velocity_, angularVelocity_;
  // Accumulated over the frame, applied and cleared by the next step.
  NotCopied<Vector3> force_, torque_, torqueAcceleration_, torqueImpulse_;
  NotCopied<bool> hasMovePosition_, hasMoveRotation_;
  NotCopied<Vector3> movePosition_;
  NotCopied<Quaternion> moveRotation_;
  // Owned by the physics world while the body is registered.
  NotCopied<btRigidBody*> runtime_;
};

}  // namespace ts
