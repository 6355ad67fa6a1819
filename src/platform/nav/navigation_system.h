#pragma once
// The engine's navigation: owns the navigation mesh (baked from a NavMeshSource or loaded
// from its cache file in the data folder), answers the NavMesh queries and moves every
// enabled NavMeshAgent once per frame.
//
// Agents are stepped in BeginFrame, before the fixed steps, so that physics sees this
// frame's poses of agent-driven (kinematic) bodies and Update sees where the agents are.
// A destination set during a frame is planned at once while the frame's path budget
// lasts; later requests wait in a queue and are served in order in the next frames, the
// agent meanwhile following its previous path. Budgets count search iterations, not
// time, so runs stay deterministic.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine_system.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_source.h"

namespace ts {

class NavMeshAgent;

struct NavigationConfig {
  /// Path search iterations per frame over all agents (one iteration expands one
  /// polygon). [Limit: > 0]
  int pathIterationsPerFrame = 4000;
  /// An agent's steering corners are refreshed at least every this many frames (and
  /// at once when a corner is near or its path changed). [Limit: >= 1]
  int cornerRefreshFrames = 4;
  /// Cache folder below the engine's cache folder; no caching when the engine has none.
  std::string cacheFolder = "navmesh";
  bool useCache = true;
  /// A cache folder used instead of the engine's (a content check runs without an
  /// engine); empty: the engine's.
  std::filesystem::path cacheDir;
  /// false: a cache file is read when it matches, never written (a bake stays in memory).
  bool writeCache = true;
};

struct NavLoadResult {
  bool ok = false;
  bool fromCache = false;
  uint64_t key = 0;
  int polygons = 0;
  std::string error;  // why the bake failed, when !ok
  explicit operator bool() const { return ok; }
};

/// Counters for benchmarks and tests.
struct NavigationStats {
  uint64_t pathSearches = 0;     // full searches started
  uint64_t targetAdjusts = 0;    // destinations reached by moving the path's end only
  uint64_t searchIterations = 0;
  int queuedRequests = 0;        // waiting now
  int maxQueuedRequests = 0;
};

class NavigationSystem final : public EngineSystem {
 public:
  explicit NavigationSystem(NavigationConfig config = {});
  ~NavigationSystem() override;

  /// Makes `source` the current mesh: loads the cache file when it is intact and made
  /// for this source and these settings, bakes (and writes the cache) otherwise. A
  /// damaged or stale cache file is logged and replaced; a cache that cannot be written
  /// is logged and the mesh used all the same. Enabled agents are placed on the new
  /// mesh. When the bake fails (an error logged) the previous mesh stays.
  NavLoadResult Load(const NavMeshSource& source, const NavBakeSettings& settings = {});
  /// Drops the mesh; agents stay where they are, off the mesh.
  void Clear();
  bool hasNavMesh() const;
  /// Path of the cache file for a source name in the cache folder `cacheDir`.
  std::filesystem::path CacheFile(const std::filesystem::path& cacheDir, std::string_view sourceName) const;

  bool SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask) const;
  bool CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, int areaMask, NavMeshPath& path) const;
  NavMeshTriangulation CalculateTriangulation() const;
  int GetAreaFromName(std::string_view areaName) const;
  /// Travel cost factor of an area type (default 1, "Jump" 2). [Limit: >= 1]
  void SetAreaCost(int area, float cost);
  float GetAreaCost(int area) const;

  const NavigationConfig& config() const { return config_; }
  const NavigationStats& stats() const;
  int agentCount() const;

  void BeginFrame(Engine& engine) override;
  void OnObjectDestroyed(Engine& engine, GameObject& obj) override;
  int order() const override { return -10; }  // after input

  struct Impl;

 private:
  friend class NavMeshAgent;
  NavigationConfig config_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ts
