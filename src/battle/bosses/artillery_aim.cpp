/*
 * Chooses the ground point of a strike and spawns the shell there; ArtilleryPoint leaves the point
 * untouched when it returns false, so its result must be tested before FireStrike uses the point.
 */
#include "battle/bosses/artillery_aim.h"

#include "battle/core/game_manager.h"
#include "platform/nav/nav_mesh.h"
#include "platform/physics/physics.h"

namespace ts {

bool ArtilleryPoint(float lead, int maxScatter, int areaMask, Vector3& point) {
  Vector3 tp, tv;
  if (!EnemyTank::TargetMotion(tp, tv)) return false;
  Vector3 q = tp + tv * lead;
  const Vector3 way = q - tp;
  RaycastHit hit;
  // The ray runs 2 units past the led point, so a wall just beyond it also pulls the strike back.
  if (way.sqrMagnitude() > 1e-8f &&
      Physics::Raycast(tp, way, hit, way.magnitude() + 2, GameManager::maskAutoAimRaycast, QueryTriggerInteraction::Ignore)) {
    NavMeshHit nav;
    if (NavMesh::SamplePosition(hit.point, nav, 4, areaMask)) {
      q.x = nav.position.x;
      q.z = nav.position.z;
    }
  }
  const Vector2 c = Random::insideUnitCircle();
  // With maxScatter 10 the draw is 1 to 9.
  const float d = static_cast<float>(Random::Range(1, maxScatter));
  point = Vector3(q.x + c.x * d, 0, q.z + c.y * d);
  return true;
}

BaseBullet* FireStrike(EnemyTank& tank, BaseBullet* prefab, Vector3 point, Vector3 heading) {
  const Vector3 look(heading.x, 0, heading.z);
  return tank.SpawnFrom(prefab, point, look.sqrMagnitude() > 1e-8f ? Quaternion::LookRotation(look) : Quaternion::identity());
}

}  // namespace ts
