// Agent records in the navigation system and their path requests, served a few per frame.
#include <DetourCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/nav/nav_impl.h"
#include "platform/nav/nav_mesh_agent.h"

namespace ts {

// ------------------------------------------------------------------ registration

int NavigationSystem::Impl::Register(NavMeshAgent& agent) {
  // Freed slots are reused before the list grows. Each record is held by pointer, so growing the
  // list does not move the records. The corridor is initialised once, when its record is made, and
  // is kept through reuse.
  int slot;
  if (!freeSlots.empty()) {
    slot = freeSlots.back();
    freeSlots.pop_back();
  } else {
    slot = static_cast<int>(agents.size());
    agents.push_back(std::make_unique<AgentState>());
    agents.back()->corridor.init(kAgentMaxPath);
  }
  AgentState& a = *agents[size_t(slot)];
  // The generation survives the field reset and goes up, so queue entries of the slot's earlier
  // holder no longer match. An entry queued at generation 4 is stale after Unregister (5) and
  // Register (6).
  uint32_t gen = a.generation + 1;
  static_cast<AgentFields&>(a) = AgentFields{};
  a.generation = gen;
  a.owner = &agent;
  ++liveAgents;
  if (mesh) PlaceAgent(a);
  return slot;
}

void NavigationSystem::Impl::Unregister(int slot) {
  if (slot < 0 || slot >= static_cast<int>(agents.size())) return;
  AgentState& a = *agents[size_t(slot)];
  // A slot released twice would enter the free list twice, and two agents would then share one
  // record.
  if (!a.owner) return;
  // A search running for this slot is dropped, or its result would be written to a freed record or
  // to the next agent in it.
  if (searching && active.slot == slot) searching = false;
  a.owner = nullptr;
  a.queued = false;
  a.onMesh = false;
  ++a.generation;
  freeSlots.push_back(slot);
  --liveAgents;
}

void NavigationSystem::Impl::PlaceAgent(AgentState& a) {
  NavMeshAgent& ag = *a.owner;
  Transform& tr = ag.transform();
  // The offset is taken off for the lookup and added back when the transform is written: with
  // baseOffset 0.5, an object at y 3 is looked up at 2.5.
  Vector3 p = tr.position() - Vector3::up() * ag.baseOffset;
  Vector3 pt;
  dtPolyRef ref = mesh ? Place(p, ag.areaMask, &pt) : 0;
  ResetAgentPath(a);
  a.vel = a.dvel = Vector3::zero();
  if (!ref) {
    // Warns on the first failure or when an agent loses its place; further failures of an agent
    // already off the mesh are silent.
    if (a.onMesh || !a.wroteTransform)
      Log::Warning("Failed to create agent because it is not close enough to the NavMesh (" + ag.gameObject().name +
                   " at " + ToString(p) + ")");
    a.onMesh = false;
    // Noting the transform even on failure keeps Step from trying again each frame until the
    // object changes.
    a.writtenVersion = tr.version();
    a.writtenPos = tr.position();
    a.wroteTransform = true;
    return;
  }
  const float fp[3] = {pt.x, pt.y, pt.z};
  a.corridor.reset(ref, fp);
  a.pos = pt;
  a.onMesh = true;
  if (ag.updatePosition) tr.SetPosition(pt + Vector3::up() * ag.baseOffset);
  a.writtenVersion = tr.version();
  a.writtenPos = tr.position();
  a.wroteTransform = true;
}

void NavigationSystem::Impl::ResetAgentPath(AgentState& a) {
  // `active` means something only while a search runs, hence the order of the tests. A waiting
  // queue entry is left in place; ServeRequests skips it once `queued` is false.
  if (searching && agents[size_t(active.slot)].get() == &a) searching = false;
  a.queued = false;
  a.target = AgentState::Target::None;
  a.hasPath = false;
  a.reachedEnd = false;
  a.status = NavMeshPathStatus::PathInvalid;
  a.cornerCount = 0;
  if (a.onMesh && mesh) {
    const float fp[3] = {a.pos.x, a.pos.y, a.pos.z};
    // Shrinks the corridor to the polygon under the agent, so it keeps its place on the mesh
    // without a path.
    a.corridor.reset(a.corridor.getFirstPoly(), fp);
  }
}

// ------------------------------------------------------------------ path requests

bool NavigationSystem::Impl::RequestPath(AgentState& a, int slot, Vector3 target) {
  if (!a.onMesh || !mesh) return false;
  NavMeshAgent& ag = *a.owner;
  Vector3 pt;
  dtPolyRef ref = Project(target, ag.areaMask, &pt);
  if (!ref) return false;
  a.requestPos = pt;
  a.requestRef = ref;
  // Lets FinishSearch see that the target changed after its search began.
  ++a.requestSerial;

  // A target that moved a little (a chase) is followed by stretching the path's end.
  if (a.hasPath && !a.queued && a.target == AgentState::Target::Valid &&
      Vector3::Distance(V3(a.corridor.getTarget()), pt) < kTargetAdjustReach) {
    dtQueryFilter f = Filter(ag.areaMask);
    const float fp[3] = {pt.x, pt.y, pt.z};
    if (a.corridor.moveTargetPosition(fp, query.get(), &f)) {
      Vector3 got = V3(a.corridor.getTarget());
      // The corridor's end slides over the surface and may stop short at an edge. Only an end
      // within 0.05 on the plane, and less than agentHeight apart in height, counts as reaching
      // the target; otherwise a full search follows.
      if ((Flat(got) - Flat(pt)).magnitude() < 0.05f && std::fabs(got.y - pt.y) < agentHeight) {
        ++stats.targetAdjusts;
        a.reachedEnd = false;
        // An age far above the usual refresh interval makes the next Step recompute the corners.
        a.cornerAge = 1 << 20;
        return true;
      }
    }
  }
  // An agent with a valid path keeps following it until the new one is found; only one without a
  // path becomes Pending.
  if (a.target != AgentState::Target::Valid || !a.hasPath) a.target = AgentState::Target::Pending;
  // A queued agent keeps its turn, and the search reads requestPos when it starts. If its search
  // is already running, the raised serial causes another.
  if (!a.queued) {
    queue.push_back({slot, a.generation});
    a.queued = true;
    stats.maxQueuedRequests = std::max(stats.maxQueuedRequests, static_cast<int>(queue.size()));
  }
  // Uses what is left of this frame's budget, so the path may be ready before the call returns.
  ServeRequests();
  return true;
}

void NavigationSystem::Impl::ServeRequests() {
  while (budget > 0 && mesh) {
    if (!searching) {
      if (queue.empty()) break;
      PathRequest r = queue.front();
      queue.pop_front();
      if (r.slot >= static_cast<int>(agents.size())) continue;
      AgentState& a = *agents[size_t(r.slot)];
      if (!a.owner || a.generation != r.generation || !a.queued || !a.onMesh) continue;
      active = r;
      activeSerial = a.requestSerial;
      // Kept as a member because Detour holds a pointer to the filter until the sliced search
      // ends, which may be frames later.
      activeFilter = Filter(a.owner->areaMask);
      const float sp[3] = {a.pos.x, a.pos.y, a.pos.z};
      const float ep[3] = {a.requestPos.x, a.requestPos.y, a.requestPos.z};
      ++stats.pathSearches;
      searching = true;
      dtStatus st = sliceQuery->initSlicedFindPath(a.corridor.getFirstPoly(), a.requestRef, sp, ep, &activeFilter);
      if (dtStatusFailed(st)) {
        FinishSearch(a, r.slot);
        continue;
      }
    }
    int done = 0;
    dtStatus st = sliceQuery->updateSlicedFindPath(budget, &done);
    // At least one iteration is charged, so the loop ends even if Detour reports none. With a
    // budget of 100 and 30 done, 70 remain for the next request.
    budget -= std::max(done, 1);
    stats.searchIterations += static_cast<uint64_t>(std::max(done, 0));
    if (dtStatusInProgress(st)) continue;
    AgentState& a = *agents[size_t(active.slot)];
    FinishSearch(a, active.slot);
  }
}

void NavigationSystem::Impl::FinishSearch(AgentState& a, int slot) {
  searching = false;
  if (a.requestSerial != activeSerial) {  // retargeted meanwhile: search again, first
    queue.push_front({slot, a.generation});
    return;
  }
  a.queued = false;
  dtPolyRef polys[kAgentMaxPath];
  int n = 0;
  dtStatus st = sliceQuery->finalizeSlicedFindPath(polys, &n, kAgentMaxPath);
  if (dtStatusFailed(st) || n == 0) {
    a.target = AgentState::Target::None;
    a.hasPath = false;
    a.status = NavMeshPathStatus::PathInvalid;
    return;
  }
  // The agent may have moved on while the search ran over several frames.
  dtPolyRef cur = a.corridor.getFirstPoly();
  // The new path starts where the agent stood when the search began, but the corridor must start
  // at its present polygon. If that lies on the new path, the part before it is cut: A B C D with
  // the agent in C becomes C D.
  if (polys[0] != cur) {
    int k = -1;
    for (int i = 0; i < n; ++i)
      if (polys[i] == cur) k = i;
    if (k > 0) {
      std::copy(polys + k, polys + n, polys);
      n -= k;
    } else {
      // Otherwise the present corridor may lead to the new path's start, and its leading part is
      // put in front: corridor X Y A and path A B give j = 2 and X Y A B.
      const dtPolyRef* old = a.corridor.getPath();
      int j = -1;
      for (int i = 0; i < a.corridor.getPathCount(); ++i)
        if (old[i] == polys[0]) {
          j = i;
          break;
        }
      if (j <= 0 || j + n > kAgentMaxPath) {  // lost track: search again from here
        a.queued = true;
        queue.push_front({slot, a.generation});
        return;
      }
      // The ranges overlap, so the path is shifted from its back end first, and only then is the
      // gap filled.
      std::copy_backward(polys, polys + n, polys + n + j);
      std::copy(old, old + j, polys);
      n += j;
    }
  }
  bool partial = polys[n - 1] != a.requestRef || dtStatusDetail(st, DT_PARTIAL_RESULT);
  float end[3] = {a.requestPos.x, a.requestPos.y, a.requestPos.z};
  if (polys[n - 1] != a.requestRef) {
    const float rp[3] = {end[0], end[1], end[2]};
    // A partial path cannot end at the requested point, so its end is moved to the nearest point
    // of the last polygon reached.
    query->closestPointOnPoly(polys[n - 1], rp, end, nullptr);
  }
  a.corridor.setCorridor(end, polys, n);
  a.target = AgentState::Target::Valid;
  a.hasPath = true;
  a.reachedEnd = false;
  a.status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
  a.cornerAge = 1 << 20;
}

}  // namespace ts
