#pragma once
// Scene queries through the running engine's physics world (created on first use).
// Every query first brings moved transforms up to date, so it sees objects moved
// earlier in the same frame. Results come in a fixed order: by distance, then by
// collider id; overlaps by collider id.
//
// Bad input (a non-finite origin or direction, a zero direction, a negative radius or
// size) logs an error and finds nothing.
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/physics/collider.h"
#include "platform/physics/layers.h"
#include "platform/physics/rigidbody.h"
#include "platform/quaternion.h"
#include "platform/vector.h"

namespace ts {

enum class QueryTriggerInteraction {
  UseGlobal,  // = Collide
  Ignore,
  Collide,
};

struct RaycastHit {
  Vector3 point;
  Vector3 normal;
  float distance = 0;
  /// Valid until the collider is destroyed (the end of the frame at the earliest).
  Collider* collider = nullptr;

  Rigidbody* rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
  Transform* transform() const { return collider ? &collider->transform() : nullptr; }
};

namespace Physics {

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// Closest hit along the ray within maxDistance (searches end at 10,000 units); false
/// when nothing is hit. A collider the ray starts inside is not hit (a tank can aim from
/// inside its own hull).
bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = kInfinity,
             uint32_t layerMask = kAllLayers, QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = kInfinity, uint32_t layerMask = kAllLayers,
             QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
/// Every collider along the ray, nearest first (one hit per collider).
std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = kInfinity,
                                   uint32_t layerMask = kAllLayers,
                                   QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
/// Sweeps a sphere of `radius` from `origin` along `direction`; the first collider it
/// touches. Colliders the sphere already overlaps at the start are not reported.
bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                uint32_t layerMask = kAllLayers, QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
/// Colliders touching or inside the sphere.
std::vector<Collider*> OverlapSphere(Vector3 centre, float radius, uint32_t layerMask = kAllLayers,
                                     QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
/// Colliders touching or inside the box (centre, half extents, rotation).
std::vector<Collider*> OverlapBox(Vector3 centre, Vector3 halfExtents, Quaternion orientation = Quaternion::identity(),
                                  uint32_t layerMask = kAllLayers,
                                  QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);

}  // namespace Physics
}  // namespace ts
