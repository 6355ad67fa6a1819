#pragma once
// A component that drives its object over the navigation mesh, as game code expects of
// a navigation agent: it plans a path to its destination, follows it with its speed,
// acceleration and turning rate, brakes to stop within its stopping distance, keeps
// clear of other agents and moves its object's transform (a kinematic body on the same
// object follows the transform).
//
// The agent exists on the mesh only while enabled and active: enabling places it on the
// nearest mesh point, disabling drops its path and leaves the object alone.
#include <cstdint>

#include "platform/component.h"
#include "platform/nav/nav_mesh.h"

namespace ts {

class NavigationSystem;
struct AgentState;

class NavMeshAgent : public Behaviour<NavMeshAgent> {
 public:
  // Authored settings; read every frame, so changes take effect at once.
  float speed = 3.5f;             // maximum speed, units per second
  float acceleration = 8.0f;      // units per second squared, also used to brake
  float angularSpeed = 120.0f;    // degrees per second, with updateRotation
  float stoppingDistance = 0.0f;  // stops when the path's remaining length is within it
  float radius = 0.5f;            // for keeping clear of other agents
  float height = 2.0f;
  float baseOffset = 0.0f;        // the object's height above the mesh surface
  bool autoBraking = true;        // slow down before the end of the path
  bool updatePosition = true;     // move the transform
  bool updateRotation = true;     // turn the transform towards the direction of travel
  int areaMask = NavMesh::AllAreas;
  int avoidancePriority = 50;     // 0 most important .. 99 least; lower ones push harder

  NavMeshAgent() = default;
  NavMeshAgent(const NavMeshAgent&) = default;  // the settings; the path and slot are NotCopied
  ~NavMeshAgent() override;

  /// Plans a path to the mesh point nearest `target`; an unreachable target gives a
  /// partial path to the reachable point nearest it. False when no mesh point is near
  /// `target`, and (with an error logged) when the agent is not on a mesh.
  bool SetDestination(Vector3 target);
  /// The target on the mesh; without a path or a request, the agent's own position.
  Vector3 destination() const;
  /// Halts the agent (braking) and keeps its path; false lets it go on.
  bool isStopped() const { return stopped_; }
  void SetIsStopped(bool stopped);
  bool hasPath() const;
  bool pathPending() const;
  NavMeshPathStatus pathStatus() const;
  /// Forgets the path and any pending request; the agent brakes to a stop.
  void ResetPath();
  /// Moves the agent (and its object) to the mesh point nearest `position` without a
  /// path: the current path is dropped. False when no mesh point is near.
  bool Warp(Vector3 position);
  /// Length of the rest of the path from the agent's position; 0 without a path,
  /// infinity while only a request is pending.
  float remainingDistance() const;
  Vector3 velocity() const;
  /// Overrides the current velocity (the agent steers on from it).
  void SetVelocity(Vector3 v);
  Vector3 desiredVelocity() const;
  /// The next corner the agent is heading for.
  Vector3 steeringTarget() const;
  Vector3 pathEndPosition() const;
  /// Placed on a mesh (enabled, a mesh loaded, a mesh point near the object).
  bool isOnNavMesh() const;
  /// The agent's own position on the mesh (the transform follows it with updatePosition).
  Vector3 nextPosition() const;
  /// Path from the agent's position to `target` under its area mask, without using it.
  bool CalculatePath(Vector3 target, NavMeshPath& path) const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class NavigationSystem;
  AgentState* state() const;
  NotCopied<NavigationSystem*> system_;  // set while registered
  NotCopied<int> slot_ = -1;  // index of the agent's state in the navigation system
  NotCopied<bool> stopped_;
};

}  // namespace ts
