#pragma once
// The visual demonstration (`treadstorm demo`): procedural tanks driving between
// waypoints under sequences, turning their turrets on each other and firing shells with
// trails that burst into explosions, with sounds, ground markers and a lit, shadowed
// arena. It runs windowed or headless (null renderer and audio) alike.
#include <cstdint>

#include "platform/engine.h"
#include "platform/render/effects.h"

namespace ts {

struct ShowcaseSettings {
  int tanks = 10;
  int trails = 24;          // shells kept in flight on average, each with a trail
  float arenaHalfSize = 22;
  float tankSpeed = 4;
  float shellSpeed = 18;
  float shellLifetime = 1.2f;
  bool sound = true;
};

class ShowShell : public Behaviour<ShowShell> {
 public:
  float speed = 18;
  float lifetime = 1.2f;
  Ref<GameObject> explosionTemplate;
  void Start() override;
  void Update() override;
  void Explode();
  static constexpr MethodEntry<ShowShell> kMethods[] = {{"Explode", &ShowShell::Explode}};
};

class ShowTank : public Behaviour<ShowTank> {
 public:
  float speed = 4;
  float halfSize = 22;
  float fireEvery = 1;
  Ref<Transform> turret;
  Ref<Transform> muzzle;
  Ref<GameObject> shellTemplate;
  Ref<ParticleSystem> muzzleFlash;
  int shots = 0;

  void Start() override;
  void Update() override;
  void Fire();
  static constexpr MethodEntry<ShowTank> kMethods[] = {{"Fire", &ShowTank::Fire}};

 private:
  Sequence Drive();
  Vector3 target_;
  bool moving_ = false;
};

/// Registers the scene "Showcase" and its templates.
void RegisterShowcase(Engine& engine, const ShowcaseSettings& settings);

struct ShowcaseStats {
  int tanks = 0, shells = 0, trails = 0, particles = 0, shots = 0;
};
ShowcaseStats CountShowcase(const Engine& engine);

}  // namespace ts
