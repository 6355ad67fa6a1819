/*
 * Measures how far and in which direction the target lies, casts one ray when it is near enough,
 * and copies the result into the enemy's fields.
 */
#include "battle/enemies/distance_sight_enemy.h"

#include "battle/core/game_manager.h"
#include "platform/physics/physics.h"

namespace ts {

DistanceSight DistanceSightCheck(const Transform& self, const Transform* target, float attackRadius) {
  DistanceSight s;
  if (!target) return s;
  Vector3 me = self.position(), t = target->position();
  // The ray aims at world height 1 over the target's x and z, whatever height the target's own
  // position has.
  s.heading = Vector3(t.x - me.x, 1 - me.y, t.z - me.z);
  s.distance = s.heading.magnitude();
  s.direction = s.distance > 0.00001f ? s.heading / s.distance : Vector3::zero();
  // At exactly attackRadius no ray is cast and contact stays false.
  if (!(s.distance < attackRadius)) return s;
  RaycastHit hit;
  if (Physics::Raycast(me, s.heading, hit, attackRadius, GameManager::maskEnemyAimRaycast, QueryTriggerInteraction::Ignore))
    s.contact = hit.collider->gameObject().CompareTag("Hero");
  return s;
}

void DistanceSightEnemy::LookAroundForHero() {
  BaseTank* target = Target();
  DistanceSight s = DistanceSightCheck(transform(), target ? &target->transform() : nullptr, attackRadius);
  headingToPlayer = s.heading;
  directionToPlayer = s.direction;
  distanceToPlayer = s.distance;
  isVisualContactWithPlayer = s.contact;
}

}  // namespace ts
