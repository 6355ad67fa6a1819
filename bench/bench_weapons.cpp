// Cost of a battle's weapons: 300 live projectiles of mixed kinds (bullets, falling
// shells, homing rockets, grenades, mines) against 60 stationary enemy bodies, with
// about 40 hits and 5 blasts a second. Each 60 fps frame is timed whole: the spawning
// logic, the projectiles' own logic, physics and contacts, and the effects simulated by
// the render system on the null renderer.
//
// The field: the enemies stand in a block; aimed shots (bullets, shells, a homing
// rocket now and then, grenades) go at them from a few units away. Elsewhere on the
// ground lie mines nothing touches, cruising bullets and shells cross an empty strip,
// and homing rockets without a target weave over it searching until their range ends
// in a blast. The cruising projectiles are topped up to keep 300 alive.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/cli/cli_numbers.h"
#include "battle/core/base_tank.h"
#include "battle/core/game_manager.h"
#include "battle/weapons/missiles.h"
#include "battle/weapons/weapon_catalogue.h"
#include "bench/bench.h"
#include "content/engine_settings.h"
#include "content/json_reader.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/mathf.h"
#include "platform/physics/physics_world.h"
#include "platform/render/render_system.h"

namespace ts::bench {
namespace {

using Clock = std::chrono::steady_clock;

class BenchDummy : public Behaviour<BenchDummy, BaseTank> {
 public:
  static inline long hits = 0;
  void TakeDamage(int damage, BaseBullet* bullet) override {
    ++hits;
    BaseTank::TakeDamage(damage, bullet);
    currentHealth = INT_MAX / 2;  // a dummy never dies
  }
};

struct Rates {
  float aimedBullets = 25, aimedShells = 11, aimedRockets = 1, grenades = 2;
};

class BenchDirector : public Behaviour<BenchDirector> {
 public:
  std::vector<Ref<BenchDummy>> dummies;
  Rates rates;
  int liveTarget = 300;
  int cruisingRockets = 20;
  std::vector<Ref<BaseBullet>> live;
  long spawned = 0;

  void Start() override {
    bullet_ = FindProjectileTemplate("HeroBullet");
    shell_ = FindProjectileTemplate("HeroShell");
    rocket_ = FindProjectileTemplate("HeroSeeker");
    grenade_ = FindProjectileTemplate("HeroGrenade");
    mine_ = FindProjectileTemplate("HeroMine");
    for (int i = 0; i < 60; ++i)  // mines on the empty strip
      Track(Instantiate(*mine_, {-80 + (i % 20) * 8.0f, 0, -40.0f - (i / 20) * 8.0f}, Quaternion::identity()));
  }

  void Update() override {
    std::erase_if(live, [](const Ref<BaseBullet>& b) { return !b; });
    const float dt = Time::deltaTime();
    Due(carry_[0], rates.aimedBullets * dt, [&] { Aimed(*bullet_, 9); });
    Due(carry_[1], rates.aimedShells * dt, [&] { Aimed(*shell_, 9); });
    Due(carry_[2], rates.grenades * dt, [&] { Grenade(); });
    Due(carry_[3], rates.aimedRockets * dt, [&] { AimedRocket(); });
    int rockets = 0;
    for (const auto& b : live)
      if (dynamic_cast<HomingMissile*>(b.get()) && !static_cast<HomingMissile*>(b.get())->target) ++rockets;
    for (; rockets < cruisingRockets && static_cast<int>(live.size()) < liveTarget; ++rockets) CruiseRocket();
    while (static_cast<int>(live.size()) < liveTarget) Cruise();
  }

 private:
  template <class Fn>
  static void Due(float& carry, float amount, Fn fn) {
    carry += amount;
    while (carry >= 1) {
      carry -= 1;
      fn();
    }
  }
  void Track(BaseBullet* b) {
    if (!b) return;
    live.emplace_back(b);
    ++spawned;
  }
  BenchDummy& RandomDummy() { return *dummies[static_cast<size_t>(Random::Range(0, static_cast<int>(dummies.size())))]; }
  Vector3 Around(const Vector3& p, float distance) {
    float a = Random::Range(0.0f, 2 * Mathf::PI);
    return {p.x + std::cos(a) * distance, 1, p.z + std::sin(a) * distance};
  }
  void Aimed(const BaseBullet& tmpl, float distance) {
    Vector3 t = RandomDummy().transform().position() + Vector3{0, 1, 0};
    Vector3 from = Around(t, distance);
    Track(Instantiate(tmpl, from, Quaternion::LookRotation(t - from)));
  }
  void AimedRocket() {
    BenchDummy& d = RandomDummy();
    Vector3 from = Around(d.transform().position(), 10);
    from.y = 1.8f;
    auto* m = static_cast<HomingMissile*>(Instantiate(*rocket_, from, Quaternion::LookRotation(Vector3::up())));
    m->SetTarget(&d.transform());
    Track(m);
  }
  void Grenade() {
    Vector3 t = RandomDummy().transform().position();
    Vector3 from = Around(t, 3);
    BaseBullet* g = Instantiate(*grenade_, from, Random::rotation());
    Vector3 toward = Vector3{t.x - from.x, 0, t.z - from.z}.normalized();
    g->m_rb->AddForce(toward * 4 + Vector3{0, 3, 0}, ForceMode::VelocityChange);
    Track(g);
  }
  void CruiseRocket() {
    Vector3 from{Random::Range(-80.0f, 80.0f), 3, -95};
    auto* m = static_cast<HomingMissile*>(Instantiate(*rocket_, from, Quaternion::identity()));
    m->radiusAttack = 120;  // ten seconds of searching, then a blast
    Track(m);
  }
  void Cruise() {
    bool shell = Random::Range(0, 4) == 0;
    float z = Random::Range(-85.0f, -30.0f);
    bool east = Random::Range(0, 2) == 0;
    Vector3 from{east ? -95.0f : 95.0f, 1.2f, z};
    BaseBullet* b = Instantiate(shell ? *shell_ : *bullet_, from, Quaternion::Euler(0, east ? 90.0f : 270.0f, 0));
    b->radiusAttack = shell ? 140 : 150;  // across the strip
    Track(b);
  }

  BaseBullet *bullet_ = nullptr, *shell_ = nullptr, *rocket_ = nullptr, *grenade_ = nullptr, *mine_ = nullptr;
  float carry_[4] = {};
};

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(static_cast<double>(v.size() - 1) * q)];
}

}  // namespace

int BenchWeapons(const BenchArgs& args) {
  int frames = 1800, warmup = 300;
  OptionReader().Integer("--frames", frames, 60, 1000000).Integer("--warmup", warmup, 0, 100000).Read(args.extra);
  Engine engine(EngineConfig{.seed = args.seed, .dataDir = {}});
  if (!ConfigureEngine(engine, ContentDir())) return 1;  // the authored layers and tags
  engine.AddSystem(std::make_unique<RenderSystem>());  // the null renderer: effects and trails still simulate
  try {
    LoadWeaponTemplates(engine, ContentDir());
  } catch (const ContentError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }

  GameObject* gmObj = engine.CreateObject("GameManager");
  gmObj->AddComponent<GameManager>()->enableFloatingDamage = false;
  GameObject* ground = engine.CreateObject("Ground");
  ground->transform().SetPosition({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->SetSize({220, 1, 220});

  auto* director = engine.CreateObject("Director")->AddComponent<BenchDirector>();
  const int enemies = LayerMask::NameToLayer("Enemies");
  for (int i = 0; i < 60; ++i) {
    GameObject* d = engine.CreateObject("Dummy" + std::to_string(i));
    d->tag = "Enemy";
    d->SetLayer(enemies);
    d->transform().SetPosition({-22.5f + (i % 10) * 5.0f, 0, 20.0f + (i / 10) * 5.0f});
    auto* box = d->AddComponent<BoxCollider>();
    box->SetSize({2, 1.5f, 2.6f});
    box->SetCenter({0, 0.75f, 0});
    d->AddComponent<Rigidbody>()->SetIsKinematic(true);
    auto* t = d->AddComponent<BenchDummy>();
    t->currentHealth = INT_MAX / 2;
    director->dummies.emplace_back(t);
  }

  const float frame = 1.0f / 60.0f;
  engine.RunFrames(warmup, frame);
  BenchDummy::hits = 0;
  std::set<uint64_t> blasts;
  auto countBlasts = [&] {
    for (GameObject* o : engine.AllObjects())
      if (o->name == "Blast") blasts.insert(o->id().packed());
  };
  countBlasts();
  const size_t blastsBefore = blasts.size();
  std::vector<double> ms;
  ms.reserve(static_cast<size_t>(frames));
  double liveSum = 0;
  for (int f = 0; f < frames; ++f) {
    auto t0 = Clock::now();
    engine.Tick(frame);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    liveSum += static_cast<double>(director->live.size());
    countBlasts();
  }
  double mean = 0;
  for (double x : ms) mean += x;
  mean /= static_cast<double>(ms.size());
  const double seconds = frames * frame;
  const double hitsPerS = static_cast<double>(BenchDummy::hits) / seconds;
  const double blastsPerS = static_cast<double>(blasts.size() - blastsBefore) / seconds;
  std::printf(
      "weapons: 60 enemy dummies, %.0f live projectiles on average (bullets, shells, homing rockets, grenades, "
      "mines); %d frames of 60 fps after %d warm-up frames; %zu objects, %d Bullet objects\n",
      liveSum / frames, frames, warmup, engine.liveObjectCount(), CurrentPhysics()->bulletObjectCount());
  std::printf("hits %.1f/s, blasts %.1f/s; frame mean %.3f ms, p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", hitsPerS,
              blastsPerS, mean, Percentile(ms, 0.5), Percentile(ms, 0.99), Percentile(ms, 1.0));
  std::printf("RESULT weapons step_ms=%.3f p99_ms=%.3f live=%.0f hits_per_s=%.1f explosions_per_s=%.1f\n", mean,
              Percentile(ms, 0.99), liveSum / frames, hitsPerS, blastsPerS);
  return 0;
}

}  // namespace ts::bench
