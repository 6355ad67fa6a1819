#include "battle/enemies/laser_beam.h"

#include "platform/physics/physics.h"

namespace ts {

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
