// Cost of one physics step in a battle-sized scene: 200 kinematic tank-sized bodies moved
// every step, 10 dynamic bodies and 300 trigger projectiles among 40 static obstacles
// (the ground and 39 walls) at 50 Hz; then ray and sphere-overlap queries on that scene.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "content/engine_settings.h"
#include "platform/cli/cli_numbers.h"
#include "platform/engine.h"
#include "platform/physics/physics_world.h"

namespace ts::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Bullets turn back beyond this distance on x or z, and the ground is sized from it.
constexpr float kHalfArena = 50.0f;

// Drives round a circle of its own, one move per fixed step.
class BenchTank : public Behaviour<BenchTank> {
 public:
  Vector3 centre;
  float radius = 5, phase = 0, speed = 0.5f;
  void FixedUpdate() override {
    // At 0.5 radians per second and a 0.02 s step, the phase grows by 0.01, which moves a tank on
    // a circle of radius 5 by 0.05 units.
    phase += speed * Time::fixedDeltaTime();
    Vector3 p = centre + Vector3(std::cos(phase), 0, std::sin(phase)) * radius;
    // The factor turns radians into the degrees that Euler takes.
    transform().SetPositionAndRotation(p, Quaternion::Euler(0, phase * 57.29578f, 0));
  }
};

// Flies straight; leaves the arena on one side and comes back on the other.
class BenchBullet : public Behaviour<BenchBullet> {
 public:
  int hits = 0;
  void FixedUpdate() override {
    Vector3 p = transform().position();
    if (std::fabs(p.x) > kHalfArena || std::fabs(p.z) > kHalfArena) {
      // Mirrors the coordinate and pulls it in by 2 percent, so the bullet lands inside the limit:
      // 50.5 becomes -49.49. Each axis is handled alone, and the velocity is left as it was, so
      // the bullet flies on in the same direction.
      p.x = std::fabs(p.x) > kHalfArena ? -p.x * 0.98f : p.x;
      p.z = std::fabs(p.z) > kHalfArena ? -p.z * 0.98f : p.z;
      transform().SetPosition(p);
    }
  }
  void OnTriggerEnter(Collider&) override { ++hits; }
};

// Times each physics step: runs before the physics world in PhysicsStep and reads the
// clock again in AfterFixedStep.
class StepTimer : public EngineSystem {
 public:
  // One entry per fixed step, in microseconds; BenchPhysics clears it after the warm-up.
  std::vector<double> us;
  Clock::time_point t0;
  void PhysicsStep(Engine&, float) override { t0 = Clock::now(); }
  void AfterFixedStep(Engine&) override {
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  // The place in the order is what makes the figure right: if the physics world ran first, t0
  // would be read after the simulation and the step would seem to cost almost nothing.
  int order() const override { return 100; }
};

// Returns 0 for an empty list instead of dividing by zero.
double Mean(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return v.empty() ? 0 : s / static_cast<double>(v.size());
}

}  // namespace

int BenchPhysics(const BenchArgs& args) {
  int steps = 500, queries = 5000;
  OptionReader().Integer("--steps", steps, 1, 100000000).Integer("--queries", queries, 1, 100000000).Read(args.extra);
  Engine engine(EngineConfig{.seed = args.seed, .dataDir = {}});
  ConfigureEngine(engine);
  PhysicsWorld& world = EnsurePhysics(engine);
  Rng& rng = engine.random();
  int enemies = LayerMask::NameToLayer("Enemies");
  int bullets = LayerMask::NameToLayer("BulletHero");

  GameObject* ground = engine.CreateObject("Ground");
  // The box is 1 thick, so a centre at -0.5 puts its top at y = 0. It is 110 wide, 5 units past
  // the arena on each side, so bullets are still above it when they turn back.
  ground->transform().SetPosition({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->SetSize({2 * kHalfArena + 10, 1, 2 * kHalfArena + 10});
  for (int i = 0; i < 39; ++i) {
    GameObject* wall = engine.CreateObject("Wall" + std::to_string(i));
    wall->transform().SetPositionAndRotation({rng.Range(-45.0f, 45.0f), 1.5f, rng.Range(-45.0f, 45.0f)},
                                             Quaternion::Euler(0, rng.Range(0.0f, 180.0f), 0));
    wall->AddComponent<BoxCollider>()->SetSize({rng.Range(1.0f, 8.0f), 3, 1});
  }
  for (int i = 0; i < 200; ++i) {
    GameObject* tank = engine.CreateObject("Tank" + std::to_string(i));
    tank->SetLayer(enemies);
    tank->AddComponent<BoxCollider>()->SetSize({2, 1.5f, 3});
    // Half the height of 1.5, so the box rests on the object's origin at ground level.
    tank->GetComponent<BoxCollider>()->SetCenter({0, 0.75f, 0});
    // Kinematic bodies are not pushed by contacts; BenchTank alone sets where they are.
    tank->AddComponent<Rigidbody>()->SetIsKinematic(true);
    auto* drive = tank->AddComponent<BenchTank>();
    drive->centre = {rng.Range(-40.0f, 40.0f), 0, rng.Range(-40.0f, 40.0f)};
    drive->radius = rng.Range(2.0f, 8.0f);
    drive->phase = rng.Range(0.0f, 6.28f);
    drive->speed = rng.Range(0.3f, 1.0f);
  }
  // The only bodies here that forces and contacts move freely: they start above the ground, fall
  // and slide, which gives the solver work.
  for (int i = 0; i < 10; ++i) {
    GameObject* piece = engine.CreateObject("Piece" + std::to_string(i));
    piece->transform().SetPosition({rng.Range(-40.0f, 40.0f), rng.Range(1.0f, 4.0f), rng.Range(-40.0f, 40.0f)});
    piece->AddComponent<BoxCollider>()->SetSize({1, 0.5f, 1.5f});
    auto* rb = piece->AddComponent<Rigidbody>();
    rb->SetMass(20);
    rb->SetDrag(0.5f);
    rb->SetVelocity({rng.Range(-3.0f, 3.0f), 0, rng.Range(-3.0f, 3.0f)});
  }
  std::vector<BenchBullet*> shots;
  for (int i = 0; i < 300; ++i) {
    GameObject* b = engine.CreateObject("Bullet" + std::to_string(i));
    b->SetLayer(bullets);
    // At y = 1 the bullets pass through the height of both tanks (0 to 1.5) and walls (0 to 3).
    // With gravity off they stay there, and as triggers they report contacts without pushing
    // anything.
    b->transform().SetPosition({rng.Range(-45.0f, 45.0f), 1, rng.Range(-45.0f, 45.0f)});
    auto* s = b->AddComponent<SphereCollider>();
    s->SetRadius(0.15f);
    s->SetIsTrigger(true);
    auto* rb = b->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    float a = rng.Range(0.0f, 6.2831853f);
    // The angle gives a unit direction, so every bullet moves at 40 units per second, 0.8 units in
    // a 0.02 s step.
    rb->SetVelocity(Vector3(std::cos(a), 0, std::sin(a)) * 40.0f);
    shots.push_back(b->AddComponent<BenchBullet>());
  }

  auto& timer = engine.AddSystem(std::make_unique<StepTimer>());
  const float dt = engine.fixedDeltaTime();
  // Each tick is as long as one fixed step, so a tick stands for one physics step and the loop
  // below collects the requested number of samples.
  engine.RunFrames(25, dt);  // warm up
  timer.us.clear();
  for (int s = 0; s < steps; ++s) engine.Tick(dt);
  std::vector<double> stepUs = timer.us;
  std::sort(stepUs.begin(), stepUs.end());
  double stepMean = Mean(stepUs);
  // With 500 steps, 499 * 0.99 = 494.01 picks entry 494, leaving five slower steps above it.
  double stepP99 = stepUs[static_cast<size_t>(static_cast<double>(stepUs.size() - 1) * 0.99)];

  // Queries on the scene as the last step left it.
  uint32_t enemyMask = LayerMask::GetMask({"Enemies"});
  // Neither mask holds the bullets' layer, so the 300 projectiles are not among the results.
  uint32_t sightMask = LayerMask::GetMask({"Default", "Enemies"});
  std::vector<std::pair<Vector3, Vector3>> rays;
  // The rays are drawn before the clock starts, so random numbers and vector growth are not timed.
  // The overlap test uses the same origins.
  for (int i = 0; i < queries; ++i) {
    Vector3 o(rng.Range(-45.0f, 45.0f), 1, rng.Range(-45.0f, 45.0f));
    float a = rng.Range(0.0f, 6.2831853f);
    rays.push_back({o, Vector3(std::cos(a), 0, std::sin(a))});
  }
  // Called before t0, so that its cost is not charged to the first ray.
  world.Sync();
  int rayHits = 0;
  auto t0 = Clock::now();
  for (auto& [o, d] : rays) rayHits += Physics::Raycast(o, d, 30.0f, sightMask, QueryTriggerInteraction::Ignore);
  auto t1 = Clock::now();
  size_t found = 0;
  for (auto& [o, d] : rays) found += Physics::OverlapSphere(o, 10.0f, enemyMask).size();
  auto t2 = Clock::now();
  // The option's lower bound of 1 keeps this division defined. 5000 rays in 10 ms come to 2 us
  // each.
  double rayUs = std::chrono::duration<double, std::micro>(t1 - t0).count() / queries;
  double overlapUs = std::chrono::duration<double, std::micro>(t2 - t1).count() / queries;

  long hits = 0;
  // The bullets count from the first frame on, so this sum includes the warm-up steps, unlike the
  // step times.
  for (BenchBullet* b : shots) hits += b->hits;
  std::printf(
      "physics: 200 kinematic tanks, 10 dynamic bodies, 300 trigger projectiles, 40 static obstacles; "
      "%d steps of %.0f ms; %d Bullet objects\n",
      steps, dt * 1000, world.bulletObjectCount());
  std::printf("step mean %.3f ms, p99 %.3f ms; projectile trigger enters %ld\n", stepMean / 1000, stepP99 / 1000, hits);
  std::printf(
      "%d rays (30 units, Default|Enemies): %d hits; %d overlap spheres (radius 10, Enemies): %.1f found each\n",
      queries, rayHits, queries, static_cast<double>(found) / queries);
  std::printf("RESULT physics step_ms=%.3f ray_us=%.2f overlap_us=%.2f step_p99_ms=%.3f\n", stepMean / 1000, rayUs,
              overlapUs, stepP99 / 1000);
  return 0;
}

}  // namespace ts::bench
