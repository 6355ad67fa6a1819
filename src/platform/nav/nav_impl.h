#pragma once
// The navigation system's state, shared by its query and agent sources.
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/nav/navigation_system.h"

namespace ts {

class Engine;
class NavMeshAgent;

struct NavMeshDeleter {
  void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
};
struct NavQueryDeleter {
  void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

inline constexpr int kAgentMaxPath = 256;
inline constexpr int kAgentCorners = 4;

// Everything about an agent but its corridor (whose buffers are kept with the slot).
struct AgentFields {
  NavMeshAgent* owner = nullptr;  // null: free slot
  uint32_t generation = 0;
  bool onMesh = false;
  Vector3 pos, vel, dvel;

  enum class Target { None, Pending, Valid };
  Target target = Target::None;
  bool hasPath = false;      // the corridor holds a path being followed
  bool reachedEnd = false;   // came to the end of the path
  bool queued = false;       // waiting in the request queue or being searched
  uint32_t requestSerial = 0;
  Vector3 requestPos;        // the requested target, projected on the mesh
  dtPolyRef requestRef = 0;
  NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;

  std::array<float, kAgentCorners * 3> corners{};
  std::array<unsigned char, kAgentCorners> cornerFlags{};
  std::array<dtPolyRef, kAgentCorners> cornerPolys{};
  int cornerCount = 0;
  int cornerAge = 1 << 20;  // frames since the corners were found

  uint64_t writtenVersion = 0;  // transform version after our last write
  Vector3 writtenPos;           // world position the object had then
  bool wroteTransform = false;
  Vector3 push;                 // separation from other agents this frame
};

struct AgentState : AgentFields {
  dtPathCorridor corridor;
};

struct PathRequest {
  int slot;
  uint32_t generation;
};

struct NavigationSystem::Impl {
  NavigationConfig config;
  std::unique_ptr<dtNavMesh, NavMeshDeleter> mesh;
  std::unique_ptr<dtNavMeshQuery, NavQueryDeleter> query;        // immediate queries
  std::unique_ptr<dtNavMeshQuery, NavQueryDeleter> sliceQuery;   // budgeted searches
  std::vector<std::string> areaNames;
  std::array<float, kMaxAreas> areaCost{};
  float agentRadius = 1.0f;  // of the bake
  float agentHeight = 2.0f;
  Vector3 boundsMin, boundsMax;

  std::vector<std::unique_ptr<AgentState>> agents;
  std::vector<int> freeSlots;
  int liveAgents = 0;
  std::deque<PathRequest> queue;
  // The search in progress in sliceQuery.
  bool searching = false;
  PathRequest active{};
  uint32_t activeSerial = 0;
  dtQueryFilter activeFilter;  // the search keeps a pointer to it
  int budget = 0;  // search iterations left this frame
  NavigationStats stats;
  uint64_t frame = 0;

  // Neighbour grid, rebuilt every frame.
  float gridCell = 2.0f;
  int gridW = 0, gridH = 0;
  std::vector<int> gridHead, gridNext;

  Impl();
  dtQueryFilter Filter(int areaMask) const;
  /// Nearest polygon to p within the half extents; 0 when none.
  dtPolyRef Nearest(const dtNavMeshQuery& q, Vector3 p, Vector3 halfExtents, int areaMask, Vector3* out) const;
  /// Projects a destination or path end onto the mesh: near first, then farther out.
  dtPolyRef Project(Vector3 p, int areaMask, Vector3* out) const;
  /// Places a point where an agent stands (short reach only).
  dtPolyRef Place(Vector3 p, int areaMask, Vector3* out) const;

  int Register(NavMeshAgent& agent);
  void Unregister(int slot);
  void PlaceAgent(AgentState& a);
  void ResetAgentPath(AgentState& a);
  bool RequestPath(AgentState& a, int slot, Vector3 target);
  void ServeRequests();
  void FinishSearch(AgentState& a, int slot);
  void Step(Engine& engine, float dt);
  float RemainingDistance(const AgentState& a) const;
  void RefreshCorners(AgentState& a, const dtQueryFilter& f);
  void WriteTransform(AgentState& a, float dt);
};

inline Vector3 V3(const float* p) { return {p[0], p[1], p[2]}; }
// Tuning shared by the agents' path requests and steering.
inline constexpr float kArriveEpsilon = 1e-3f;
inline constexpr float kTargetAdjustReach = 1.5f;  // farther target moves get a full search
inline constexpr float kNearCorner = 1.0f;         // refresh corners this close to the next one
inline constexpr float kSenseRange = 1.5f;         // agents this far beyond touching are steered round
inline constexpr float kSlideReach = 2.0f;         // object moves up to this far keep the agent's path
inline Vector3 Flat(Vector3 v) { return {v.x, 0, v.z}; }


}  // namespace ts
