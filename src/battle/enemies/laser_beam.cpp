#include "battle/enemies/laser_beam.h"

#include "platform/physics/collider.h"
#include "platform/physics/physics.h"

namespace ts {

Vector3 BeamDirectionTo(Vector3 from, Vector3 forward, const Transform& target) {
  Vector3 aim = target.position();
  if (auto* box = target.gameObject().GetComponent<BoxCollider>()) aim = target.TransformPoint(box->center());
  Vector3 flat(forward.x, 0, forward.z);
  if (flat.sqrMagnitude() < 1e-10f) return forward;
  const float reach = Vector3(aim.x - from.x, 0, aim.z - from.z).magnitude();
  if (reach < 1e-3f) return flat.normalized();
  return (flat.normalized() * reach + Vector3(0, aim.y - from.y, 0)).normalized();
}

void LaserBeam::SetActive(bool on) {
  on_ = on;
  if (line) {
    line->SetEnabled(on);
    if (!on) line->positions.clear();
  }
}

void LaserBeam::LateUpdate() {
  if (!on_ || !line) return;
  Vector3 from = transform().position();
  Vector3 dir = transform().forward();
  float reach = length;
  RaycastHit hit;
  if (Physics::Raycast(from, dir, hit, length, stopMask, QueryTriggerInteraction::Ignore)) reach = hit.distance;
  line->useWorldSpace = true;
  line->SetPositions({from, from + dir * reach});
}

}  // namespace ts
