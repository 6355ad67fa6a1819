// Agent simulation: path requests under a per-frame budget, corridor following, braking,
// keeping clear of other agents, and the NavMeshAgent component's side.
#include <DetourCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/nav/nav_impl.h"
#include "platform/nav/nav_mesh_agent.h"

namespace ts {

namespace {
// Slack in the stopping test, so rounding cannot keep an agent creeping toward its stopping point.
constexpr float kArriveEpsilon = 1e-3f;
constexpr float kTargetAdjustReach = 1.5f;  // farther target moves get a full search
constexpr float kNearCorner = 1.0f;         // refresh corners this close to the next one
constexpr float kSenseRange = 1.5f;         // agents this far beyond touching are steered round
constexpr float kSlideReach = 2.0f;         // object moves up to this far keep the agent's path

// Drops the height, since steering and separation work in the ground plane.
Vector3 Flat(Vector3 v) { return {v.x, 0, v.z}; }
}  // namespace

// ------------------------------------------------------------------ registration

int NavigationSystem::Impl::Register(NavMeshAgent& agent) {
  // Reuses a freed slot before growing the list. States are held by pointer, so their addresses
  // survive growth, and the corridor is initialised once per state rather than per owner.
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
  // The generation is carried over the reset and raised, so requests still queued for the slot's
  // former owner no longer match in ServeRequests.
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
  // A second call for the same slot stops here; otherwise the slot would enter the free list twice
  // and be shared by two agents.
  if (!a.owner) return;
  // Abandons a search running for this agent. Entries still in the queue are left there and
  // dropped by ServeRequests.
  if (searching && active.slot == slot) searching = false;
  a.owner = nullptr;
  a.queued = false;
  a.onMesh = false;
  ++a.generation;
  freeSlots.push_back(slot);
  --liveAgents;
}

// Puts the agent on the mesh near its object's position, less baseOffset, and drops path and
// velocity. Without a polygon nearby the agent stays registered but off the mesh.
void NavigationSystem::Impl::PlaceAgent(AgentState& a) {
  NavMeshAgent& ag = *a.owner;
  Transform& tr = ag.transform();
  Vector3 p = tr.position() - Vector3::up() * ag.baseOffset;
  Vector3 pt;
  dtPolyRef ref = mesh ? Place(p, ag.areaMask, &pt) : 0;
  ResetAgentPath(a);
  a.vel = a.dvel = Vector3::zero();
  if (!ref) {
    // Warns on the first failed placement or when the agent loses the mesh; further failures while
    // it is off the mesh stay quiet.
    if (a.onMesh || !a.wroteTransform)
      Log::Warning("Failed to create agent because it is not close enough to the NavMesh (" + ag.gameObject().name +
                   " at " + ToString(p) + ")");
    a.onMesh = false;
    // Recorded on failure too, so Step tries again after the object's transform changes and not on
    // every frame.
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
  // Read after SetPosition, so Step does not take this write for a move made by the game.
  a.writtenVersion = tr.version();
  a.writtenPos = tr.position();
  a.wroteTransform = true;
}

// Forgets target and path. A queue entry may remain, but with queued cleared ServeRequests skips
// it, so the queue need not be searched.
void NavigationSystem::Impl::ResetAgentPath(AgentState& a) {
  if (searching && agents[size_t(active.slot)].get() == &a) searching = false;
  a.queued = false;
  a.target = AgentState::Target::None;
  a.hasPath = false;
  a.reachedEnd = false;
  a.status = NavMeshPathStatus::PathInvalid;
  a.cornerCount = 0;
  if (a.onMesh && mesh) {
    const float fp[3] = {a.pos.x, a.pos.y, a.pos.z};
    // Shrinks the corridor to the polygon the agent stands on, which later searches start from.
    a.corridor.reset(a.corridor.getFirstPoly(), fp);
  }
}

// ------------------------------------------------------------------ path requests

bool NavigationSystem::Impl::RequestPath(AgentState& a, int slot, Vector3 target) {
  // False means the agent is off the mesh or the target has no polygon nearby, and an existing
  // path is then left alone. True means the request was accepted, not that a path was found.
  if (!a.onMesh || !mesh) return false;
  NavMeshAgent& ag = *a.owner;
  Vector3 pt;
  dtPolyRef ref = Project(target, ag.areaMask, &pt);
  if (!ref) return false;
  a.requestPos = pt;
  a.requestRef = ref;
  // Tells FinishSearch that a search already running was started for an older target.
  ++a.requestSerial;

  // A target that moved a little (a chase) is followed by stretching the path's end.
  if (a.hasPath && !a.queued && a.target == AgentState::Target::Valid &&
      Vector3::Distance(V3(a.corridor.getTarget()), pt) < kTargetAdjustReach) {
    dtQueryFilter f = Filter(ag.areaMask);
    const float fp[3] = {pt.x, pt.y, pt.z};
    if (a.corridor.moveTargetPosition(fp, query.get(), &f)) {
      Vector3 got = V3(a.corridor.getTarget());
      // The corridor's end slides over the surface and may stop short at a wall, so the stretch
      // counts only if it arrived within 0.05 on the plane and on the same level. Otherwise a full
      // search follows.
      if ((Flat(got) - Flat(pt)).magnitude() < 0.05f && std::fabs(got.y - pt.y) < agentHeight) {
        ++stats.targetAdjusts;
        a.reachedEnd = false;
        // An age this large makes the next Step recompute the corners.
        a.cornerAge = 1 << 20;
        return true;
      }
    }
  }
  // An agent with a usable path stays Valid and keeps walking it while the new search is pending.
  if (a.target != AgentState::Target::Valid || !a.hasPath) a.target = AgentState::Target::Pending;
  // An agent already queued is not added again: the stored position, polygon and serial have been
  // replaced, and the search reads them when it starts.
  if (!a.queued) {
    queue.push_back({slot, a.generation});
    a.queued = true;
    stats.maxQueuedRequests = std::max(stats.maxQueuedRequests, static_cast<int>(queue.size()));
  }
  // Uses what is left of the budget at once, so the path may be ready when the call returns.
  ServeRequests();
  return true;
}

// Runs one search at a time until the budget or the queue is used up. An unfinished search stays
// in the query object, and the next call resumes it before taking another request.
void NavigationSystem::Impl::ServeRequests() {
  while (budget > 0 && mesh) {
    if (!searching) {
      if (queue.empty()) break;
      PathRequest r = queue.front();
      queue.pop_front();
      if (r.slot >= static_cast<int>(agents.size())) continue;
      AgentState& a = *agents[size_t(r.slot)];
      // Skips requests whose agent has gone, been replaced, been reset or left the mesh.
      if (!a.owner || a.generation != r.generation || !a.queued || !a.onMesh) continue;
      active = r;
      activeSerial = a.requestSerial;
      // Kept as a member because Detour holds a pointer to the filter for as long as the sliced
      // search lasts.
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
    // At least one iteration is charged, so the loop ends even if an update reports no work.
    budget -= std::max(done, 1);
    stats.searchIterations += static_cast<uint64_t>(std::max(done, 0));
    if (dtStatusInProgress(st)) continue;
    AgentState& a = *agents[size_t(active.slot)];
    FinishSearch(a, active.slot);
  }
}

void NavigationSystem::Impl::FinishSearch(AgentState& a, int slot) {
  searching = false;
  // queued is still true here, so the renewed entry passes the checks in ServeRequests.
  if (a.requestSerial != activeSerial) {  // retargeted meanwhile: search again, first
    queue.push_front({slot, a.generation});
    return;
  }
  a.queued = false;
  dtPolyRef polys[kAgentMaxPath];
  int n = 0;
  dtStatus st = sliceQuery->finalizeSlicedFindPath(polys, &n, kAgentMaxPath);
  // A failed search also takes away the path the agent was still following.
  if (dtStatusFailed(st) || n == 0) {
    a.target = AgentState::Target::None;
    a.hasPath = false;
    a.status = NavMeshPathStatus::PathInvalid;
    return;
  }
  // The agent may have moved on while the search ran over several frames.
  dtPolyRef cur = a.corridor.getFirstPoly();
  // The new path must begin at the polygon the agent is on now. Two repairs are tried before
  // searching again.
  if (polys[0] != cur) {
    int k = -1;
    for (int i = 0; i < n; ++i)
      if (polys[i] == cur) k = i;
    // The agent is further along the new path: with A B C D and the agent on C, k is 2 and C D
    // remains.
    if (k > 0) {
      std::copy(polys + k, polys + n, polys);
      n -= k;
    } else {
      // Otherwise the new path's start may lie ahead in the old corridor. Old X Y A and new A B C
      // give j = 2 and the joined path X Y A B C.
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
      // The ranges overlap and shift to the right, so the copy has to run from the back.
      std::copy_backward(polys, polys + n, polys + n + j);
      std::copy(old, old + j, polys);
      n += j;
    }
  }
  bool partial = polys[n - 1] != a.requestRef || dtStatusDetail(st, DT_PARTIAL_RESULT);
  float end[3] = {a.requestPos.x, a.requestPos.y, a.requestPos.z};
  // The target's polygon was not reached, so the path ends at the point of its last polygon
  // nearest to the target.
  if (polys[n - 1] != a.requestRef) {
    const float rp[3] = {end[0], end[1], end[2]};
    query->closestPointOnPoly(polys[n - 1], rp, end, nullptr);
  }
  a.corridor.setCorridor(end, polys, n);
  a.target = AgentState::Target::Valid;
  a.hasPath = true;
  a.reachedEnd = false;
  a.status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
  a.cornerAge = 1 << 20;
}

// ------------------------------------------------------------------ stepping

void NavigationSystem::Impl::RefreshCorners(AgentState& a, const dtQueryFilter& f) {
  // Fetches the next few turning points of the corridor. Step steers by this cached list between
  // refreshes.
  a.cornerCount = a.corridor.findCorners(a.corners.data(), a.cornerFlags.data(), a.cornerPolys.data(), kAgentCorners,
                                         query.get(), &f);
  a.cornerAge = 0;
}

float NavigationSystem::Impl::RemainingDistance(const AgentState& a) const {
  // Infinity while a first path is pending keeps a test for a small remaining distance from
  // passing too early.
  if (!a.hasPath) return a.target == AgentState::Target::Pending ? INFINITY : 0.0f;
  if (a.reachedEnd || !mesh) return 0.0f;
  constexpr int kMax = 64;
  float verts[kMax * 3];
  unsigned char flags[kMax];
  dtPolyRef polys[kMax];
  dtQueryFilter f = Filter(a.owner->areaMask);
  // Detour does not declare findCorners const, though it leaves the corridor unchanged.
  auto& corridor = const_cast<dtPathCorridor&>(a.corridor);
  int n = corridor.findCorners(verts, flags, polys, kMax, query.get(), &f);
  float sum = 0;
  Vector3 prev = a.pos;
  for (int i = 0; i < n; ++i) {
    Vector3 c = V3(&verts[i * 3]);
    sum += Vector3::Distance(prev, c);
    prev = c;
  }
  // If the list stopped before the path's end, the rest is added as a straight line, so the sum
  // may be shorter than the real way.
  if (n == 0 || !(flags[n - 1] & DT_STRAIGHTPATH_END)) sum += Vector3::Distance(prev, V3(a.corridor.getTarget()));
  return sum;
}

// Works in passes over all agents: take over outside moves, choose velocities, then move. Choosing
// before moving lets every agent steer by its neighbours' positions from before this step's
// movement.
void NavigationSystem::Impl::Step(Engine& engine, float dt) {
  // External moves of the objects (a game teleport, a spawn point) come first.
  for (size_t s = 0; s < agents.size(); ++s) {
    AgentState& a = *agents[s];
    if (!a.owner || !a.owner->updatePosition) continue;
    Transform& tr = a.owner->transform();
    uint64_t v = tr.version();
    // An unchanged version means nothing has touched the transform since the agent system last
    // recorded it.
    if (a.wroteTransform && v == a.writtenVersion) continue;
    Vector3 now = tr.position();
    a.writtenVersion = v;
    if (a.wroteTransform && (now - a.writtenPos).sqrMagnitude() < 1e-8f) continue;  // turned, not moved
    Vector3 want = now - Vector3::up() * a.owner->baseOffset;
    // Only the horizontal distance decides; a larger move, or one the corridor cannot follow, is
    // handled as a new placement below.
    if (a.onMesh && a.wroteTransform && Flat(want - a.pos).magnitude() < kSlideReach) {
      // A nudge (a push, a recoil): slide there over the surface and keep the path.
      dtQueryFilter f = Filter(a.owner->areaMask);
      const float np[3] = {want.x, want.y, want.z};
      if (a.corridor.movePosition(np, query.get(), &f)) {
        a.pos = V3(a.corridor.getPos());
        a.cornerAge = 1 << 20;
        tr.SetPosition(a.pos + Vector3::up() * a.owner->baseOffset);
        a.writtenVersion = tr.version();
        a.writtenPos = tr.position();
        continue;
      }
    }
    // PlaceAgent clears the target, so it is remembered first and requested again from the new
    // place.
    bool hadTarget = a.target != AgentState::Target::None;
    Vector3 target = a.requestPos;
    PlaceAgent(a);
    if (hadTarget && a.onMesh) RequestPath(a, static_cast<int>(s), target);
  }
  // Outside moves are handled even when no time passes; the code below divides by dt.
  if (dt <= 0) return;

  // Neighbour grid.
  std::fill(gridHead.begin(), gridHead.end(), -1);
  // The grid is a set of linked lists: gridHead holds a cell's first agent, gridNext the one after
  // it, and -1 ends the chain.
  gridNext.assign(agents.size(), -1);
  float maxRadius = 0;
  auto cellOf = [&](Vector3 p, int& cx, int& cz) {
    // With boundsMin.x 10 and gridCell 2, x = 15 falls in cell 2. Positions outside the bounds are
    // clamped to the border cells.
    cx = std::clamp(static_cast<int>((p.x - boundsMin.x) / gridCell), 0, gridW - 1);
    cz = std::clamp(static_cast<int>((p.z - boundsMin.z) / gridCell), 0, gridH - 1);
  };
  for (size_t s = 0; s < agents.size(); ++s) {
    AgentState& a = *agents[s];
    if (!a.owner || !a.onMesh) continue;
    int cx, cz;
    cellOf(a.pos, cx, cz);
    int c = cz * gridW + cx;
    // Prepends the agent: slots 2 and 5 in one cell give the chain 5, 2, -1.
    gridNext[s] = gridHead[size_t(c)];
    gridHead[size_t(c)] = static_cast<int>(s);
    // The largest radius widens the neighbour search below, so a big agent a few cells away is
    // still found.
    maxRadius = std::max(maxRadius, a.owner->radius);
  }

  dtQueryFilter allFilter = Filter(NavMesh::AllAreas);
  const int refreshFrames = config.cornerRefreshFrames;

  // Desired velocities and separation.
  for (size_t s = 0; s < agents.size(); ++s) {
    AgentState& a = *agents[s];
    if (!a.owner || !a.onMesh) continue;
    NavMeshAgent& ag = *a.owner;
    a.dvel = Vector3::zero();
    a.push = Vector3::zero();
    // A stopped agent keeps its path but wants zero velocity, so it brakes by its acceleration and
    // can still be pushed.
    bool moving = a.hasPath && !a.reachedEnd && !ag.stopped_;
    if (moving) {
      dtQueryFilter own = ag.areaMask == NavMesh::AllAreas ? allFilter : Filter(ag.areaMask);
      if (a.cornerCount == 0 || ++a.cornerAge >= refreshFrames) RefreshCorners(a, own);
      else if (Vector3::Distance(Flat(a.pos), Flat(V3(a.corners.data()))) < kNearCorner) RefreshCorners(a, own);
      if (a.cornerCount > 0) {
        // If the path goes on beyond the cached corners, rem is just a part of the distance, so
        // neither arrival nor braking is judged by it.
        bool endKnown = a.cornerFlags[size_t(a.cornerCount - 1)] & DT_STRAIGHTPATH_END;
        Vector3 c0 = V3(a.corners.data());
        float rem = Vector3::Distance(a.pos, c0);
        for (int i = 1; i < a.cornerCount; ++i)
          rem += Vector3::Distance(V3(&a.corners[size_t(i - 1) * 3]), V3(&a.corners[size_t(i) * 3]));
        float toStop = rem - std::max(ag.stoppingDistance, 0.0f);
        if (endKnown && toStop <= kArriveEpsilon) {
          // Inside the stopping distance but short of the end, the path is kept, so the agent
          // walks on if it is pushed away.
          if (rem <= 0.01f) {  // at the very end: the path is done
            a.reachedEnd = true;
            a.hasPath = false;
          }
        } else {
          float sp = std::max(ag.speed, 0.0f);
          // The highest speed from which it can still stop in time, v = sqrt(2ad): acceleration 8
          // with 1 unit left allows 4.
          if (ag.autoBraking && endKnown) sp = std::min(sp, std::sqrt(2.0f * std::max(ag.acceleration, 0.01f) * toStop));
          Vector3 dir = Flat(c0 - a.pos).normalized();
          a.dvel = dir * sp;
        }
      } else {
        // No corner is left to steer for, so the path counts as finished.
        a.reachedEnd = true;
        a.hasPath = false;
      }
    }

    // Keep clear of the agents around: sidestep those ahead, push out of overlaps.
    int cx, cz;
    cellOf(a.pos, cx, cz);
    const float sense = ag.radius + maxRadius + kSenseRange;
    const float sp = a.dvel.magnitude();
    const Vector3 dir = sp > 1e-4f ? a.dvel / sp : Vector3::zero();
    const Vector3 right = {dir.z, 0, -dir.x};  // yaw +90 degrees
    Vector3 avoid;
    // An agent that wants to stand looks just for overlaps. With radii of 0.5 and cells of 2, a
    // moving one senses 2.5 units and scans 2 cells each way, a standing one 1 cell.
    int reach = static_cast<int>(std::ceil((sp > 0 ? sense : ag.radius + maxRadius) / gridCell));
    for (int z = std::max(0, cz - reach); z <= std::min(gridH - 1, cz + reach); ++z)
      for (int x = std::max(0, cx - reach); x <= std::min(gridW - 1, cx + reach); ++x)
        for (int o = gridHead[size_t(z * gridW + x)]; o >= 0; o = gridNext[size_t(o)]) {
          if (o == static_cast<int>(s)) continue;
          const AgentState& b = *agents[size_t(o)];
          Vector3 d = Flat(a.pos - b.pos);
          float minDist = ag.radius + b.owner->radius;
          float dist2 = d.sqrMagnitude();
          if (sp > 0 && dist2 < sense * sense) {
            // d points from the neighbour to this agent, so the signs are turned to get how far
            // the neighbour lies ahead and to the right.
            float ahead = -Vector3::Dot(d, dir);
            float lat = -Vector3::Dot(d, right);
            if (ahead > 0 && std::fabs(lat) < minDist) {
              float dist = std::sqrt(dist2);
              // Grows as the neighbour gets closer and more directly in the way: at half the
              // sensing range and half of minDist to the side it is 0.25.
              float w = (1.0f - dist / sense) * (1.0f - std::fabs(lat) / minDist);
              // Steers away from the neighbour's side. When it is nearly straight ahead the agent
              // goes right, so two that meet head-on pass each other.
              avoid += right * (lat > 0.05f * minDist ? -w : w);
            }
          }
          if (dist2 >= minDist * minDist) continue;
          float dist = std::sqrt(dist2);
          // Agents at the same spot have no direction between them; comparing slots sends the two
          // opposite ways along x.
          Vector3 n = dist > 1e-4f ? d / dist : Vector3(s < size_t(o) ? 1.0f : -1.0f, 0, 0);
          // The less important agent (higher priority number) gives way more.
          float share = 0.5f;
          if (ag.avoidancePriority != b.owner->avoidancePriority)
            share = ag.avoidancePriority > b.owner->avoidancePriority ? 0.75f : 0.25f;
          // The shares of a pair add up to 1. An overlap of 0.4 at unequal priority moves one by
          // 0.3 and the other by 0.1.
          a.push += n * ((minDist - dist) * share);
        }
    // Avoidance turns the agent but keeps its chosen speed.
    if (sp > 0 && avoid.sqrMagnitude() > 0) a.dvel = (dir + avoid * 1.5f).normalized() * sp;
  }

  // Integrate, move over the surface, write the objects.
  for (size_t s = 0; s < agents.size(); ++s) {
    AgentState& a = *agents[s];
    if (!a.owner || !a.onMesh) continue;
    NavMeshAgent& ag = *a.owner;
    // Velocity approaches the desired one by at most acceleration times dt, which smooths starts,
    // stops and turns.
    a.vel = Vector3::MoveTowards(Flat(a.vel), a.dvel, std::max(ag.acceleration, 0.0f) * dt);
    Vector3 step = a.vel * dt;
    // Do not run past the stopping point on the final leg.
    if (a.hasPath && !ag.stopped_ && a.cornerCount == 1 && (a.cornerFlags[0] & DT_STRAIGHTPATH_END)) {
      float toStop = Vector3::Distance(Flat(a.pos), Flat(V3(a.corners.data()))) - std::max(ag.stoppingDistance, 0.0f);
      float len = step.magnitude();
      if (len > std::max(toStop, 0.0f)) {
        // A step of 0.3 with 0.1 left is cut to 0.1, and the velocity is reduced to match so that
        // the next step does not start too fast.
        step = len > 0 ? step * (std::max(toStop, 0.0f) / len) : step;
        a.vel = step / dt;
      }
    }
    // The push is a distance, not a speed: it is not scaled by dt, is capped per step and is left
    // out of vel, so overlaps do not build up momentum.
    Vector3 disp = step + Vector3::ClampMagnitude(a.push, std::max(ag.radius, 0.1f));
    if (disp.sqrMagnitude() > 1e-10f) {
      dtQueryFilter own = ag.areaMask == NavMesh::AllAreas ? allFilter : Filter(ag.areaMask);
      Vector3 want = a.pos + disp;
      const float np[3] = {want.x, want.y, want.z};
      // Slides over the surface, stops at its borders and updates the corridor's first polygon, so
      // the position is read back from the corridor.
      a.corridor.movePosition(np, query.get(), &own);
      Vector3 got = V3(a.corridor.getPos());
      // Blocked by a wall: the velocity is what was actually made good.
      float wantLen = step.magnitude(), gotLen = Flat(got - a.pos).magnitude();
      if (wantLen > 1e-5f && gotLen < 0.5f * wantLen) a.vel = Flat(got - a.pos) / dt;
      a.pos = got;
    }
    WriteTransform(a, dt);
  }
  (void)engine;
}

void NavigationSystem::Impl::WriteTransform(AgentState& a, float dt) {
  NavMeshAgent& ag = *a.owner;
  // With both flags off the object belongs to the game, and the recorded version is left as it
  // was.
  if (!ag.updatePosition && !ag.updateRotation) return;
  Transform& tr = ag.transform();
  if (ag.updatePosition) tr.SetPosition(a.pos + Vector3::up() * ag.baseOffset);
  if (ag.updateRotation) {
    Vector3 dir = Flat(a.vel);
    // Below a speed of 0.01 the direction is mostly noise, so the facing is kept.
    if (dir.sqrMagnitude() > 1e-4f) {
      Quaternion want = Quaternion::LookRotation(dir.normalized());
      tr.SetRotation(Quaternion::RotateTowards(tr.rotation(), want, std::max(ag.angularSpeed, 0.0f) * dt));
    }
  }
  // Taken after both writes, as turning the object changes the version too.
  a.writtenVersion = tr.version();
  a.writtenPos = tr.position();
  a.wroteTransform = true;
}

// ------------------------------------------------------------------ the component

NavMeshAgent::~NavMeshAgent() {
  // Covers an agent destroyed while still registered; after OnDisable the slot is -1 and nothing
  // happens.
  if (system_ && slot_ >= 0) system_->impl_->Unregister(slot_);
}

void NavMeshAgent::OnEnable() {
  if (slot_ >= 0) return;
  NavigationSystem* sys = gameObject().engine().GetSystem<NavigationSystem>();
  // Without a navigation system the agent stays unregistered, and the queries below return their
  // fallbacks.
  if (!sys) return;
  system_ = sys;
  slot_ = sys->impl_->Register(*this);
}

void NavMeshAgent::OnDisable() {
  if (system_ && slot_ >= 0) system_->impl_->Unregister(slot_);
  // Cleared because the freed slot may be given to another agent.
  slot_ = -1;
  system_ = nullptr;
}

void NavMeshAgent::OnDestroy() { OnDisable(); }

// Null while the agent is not registered, which callers have to check.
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
  // While a replacement search is queued the corridor still leads to the old target, so the
  // requested point is reported.
  if (st->target == AgentState::Target::Valid) return st->queued ? st->requestPos : V3(st->corridor.getTarget());
  return st->onMesh ? st->pos : transform().position();
}

// Step reads the flag; path and target stay, so clearing it resumes the walk.
void NavMeshAgent::SetIsStopped(bool stopped) { stopped_ = stopped; }

bool NavMeshAgent::hasPath() const {
  AgentState* st = state();
  return st && st->hasPath;
}

bool NavMeshAgent::pathPending() const {
  AgentState* st = state();
  // Stays true while the search itself runs, until FinishSearch accepts or rejects the result.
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

// Moves the agent to the mesh point near position and drops its path. The point is looked up
// before anything changes, so a failed warp leaves the agent as it was.
bool NavMeshAgent::Warp(Vector3 position) {
  AgentState* st = state();
  if (!st || !system_->impl_->mesh) return false;
  NavigationSystem::Impl& im = *system_->impl_;
  Vector3 pt;
  dtPolyRef ref = im.Place(position, areaMask, &pt);
  if (!ref) return false;
  im.ResetAgentPath(*st);
  const float fp[3] = {pt.x, pt.y, pt.z};
  st->corridor.reset(ref, fp);
  st->pos = pt;
  st->vel = st->dvel = Vector3::zero();
  st->onMesh = true;
  Transform& tr = transform();
  if (updatePosition) tr.SetPosition(pt + Vector3::up() * baseOffset);
  // Keeps Step from treating the warp as an outside move and placing the agent again.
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
  // Height is dropped and non-finite input ignored. The next Step pulls this velocity toward the
  // desired one at the agent's acceleration.
  if (st && v.isFinite()) st->vel = Vector3(v.x, 0, v.z);
}

Vector3 NavMeshAgent::desiredVelocity() const {
  AgentState* st = state();
  return st ? st->dvel : Vector3::zero();
}

Vector3 NavMeshAgent::steeringTarget() const {
  AgentState* st = state();
  if (!st) return transform().position();
  // This is the cached corner, which may lag behind the path by some steps.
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
  // Cleared before the check, so a failed call does not leave an earlier result in path.
  path.ClearCorners();
  if (!st || !st->onMesh) return false;
  return system_->CalculatePath(st->pos, target, areaMask, path);
}

}  // namespace ts
