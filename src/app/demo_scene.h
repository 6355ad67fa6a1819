#pragma once
// The headless demonstration: tanks (boxes) that patrol under timed sequences, fire
// projectiles from a template on a repeating delayed call, and projectiles that expire.
// It exercises the engine until the battle exists, and gives the headless runner and the
// determinism test something to hash.
#include <filesystem>

#include "content/json_reader.h"
#include "platform/engine.h"

namespace ts {

struct DemoSettings {
  float arenaHalfSize = 20;
  int movers = 24;
  float moverSpeed = 4;
  float turnEvery = 1.5f;
  float spawnEvery = 0.25f;
  float projectileSpeed = 12;
  float projectileLifetime = 2;
};

/// Reads "demo.json" of the content folder.
DemoSettings LoadDemoSettings(const std::filesystem::path& contentDir);
DemoSettings ParseDemoSettings(const JsonNode& root);

class DemoProjectile : public Behaviour<DemoProjectile> {
 public:
  float speed = 12;
  float lifetime = 2;
  void Start() override;
  void Update() override;
};

class DemoMover : public Behaviour<DemoMover> {
 public:
  float speed = 4;
  float turnEvery = 1.5f;
  float spawnEvery = 0.25f;
  float halfSize = 20;
  Ref<GameObject> projectileTemplate;
  Ref<Transform> muzzle;  // child of the mover: remapped into each copy
  int shots = 0;

  void Start() override;
  void Update() override;
  void Fire();
  // Declared after the methods it names.
  static constexpr MethodEntry<DemoMover> kMethods[] = {{"Fire", &DemoMover::Fire}};

 private:
  Sequence Patrol();
  float heading_ = 0;
};

/// Registers the scene "Demo" and builds its templates.
void RegisterDemoScene(Engine& engine, const DemoSettings& settings);

struct DemoSummary {
  uint64_t frames = 0;
  float gameSeconds = 0;
  size_t objects = 0;
  int shots = 0;
  uint64_t hash = 0;
};
DemoSummary SummariseDemo(const Engine& engine);

}  // namespace ts
