// The NavMeshAgent component: its calls reach the agent record the navigation system keeps.
#include <DetourCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/nav/nav_impl.h"
#include "platform/nav/nav_mesh_agent.h"

namespace ts {

// ------------------------------------------------------------------ the component

NavMeshAgent::~NavMeshAgent() {
  // Slot 0 is a valid index, so the test is for >= 0. Unregister clears the record's owner;
  // without it the system would go on using a destroyed component.
  if (system_ && slot_ >= 0) system_->impl_->Unregister(slot_);
}

void NavMeshAgent::OnEnable() {
  // A repeated call must not take a second slot. NavigationSystem::Load also calls this for active
  // agents that have no slot yet.
  if (slot_ >= 0) return;
  NavigationSystem* sys = gameObject().engine().GetSystem<NavigationSystem>();
  if (!sys) return;
  system_ = sys;
  slot_ = sys->impl_->Register(*this);
}

void NavMeshAgent::OnDisable() {
  if (system_ && slot_ >= 0) system_->impl_->Unregister(slot_);
  // With both fields cleared, state() gives null, so the getters fall back to their defaults and a
  // second OnDisable does nothing.
  slot_ = -1;
  system_ = nullptr;
}

void NavMeshAgent::OnDestroy() { OnDisable(); }

// Null while the agent is not registered, so every caller tests the result before using the
// record.
AgentState* NavMeshAgent::state() const {
  return system_ && slot_ >= 0 ? system_->impl_->agents[size_t(slot_)].get() : nullptr;
}

bool NavMeshAgent::SetDestination(Vector3 target) {
  AgentState* st = state();
  if (!st || !st->onMesh) {
    Log::Error("\"SetDestination\" can only be called on an active agent that has been placed on a NavMesh. (" +
               gameObject().name + ")");
    return false;
  }
  return system_->impl_->RequestPath(*st, slot_, target);
}

Vector3 NavMeshAgent::destination() const {
  AgentState* st = state();
  if (!st) return transform().position();
  if (st->target == AgentState::Target::Pending) return st->requestPos;
  // A new request leaves the old path in use while its search waits, so the target stays Valid
  // with `queued` set. The corridor then still ends at the old target, and requestPos holds the
  // new one.
  if (st->target == AgentState::Target::Valid) return st->queued ? st->requestPos : V3(st->corridor.getTarget());
  return st->onMesh ? st->pos : transform().position();
}

void NavMeshAgent::SetIsStopped(bool stopped) { stopped_ = stopped; }

bool NavMeshAgent::hasPath() const {
  AgentState* st = state();
  return st && st->hasPath;
}

bool NavMeshAgent::pathPending() const {
  AgentState* st = state();
  return st && st->queued;
}

NavMeshPathStatus NavMeshAgent::pathStatus() const {
  AgentState* st = state();
  return st ? st->status : NavMeshPathStatus::PathInvalid;
}

void NavMeshAgent::ResetPath() {
  AgentState* st = state();
  if (st) system_->impl_->ResetAgentPath(*st);
}

bool NavMeshAgent::Warp(Vector3 position) {
  AgentState* st = state();
  if (!st || !system_->impl_->mesh) return false;
  NavigationSystem::Impl& im = *system_->impl_;
  Vector3 pt;
  // The point is looked up before anything changes, so a failed warp keeps the current path and
  // position.
  dtPolyRef ref = im.Place(position, areaMask, &pt);
  if (!ref) return false;
  im.ResetAgentPath(*st);
  const float fp[3] = {pt.x, pt.y, pt.z};
  // ResetAgentPath has just collapsed the corridor at the old position; this moves it to the new
  // polygon and point, which must agree with `pos`.
  st->corridor.reset(ref, fp);
  st->pos = pt;
  st->vel = st->dvel = Vector3::zero();
  st->onMesh = true;
  Transform& tr = transform();
  if (updatePosition) tr.SetPosition(pt + Vector3::up() * baseOffset);
  // Read after the write above, so that Step does not take the warp for an external move and place
  // the agent again.
  st->writtenVersion = tr.version();
  st->writtenPos = tr.position();
  st->wroteTransform = true;
  return true;
}

float NavMeshAgent::remainingDistance() const {
  AgentState* st = state();
  return st ? system_->impl_->RemainingDistance(*st) : INFINITY;
}

Vector3 NavMeshAgent::velocity() const {
  AgentState* st = state();
  return st ? st->vel : Vector3::zero();
}

void NavMeshAgent::SetVelocity(Vector3 v) {
  AgentState* st = state();
  // Velocity lives in the ground plane, so y is dropped; a NaN or infinite vector is ignored.
  if (st && v.isFinite()) st->vel = Vector3(v.x, 0, v.z);
}

Vector3 NavMeshAgent::desiredVelocity() const {
  AgentState* st = state();
  return st ? st->dvel : Vector3::zero();
}

Vector3 NavMeshAgent::steeringTarget() const {
  AgentState* st = state();
  if (!st) return transform().position();
  return st->hasPath && st->cornerCount > 0 ? V3(st->corners.data()) : st->pos;
}

Vector3 NavMeshAgent::pathEndPosition() const {
  AgentState* st = state();
  if (!st) return transform().position();
  return st->hasPath ? V3(st->corridor.getTarget()) : st->pos;
}

bool NavMeshAgent::isOnNavMesh() const {
  AgentState* st = state();
  return st && st->onMesh;
}

Vector3 NavMeshAgent::nextPosition() const {
  AgentState* st = state();
  return st && st->onMesh ? st->pos : transform().position();
}

bool NavMeshAgent::CalculatePath(Vector3 target, NavMeshPath& path) const {
  AgentState* st = state();
  // Cleared before the checks, so a refused call leaves no corners from an earlier path.
  path.ClearCorners();
  if (!st || !st->onMesh) return false;
  return system_->CalculatePath(st->pos, target, areaMask, path);
}

}  // namespace ts
