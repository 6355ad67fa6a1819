// Navigation on a 100 x 100 arena with 40 obstacles: bake time, cached load time, and
// the per-frame cost of 200 agents chasing a moving target for 60 s at 60 fps. Every
// agent retargets in the same tick every half second, and the target jumps across the
// arena every 10 s so that all 200 need a full new path at once.
#include <DetourCrowd.h>
#include <DetourNavMesh.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "bench/bench.h"
#include "content/arena.h"
#include "platform/cli/cli_numbers.h"
#include "platform/engine.h"
#include "platform/nav/nav_internal.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/navigation_system.h"

namespace ts::bench {
namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Builds the arena from the seed alone, so equal seeds give equal obstacles and comparable bake
// times. Obstacles are not checked against each other and may overlap.
Arena BenchArena(unsigned seed) {
  Arena a;
  a.name = "bench-100";
  a.size = {100, 100};
  a.borderHeight = 3;
  Rng rng(seed);
  // Counts accepted obstacles, not tries, so a position refused below is drawn again and the arena
  // still ends up with 40.
  while (a.obstacles.size() < 40) {
    ArenaObstacle o;
    float x = rng.Range(-44.0f, 44.0f), z = rng.Range(-44.0f, 44.0f);
    // Only a centre with both coordinates under 8 is refused: (3, 5) is drawn again, (3, 20)
    // stays. The size is not known yet, so a large box placed just outside can still reach into
    // the middle.
    if (std::fabs(x) < 8 && std::fabs(z) < 8) continue;  // keep the middle open
    if (rng.Range(0, 3) == 0) {
      o.shape = ObstacleShape::Cylinder;
      o.radius = rng.Range(1.0f, 3.0f);
      o.height = 3;
      // Half the height of 3, so the cylinder stands on y = 0; the box below does the same.
      o.center = {x, 1.5f, z};
    } else {
      o.shape = ObstacleShape::Box;
      o.size = {rng.Range(2.0f, 10.0f), 3, rng.Range(2.0f, 10.0f)};
      o.yaw = rng.Range(0.0f, 90.0f);
      o.center = {x, 1.5f, z};
    }
    a.obstacles.push_back(o);
  }
  ArenaArea spawn;
  spawn.points = {{-40, 38}, {40, 38}, {40, 46}, {-40, 46}};
  a.areas.push_back(spawn);
  return a;
}

// The moving goal of the chase: it circles at radius 30 and, by negating both coordinates, jumps
// to the opposite point of the circle, 60 units away.
class BenchTarget : public Behaviour<BenchTarget> {
 public:
  float angle = 0;
  float side = 1;
  void Update() override {
    angle += Time::deltaTime() * 0.15f;  // 4.5 units per second, about a tank's speed
    if (Time::frameCount() % 600 == 0) side = -side;  // jump across the arena
    transform().SetPosition(Vector3(std::cos(angle) * 30.0f * side, 0, std::sin(angle) * 30.0f * side));
  }
};

// Sends its agent after the target. All chasers use the same zero delay and half-second period,
// with no random offset as in the core benchmark, so their requests arrive together and load the
// path search at its peak.
class BenchChaser : public Behaviour<BenchChaser> {
 public:
  Ref<Transform> target;
  NavMeshAgent* agent = nullptr;
  void Start() override {
    agent = gameObject().GetComponent<NavMeshAgent>();
    InvokeRepeating("Chase", 0.0f, 0.5f, [this] {
      // Both are tested on each call, so a target that is gone or an object without an agent makes
      // the call do nothing.
      if (target && agent) agent->SetDestination(target->position());
    });
  }
};

// For comparison: DetourCrowd updating every agent every frame, same mesh, starts and
// chase (microseconds per agent per frame).
double CrowdBaselineUs(const NavMeshSource& source, const std::vector<Vector3>& starts, int frames) {
  std::string error;
  std::vector<unsigned char> tile = nav::BakeTile(source, {}, error);
  // A negative time cannot be measured, so -1 marks a failed bake; the caller prints it as it is.
  if (tile.empty()) return -1;
  dtNavMesh* mesh = dtAllocNavMesh();
  // The tile is copied into memory from dtAlloc because DT_TILE_FREE_DATA hands the buffer to the
  // mesh, which releases it with Detour's own allocator. Memory owned by the vector would be freed
  // twice.
  auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(tile.size()), DT_ALLOC_PERM));
  std::memcpy(data, tile.data(), tile.size());
  mesh->init(data, static_cast<int>(tile.size()), DT_TILE_FREE_DATA);
  dtCrowd* crowd = dtAllocCrowd();
  // The second argument is the largest agent radius the crowd has to handle, so it must not fall
  // below p.radius.
  crowd->init(static_cast<int>(starts.size()), 0.8f, mesh);
  dtCrowdAgentParams p{};
  p.radius = 0.8f;
  p.height = 2;
  p.maxAcceleration = 12;
  // Radius and acceleration equal those of the chasers in BenchNav; 5 is the middle of their
  // random speed range of 4 to 6.
  p.maxSpeed = 5;
  p.collisionQueryRange = p.radius * 12;
  p.pathOptimizationRange = p.radius * 30;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                  DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  p.obstacleAvoidanceType = 3;
  p.separationWeight = 2;
  for (Vector3 s : starts) {
    const float pos[3] = {s.x, s.y, s.z};
    crowd->addAgent(pos, &p);
  }
  const float ext[3] = {2, 4, 2};
  float angle = 0, side = 1;
  double us = 0;
  // Counting from 1 makes f % 30 == 1 true on the first frame, so the agents have a target at once
  // and get a new one on frames 31, 61 and so on, the chasers' half-second rhythm.
  for (int f = 1; f <= frames; ++f) {
    angle += 0.15f / 60.0f;
    // The flip on frame 600 reaches the agents on frame 601, the next one that sends a target.
    if (f % 600 == 0) side = -side;
    if (f % 30 == 1) {
      const float t[3] = {std::cos(angle) * 30.0f * side, 0, std::sin(angle) * 30.0f * side};
      dtPolyRef ref = 0;
      float pt[3];
      // A move request needs a polygon as well as a point. The lookup is done once for the whole
      // crowd and stays outside the timed part.
      crowd->getNavMeshQuery()->findNearestPoly(t, ext, crowd->getFilter(0), &ref, pt);
      auto t0 = Clock::now();
      for (int i = 0; i < crowd->getAgentCount(); ++i) crowd->requestMoveTarget(i, ref, pt);
      us += Ms(t0, Clock::now()) * 1000.0;
    }
    auto t0 = Clock::now();
    crowd->update(1.0f / 60.0f, nullptr);
    us += Ms(t0, Clock::now()) * 1000.0;
  }
  // The crowd goes first because its queries point into the mesh; freeing the mesh then releases
  // the tile data too.
  dtFreeCrowd(crowd);
  dtFreeNavMesh(mesh);
  // Total time over frames and agents: 240000 us for 1200 frames and 200 agents is 1 us.
  return us / frames / std::max<size_t>(1, starts.size());
}

// Takes a copy, so the caller's order is kept. Needs at least one value; five give the third
// smallest, and an even count gives the upper of the two middle ones.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

// Measures in stages: bakes without a cache, cached loads, the chase, then the DetourCrowd
// comparison on the same source and starting points. A bake or load that fails or comes from the
// wrong place ends the run with 1, before a RESULT line is printed.
int BenchNav(const BenchArgs& args) {
  int agents = 200, seconds = 60;
  OptionReader().Integer("--agents", agents, 0, 100000000).Integer("--seconds", seconds, 0, 100000000).Read(args.extra);
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("treadstorm-bench-nav-" + std::to_string(args.seed));
  // A cache left by an earlier run with this seed would turn the first load below into a cached
  // one, and firstLoad would no longer include the bake.
  std::filesystem::remove_all(dir);
  Arena arena = BenchArena(args.seed);
  NavMeshSource source = ArenaNavSource(arena);

  // The bake itself: an engine without a data folder keeps no cache.
  std::vector<double> bakes, loads;
  int polygons = 0;
  {
    Engine bare(EngineConfig{.seed = args.seed, .dataDir = {}});
    auto& nav = bare.AddSystem(std::make_unique<NavigationSystem>());
    for (int i = 0; i < 5; ++i) {
      auto t0 = Clock::now();
      NavLoadResult r = nav.Load(source);
      bakes.push_back(Ms(t0, Clock::now()));
      // A cached result counts as a failure here, since its time would pass for a bake time.
      if (!r.ok || r.fromCache) {
        std::fprintf(stderr, "bake failed: %s\n", r.error.c_str());
        return 1;
      }
      polygons = r.polygons;
    }
  }

  Engine engine(EngineConfig{.seed = args.seed, .dataDir = dir});
  auto& nav = engine.AddSystem(std::make_unique<NavigationSystem>());
  auto w0 = Clock::now();
  if (!nav.Load(source).ok) return 1;
  double firstLoad = Ms(w0, Clock::now());  // bake and cache write (flushed to disk)
  for (int i = 0; i < 5; ++i) {
    auto t0 = Clock::now();
    NavLoadResult r = nav.Load(source);
    loads.push_back(Ms(t0, Clock::now()));
    // The reverse of the check above: a load that baked again would spoil the cached figure.
    if (!r.ok || !r.fromCache) {
      std::fprintf(stderr, "cached load failed\n");
      return 1;
    }
  }

  GameObject* targetObj = engine.CreateObject("target");
  targetObj->AddComponent<BenchTarget>();
  int placed = 0;
  std::vector<Vector3> starts;
  std::vector<NavMeshAgent*> all;
  // Gives up after 20 tries per agent, 4000 for 200, so a crowded arena cannot hold the loop
  // forever. Fewer agents may then be placed, which is why later figures divide by placed and not
  // by agents.
  for (int i = 0; placed < agents && i < agents * 20; ++i) {
    Vector3 p(engine.random().Range(-48.0f, 48.0f), 0, engine.random().Range(-48.0f, 48.0f));
    NavMeshHit hit;
    // The short reach of 0.5 drops points well inside an obstacle instead of moving them to its
    // edge.
    if (!NavMesh::SamplePosition(p, hit, 0.5f, NavMesh::AllAreas)) continue;
    GameObject* go = engine.CreateObject("chaser");
    go->transform().SetPosition(hit.position);
    starts.push_back(hit.position);
    auto* ag = go->AddComponent<NavMeshAgent>();
    ag->speed = engine.random().Range(4.0f, 6.0f);
    ag->acceleration = 12;
    ag->angularSpeed = 180;
    ag->radius = 0.8f;
    ag->stoppingDistance = 3;
    all.push_back(ag);
    go->AddComponent<BenchChaser>()->target = Ref<Transform>(targetObj->transform());
    ++placed;
  }
  // Lets the new components start before the timed frames begin.
  engine.RunFrames(2);

  const int frames = seconds * 60;
  std::vector<double> ms;
  ms.reserve(size_t(frames));
  double speedSum = 0, distSum = 0;
  int samples = 0;
  for (int f = 0; f < frames; ++f) {
    auto t0 = Clock::now();
    engine.Tick(1.0f / 60.0f);
    ms.push_back(Ms(t0, Clock::now()));
    if (f % 60 == 0)  // outside the timing: are they really chasing?
      for (NavMeshAgent* ag : all) {
        speedSum += ag->velocity().magnitude();
        distSum += Vector3::Distance(ag->transform().position(), targetObj->transform().position());
        ++samples;
      }
  }
  double sum = 0, worst = 0;
  size_t worstFrame = 0;
  // The worst frame is searched in the unsorted list, where the index is still the frame number;
  // sorting is done on a copy afterwards.
  for (size_t i = 0; i < ms.size(); ++i) {
    sum += ms[i];
    if (ms[i] > worst) {
      worst = ms[i];
      worstFrame = i;
    }
  }
  double mean = sum / double(ms.size());
  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  double p99 = sorted[size_t(double(sorted.size() - 1) * 0.99)];
  const NavigationStats& st = nav.stats();
  std::printf("nav: arena 100x100, %zu obstacles, %d polygons; %d agents, %d frames at 60 Hz\n",
              arena.obstacles.size(), polygons, placed, frames);
  std::printf("nav: bake %.2f ms (median of 5), first load with cache write %.2f ms, cached load %.3f ms (median of 5)\n",
              Median(bakes), firstLoad, Median(loads));
  std::printf("nav: frame mean %.3f ms, p99 %.3f ms, worst %.3f ms (frame %zu); searches %llu, end adjusts %llu, "
              "iterations %llu, most queued %d\n",
              mean, p99, worst, worstFrame, (unsigned long long)st.pathSearches, (unsigned long long)st.targetAdjusts,
              (unsigned long long)st.searchIterations, st.maxQueuedRequests);
  std::printf("nav: agents' mean speed %.2f units/s, mean distance to the target %.1f units\n",
              speedSum / std::max(1, samples), distSum / std::max(1, samples));
  // At most 1200 frames, 20 s of play, which still takes in the target's jump at frame 600.
  double crowdUs = CrowdBaselineUs(source, starts, std::min(frames, 1200));
  std::printf("nav: for comparison, DetourCrowd updating every agent every frame: %.2f us per agent per frame\n",
              crowdUs);
  // The agent figure is the whole engine tick shared among the placed agents: a mean of 2 ms with
  // 200 agents gives 10 us.
  std::printf("RESULT nav bake_ms=%.2f cached_load_ms=%.3f agent_us=%.2f worst_frame_ms=%.3f\n", Median(bakes),
              Median(loads), mean * 1000.0 / std::max(1, placed), worst);
  std::filesystem::remove_all(dir);
  return 0;
}

}  // namespace ts::bench
