// One navigation step: agents follow their corners, keep clear of each other and move their objects.
#include <DetourCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/nav/nav_impl.h"
#include "platform/nav/nav_mesh_agent.h"

namespace ts {

// ------------------------------------------------------------------ stepping

void NavigationSystem::Impl::RefreshCorners(AgentState& a, const dtQueryFilter& f) {
  // Gives at most kAgentCorners corners ahead. The last one carries DT_STRAIGHTPATH_END only if
  // the list reaches the end of the path.
  a.cornerCount = a.corridor.findCorners(a.corners.data(), a.cornerFlags.data(), a.cornerPolys.data(), kAgentCorners,
                                         query.get(), &f);
  a.cornerAge = 0;
}

// Adds up the legs from the agent through the corners: from (0,0,0) by (3,0,0) to (3,0,4) it is 3
// + 4 = 7.
float NavigationSystem::Impl::RemainingDistance(const AgentState& a) const {
  if (!a.hasPath) return a.target == AgentState::Target::Pending ? INFINITY : 0.0f;
  if (a.reachedEnd || !mesh) return 0.0f;
  constexpr int kMax = 64;
  float verts[kMax * 3];
  unsigned char flags[kMax];
  dtPolyRef polys[kMax];
  dtQueryFilter f = Filter(a.owner->areaMask);
  auto& corridor = const_cast<dtPathCorridor&>(a.corridor);
  int n = corridor.findCorners(verts, flags, polys, kMax, query.get(), &f);
  float sum = 0;
  Vector3 prev = a.pos;
  for (int i = 0; i < n; ++i) {
    Vector3 c = V3(&verts[i * 3]);
    sum += Vector3::Distance(prev, c);
    prev = c;
  }
  // If the corners ran out before the end, or there were none, the rest is taken as a straight
  // line to the target.
  if (n == 0 || !(flags[n - 1] & DT_STRAIGHTPATH_END)) sum += Vector3::Distance(prev, V3(a.corridor.getTarget()));
  return sum;
}

// Works in passes over all agents: external moves, the neighbour grid, desired velocities, then
// movement. Positions stay fixed while velocities are chosen, so the result does not depend on
// which neighbour has already moved.
void NavigationSystem::Impl::Step(Engine& engine, float dt) {
  // External moves of the objects (a game teleport, a spawn point) come first.
  for (size_t s = 0; s < agents.size(); ++s) {
    AgentState& a = *agents[s];
    if (!a.owner || !a.owner->updatePosition) continue;
    Transform& tr = a.owner->transform();
    uint64_t v = tr.version();
    // The version changes with a write to the transform, so an object nobody touched is skipped
    // without comparing positions.
    if (a.wroteTransform && v == a.writtenVersion) continue;
    Vector3 now = tr.position();
    a.writtenVersion = v;
    if (a.wroteTransform && (now - a.writtenPos).sqrMagnitude() < 1e-8f) continue;  // turned, not moved
    Vector3 want = now - Vector3::up() * a.owner->baseOffset;
    if (a.onMesh && a.wroteTransform && Flat(want - a.pos).magnitude() < kSlideReach) {
      // A nudge (a push, a recoil): slide there over the surface and keep the path.
      dtQueryFilter f = Filter(a.owner->areaMask);
      const float np[3] = {want.x, want.y, want.z};
      if (a.corridor.movePosition(np, query.get(), &f)) {
        a.pos = V3(a.corridor.getPos());
        a.cornerAge = 1 << 20;
        // The object is put on the surface point actually reached, and that write is recorded so
        // it is not seen as another move.
        tr.SetPosition(a.pos + Vector3::up() * a.owner->baseOffset);
        a.writtenVersion = tr.version();
        a.writtenPos = tr.position();
        continue;
      }
    }
    // Read before PlaceAgent, which sets the target to None; the request is then made again from
    // the new place.
    bool hadTarget = a.target != AgentState::Target::None;
    Vector3 target = a.requestPos;
    PlaceAgent(a);
    if (hadTarget && a.onMesh) RequestPath(a, static_cast<int>(s), target);
  }
  // A frame without time still handles external moves, but must stop here because velocities below
  // are divided by dt.
  if (dt <= 0) return;

  // Neighbour grid.
  std::fill(gridHead.begin(), gridHead.end(), -1);
  // Each cell is a linked list through agent indices, ended by -1: agents 2 and 5 in one cell give
  // head 5, next[5] = 2, next[2] = -1.
  gridNext.assign(agents.size(), -1);
  float maxRadius = 0;
  auto cellOf = [&](Vector3 p, int& cx, int& cz) {
    // Positions outside the mesh bounds are clamped into the border cells, so the index stays
    // inside the grid.
    cx = std::clamp(static_cast<int>((p.x - boundsMin.x) / gridCell), 0, gridW - 1);
    cz = std::clamp(static_cast<int>((p.z - boundsMin.z) / gridCell), 0, gridH - 1);
  };
  for (size_t s = 0; s < agents.size(); ++s) {
    AgentState& a = *agents[s];
    if (!a.owner || !a.onMesh) continue;
    int cx, cz;
    cellOf(a.pos, cx, cz);
    int c = cz * gridW + cx;
    gridNext[s] = gridHead[size_t(c)];
    gridHead[size_t(c)] = static_cast<int>(s);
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
    bool moving = a.hasPath && !a.reachedEnd && !ag.stopped_;
    if (moving) {
      dtQueryFilter own = ag.areaMask == NavMesh::AllAreas ? allFilter : Filter(ag.areaMask);
      if (a.cornerCount == 0 || ++a.cornerAge >= refreshFrames) RefreshCorners(a, own);
      else if (Vector3::Distance(Flat(a.pos), Flat(V3(a.corners.data()))) < kNearCorner) RefreshCorners(a, own);
      if (a.cornerCount > 0) {
        // Only when the last corner is the path's end is `rem` the whole remaining length;
        // otherwise the agent neither brakes nor arrives.
        bool endKnown = a.cornerFlags[size_t(a.cornerCount - 1)] & DT_STRAIGHTPATH_END;
        Vector3 c0 = V3(a.corners.data());
        float rem = Vector3::Distance(a.pos, c0);
        for (int i = 1; i < a.cornerCount; ++i)
          rem += Vector3::Distance(V3(&a.corners[size_t(i - 1) * 3]), V3(&a.corners[size_t(i) * 3]));
        float toStop = rem - std::max(ag.stoppingDistance, 0.0f);
        if (endKnown && toStop <= kArriveEpsilon) {
          // Within the stopping distance but short of the end, the desired velocity stays zero and
          // the path is kept, so a smaller stoppingDistance lets the agent go on.
          if (rem <= 0.01f) {  // at the very end: the path is done
            a.reachedEnd = true;
            a.hasPath = false;
          }
        } else {
          float sp = std::max(ag.speed, 0.0f);
          // The highest speed from which it can still stop in time, sqrt(2 * a * d). With
          // acceleration 8, 1 unit left allows 4, so a speed of 3.5 stands; 0.25 units left allow
          // 2.
          if (ag.autoBraking && endKnown) sp = std::min(sp, std::sqrt(2.0f * std::max(ag.acceleration, 0.01f) * toStop));
          Vector3 dir = Flat(c0 - a.pos).normalized();
          a.dvel = dir * sp;
        }
      } else {
        // No corners although there is a path: it counts as finished.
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
    // An agent that wants to stand still looks only as far as bodies can overlap; the largest
    // radius stands in for the neighbour's, which is not known yet.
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
            // `d` points from the neighbour to this agent, so both products are negated: `ahead`
            // is the distance along the travel direction, `lat` is positive to the right.
            float ahead = -Vector3::Dot(d, dir);
            float lat = -Vector3::Dot(d, right);
            if (ahead > 0 && std::fabs(lat) < minDist) {
              float dist = std::sqrt(dist2);
              // Strongest for a near neighbour straight ahead: at half the sensing range and lat 0
              // the weight is 0.5, and it falls to 0 at either limit.
              float w = (1.0f - dist / sense) * (1.0f - std::fabs(lat) / minDist);
              // A neighbour on the right is passed on the left. One nearly dead ahead sends the
              // agent right, so two meeting head-on turn to opposite sides instead of mirroring
              // each other.
              avoid += right * (lat > 0.05f * minDist ? -w : w);
            }
          }
          if (dist2 >= minDist * minDist) continue;
          float dist = std::sqrt(dist2);
          // Agents on the same point have no direction between them; comparing slots gives the two
          // opposite ones.
          Vector3 n = dist > 1e-4f ? d / dist : Vector3(s < size_t(o) ? 1.0f : -1.0f, 0, 0);
          // The less important agent (higher priority number) gives way more.
          float share = 0.5f;
          if (ag.avoidancePriority != b.owner->avoidancePriority)
            share = ag.avoidancePriority > b.owner->avoidancePriority ? 0.75f : 0.25f;
          // The two shares add up to 1, so together they clear the overlap: 0.4 splits into 0.2
          // each, or 0.3 and 0.1 when the priorities differ.
          a.push += n * ((minDist - dist) * share);
        }
    // Scaled back to `sp`, so avoidance turns the agent without changing its desired speed.
    if (sp > 0 && avoid.sqrMagnitude() > 0) a.dvel = (dir + avoid * 1.5f).normalized() * sp;
  }

  // Integrate, move over the surface, write the objects.
  for (size_t s = 0; s < agents.size(); ++s) {
    AgentState& a = *agents[s];
    if (!a.owner || !a.onMesh) continue;
    NavMeshAgent& ag = *a.owner;
    // The change per step is limited: acceleration 8 at dt 0.02 alters the velocity by at most
    // 0.16.
    a.vel = Vector3::MoveTowards(Flat(a.vel), a.dvel, std::max(ag.acceleration, 0.0f) * dt);
    Vector3 step = a.vel * dt;
    // Do not run past the stopping point on the final leg.
    if (a.hasPath && !ag.stopped_ && a.cornerCount == 1 && (a.cornerFlags[0] & DT_STRAIGHTPATH_END)) {
      float toStop = Vector3::Distance(Flat(a.pos), Flat(V3(a.corners.data()))) - std::max(ag.stoppingDistance, 0.0f);
      float len = step.magnitude();
      if (len > std::max(toStop, 0.0f)) {
        step = len > 0 ? step * (std::max(toStop, 0.0f) / len) : step;
        // Matches the velocity to the shortened step, so the agent does not carry the old speed
        // into the next frame.
        a.vel = step / dt;
      }
    }
    // The push shifts the position without entering the velocity, and is capped by the radius so
    // that a crowd cannot throw an agent far in one step.
    Vector3 disp = step + Vector3::ClampMagnitude(a.push, std::max(ag.radius, 0.1f));
    if (disp.sqrMagnitude() > 1e-10f) {
      dtQueryFilter own = ag.areaMask == NavMesh::AllAreas ? allFilter : Filter(ag.areaMask);
      Vector3 want = a.pos + disp;
      const float np[3] = {want.x, want.y, want.z};
      a.corridor.movePosition(np, query.get(), &own);
      Vector3 got = V3(a.corridor.getPos());
      // Blocked by a wall: the velocity is what was actually made good.
      float wantLen = step.magnitude(), gotLen = Flat(got - a.pos).magnitude();
      // Making less than half the intended distance counts as blocked; smaller losses, as when
      // sliding along a wall, keep the velocity.
      if (wantLen > 1e-5f && gotLen < 0.5f * wantLen) a.vel = Flat(got - a.pos) / dt;
      a.pos = got;
    }
    WriteTransform(a, dt);
  }
  (void)engine;
}

void NavigationSystem::Impl::WriteTransform(AgentState& a, float dt) {
  NavMeshAgent& ag = *a.owner;
  if (!ag.updatePosition && !ag.updateRotation) return;
  Transform& tr = ag.transform();
  if (ag.updatePosition) tr.SetPosition(a.pos + Vector3::up() * ag.baseOffset);
  if (ag.updateRotation) {
    Vector3 dir = Flat(a.vel);
    // At 0.01 units per second or less the direction is not reliable, so the object keeps its
    // facing.
    if (dir.sqrMagnitude() > 1e-4f) {
      Quaternion want = Quaternion::LookRotation(dir.normalized());
      // Turns by at most angularSpeed * dt: 120 degrees per second at dt 0.02 is 2.4 degrees.
      tr.SetRotation(Quaternion::RotateTowards(tr.rotation(), want, std::max(ag.angularSpeed, 0.0f) * dt));
    }
  }
  // Recorded after both writes, so that the next Step can tell this change from one made by other
  // code.
  a.writtenVersion = tr.version();
  a.writtenPos = tr.position();
  a.wroteTransform = true;
}

}  // namespace ts
