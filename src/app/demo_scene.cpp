/*
 * Builds a small arena of tanks that patrol and shoot, and sums up the result as counts and a
 * world hash. The settings shape a shell template and a tank template; the registered scene then
 * lays the ground and copies the tank template. During play a sequence picks new headings, Update
 * steers towards them, and a repeating call copies shells that remove themselves. The scene has to
 * be registered before it can be loaded by name.
 */
#include "app/demo_scene.h"

#include "platform/mathf.h"
#include "platform/scene_manager.h"
#include "platform/world_hash.h"

namespace ts {

DemoSettings ParseDemoSettings(const JsonNode& root) {
  root.AllowOnly({"arenaHalfSize", "movers", "moverSpeed", "turnEvery", "spawnEvery", "projectileSpeed",
                  "projectileLifetime"});
  DemoSettings s;
  // The intervals and the lifetime start at 0.01 instead of 0, while speeds and the tank count may
  // be 0, giving a still or empty arena.
  s.arenaHalfSize = root["arenaHalfSize"].Float(1, 1000);
  s.movers = root["movers"].Int(0, 5000);
  s.moverSpeed = root["moverSpeed"].Float(0, 100);
  s.turnEvery = root["turnEvery"].Float(0.01f, 100);
  s.spawnEvery = root["spawnEvery"].Float(0.01f, 100);
  s.projectileSpeed = root["projectileSpeed"].Float(0, 500);
  s.projectileLifetime = root["projectileLifetime"].Float(0.01f, 100);
  return s;
}

DemoSettings LoadDemoSettings(const std::filesystem::path& contentDir) {
  return ParseDemoSettings(LoadJsonFile(contentDir / "demo.json", "demo.json"));
}

// The removal is scheduled once, so changing lifetime after Start has no effect. With the defaults
// a shell covers about 12 * 2 = 24 units.
void DemoProjectile::Start() { Destroy(&gameObject(), lifetime); }

void DemoProjectile::Update() { transform().Translate(Vector3::forward() * speed * Time::deltaTime()); }

void DemoMover::Start() {
  // Starting from the spawned yaw keeps the tank straight until Patrol first picks a heading.
  heading_ = transform().eulerAngles().y;
  StartSequence("Patrol", Patrol());
  InvokeRepeating("Fire", spawnEvery, spawnEvery);
}

Sequence DemoMover::Patrol() {
  for (;;) {
    co_await Wait(turnEvery);
    heading_ = Random::Range(0.0f, 360.0f);
  }
}

void DemoMover::Update() {
  Quaternion target = Quaternion::Euler(0, heading_, 0);
  // Limits the turn to 180 degrees a second, which is 3 degrees in a frame of 1/60 second.
  transform().SetRotation(Quaternion::RotateTowards(transform().rotation(), target, 180.0f * Time::deltaTime()));
  Vector3 p = transform().position() + transform().forward() * speed * Time::deltaTime();
  // Turn back at the arena's edge.
  if (std::fabs(p.x) > halfSize || std::fabs(p.z) > halfSize) {
    heading_ = Mathf::Repeat(heading_ + 180.0f, 360.0f);
    // Each axis is clamped separately, so the stored position stays inside the square even in a
    // corner.
    p.x = Mathf::Clamp(p.x, -halfSize, halfSize);
    p.z = Mathf::Clamp(p.z, -halfSize, halfSize);
  }
  transform().SetPosition(p);
}

void DemoMover::Fire() {
  if (!projectileTemplate || !muzzle) return;
  Instantiate(*projectileTemplate, muzzle->position(), muzzle->rotation());
  ++shots;
}

void RegisterDemoScene(Engine& engine, const DemoSettings& s) {
  GameObject* shell = engine.CreateTemplate("DemoShell");
  auto* proj = shell->AddComponent<DemoProjectile>();
  proj->speed = s.projectileSpeed;
  proj->lifetime = s.projectileLifetime;
  engine.RegisterTemplate("DemoShell", shell);

  GameObject* tank = engine.CreateTemplate("DemoTank");
  GameObject* turret = engine.CreateObject("Turret", &tank->transform());
  turret->transform().SetLocalPosition({0, 0.8f, 0});
  GameObject* muzzle = engine.CreateObject("Muzzle", &turret->transform());
  muzzle->transform().SetLocalPosition({0, 0, 1.5f});
  auto* mover = tank->AddComponent<DemoMover>();
  mover->speed = s.moverSpeed;
  mover->turnEvery = s.turnEvery;
  mover->spawnEvery = s.spawnEvery;
  mover->halfSize = s.arenaHalfSize;
  mover->projectileTemplate = shell;
  mover->muzzle = &muzzle->transform();
  engine.RegisterTemplate("DemoTank", tank);

  SceneDef def;
  // The settings are copied into the step because it can run after this function has returned; the
  // engine is held by reference and must outlive the scene.
  def.steps.push_back([&engine, s] {
    GameObject* ground = engine.CreateObject("Ground");
    ground->transform().SetLocalScale({s.arenaHalfSize * 2, 0.1f, s.arenaHalfSize * 2});
  });
  def.steps.push_back([&engine, s] {
    GameObject* tmpl = engine.GetTemplate("DemoTank");
    for (int i = 0; i < s.movers; ++i) {
      // Braced values are evaluated left to right, so the random draws come as x, z, then heading.
      // Reordering them changes the world hash for the same seed.
      Vector3 pos{Random::Range(-s.arenaHalfSize, s.arenaHalfSize), 0, Random::Range(-s.arenaHalfSize, s.arenaHalfSize)};
      GameObject* t = engine.Instantiate(*tmpl, pos, Quaternion::Euler(0, Random::Range(0.0f, 360.0f), 0));
      t->name = "DemoTank" + std::to_string(i);
    }
  });
  engine.scenes().Register("Demo", std::move(def));
}

DemoSummary SummariseDemo(const Engine& engine) {
  DemoSummary d;
  d.frames = engine.frameCount();
  d.gameSeconds = engine.time();
  d.objects = engine.AllObjects().size();
  for (DemoMover* m : engine.FindObjectsOfType<DemoMover>()) d.shots += m->shots;
  d.hash = WorldHash(engine);
  return d;
}

}  // namespace ts
