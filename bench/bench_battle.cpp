// The reference wave: 200 enemies of the four line kinds (both tunings of each) alive at
// once on the 100 x 100 arena of the last levels with its 40 obstacles, chasing and
// firing at the hero, about 300 live enemy projectiles, and the bot pilot fighting with
// the hero's own gun (the hero is made immortal so the wave lasts). Each 60 fps frame is
// timed whole: logic, sequences, delayed calls, navigation, physics and contacts, and
// the effects on the null renderer. Enemies that die are replaced at once, and shots
// from the enemies' own muzzles top the projectiles up to the reference count. The
// battle's rewards and skills run as in a real battle: kills give experience and drops,
// the bot takes perks (drones included) and pickups and uses both skills.
// `--no-rewards` leaves rewards and skills out (the figure before they existed).
// `--mixed` makes the wave of every kind: the line kinds, missile carriers, damage dealers
// and dynamite trucks (both tunings each), with a general and its escort, a charging boss
// and an Artemis among them.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "battle/bosses/boss_builders.h"
#include "battle/core/battle_builders.h"
#include "battle/core/game_manager.h"
#include "battle/session/level_scene.h"
#include "battle/enemies/enemy_builders.h"
#include "battle/enemies/enemy_tank.h"
#include "battle/hero/hero_params.h"
#include "battle/hero/hero_tank.h"
#include "battle/session/hero_templates.h"
#include "battle/pilot/pilot.h"
#include "battle/rewards/rewards_content.h"
#include "battle/rewards/rewards_scene.h"
#include "battle/skills/base_skill.h"
#include "battle/skills/button_skill.h"
#include "battle/skills/skill_builders.h"
#include "battle/weapons/base_bullet.h"
#include "battle/weapons/weapon_catalogue.h"
#include "bench/bench.h"
#include "content/engine_settings.h"
#include "content/json_reader.h"
#include "platform/cli/cli_numbers.h"
#include "platform/audio/audio_system.h"
#include "platform/log.h"
#include "platform/nav/nav_mesh.h"
#include "platform/render/render_system.h"
#include "platform/scene_manager.h"
#include "screens/ingame/in_game_menu.h"
#include "profile/player_manager.h"
#include "profile/profile_content.h"
#include "profile/profile_setup.h"

// Heap allocations are counted by replacing the global allocation functions; sanitizer
// builds keep their own (the count is then not reported).
#if !defined(__SANITIZE_ADDRESS__)
#define TS_COUNT_ALLOCATIONS 1
namespace {
std::atomic<uint64_t> g_allocations{0};
}
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// The replaced operator new takes its memory from malloc, so free is the matching release;
// GCC cannot see that across the replacement.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
#endif

namespace ts::bench {
namespace {

using Clock = std::chrono::steady_clock;

uint64_t Allocations() {
#ifdef TS_COUNT_ALLOCATIONS
  return g_allocations.load(std::memory_order_relaxed);
#else
  return 0;
#endif
}

const std::vector<const char*> kKinds = {"LineTank", "HeavyLineTank", "Sniper", "Marksman", "Scout", "Raider", "Burner", "Scorcher"};
const std::vector<const char*> kMixedKinds = {"LineTank",       "HeavyLineTank", "Sniper",  "Marksman",     "Scout",
                                              "Raider",         "Burner",        "Scorcher", "MissileCarrier",
                                              "RocketBattery",  "Bruiser",       "Wrecker", "DynamiteTruck", "BlastHauler"};
// The bosses of the mixed wave: one of each alive at a time.
const std::vector<const char*> kBosses = {"General", "Juggernaut", "Artemis"};

// Keeps the reference wave alive: replaces dead enemies and tops the shots up.
class WaveKeeper : public Behaviour<WaveKeeper> {
 public:
  int enemies = 200;
  int projectiles = 300;
  std::vector<Ref<EnemyTank>> live;
  std::vector<Ref<BaseBullet>> shots;
  long replaced = 0, extraShots = 0;
  const std::vector<const char*>* kinds = &kKinds;
  bool withBoss = false;
  std::vector<Ref<EnemyTank>> bosses = std::vector<Ref<EnemyTank>>(kBosses.size());

  void Update() override {
    std::erase_if(live, [](const Ref<EnemyTank>& e) { return !e || e->currentHealth <= 0; });
    if (withBoss)
      for (size_t b = 0; b < kBosses.size(); ++b)
        if (!bosses[b] || bosses[b]->currentHealth <= 0) bosses[b] = SpawnOne(kBosses[b]);
    while (static_cast<int>(live.size()) < enemies) SpawnOne(nullptr);
    // What flies: the extra shots still alive plus the enemies' own (counted by the
    // physics world's view of the enemy-bullet layer would cost a scan; the enemies' own
    // shots are few next to the extra ones, so they are left out of the top-up).
    std::erase_if(shots, [](const Ref<BaseBullet>& b) { return !b || b->ended(); });
    int flying = static_cast<int>(shots.size());
    liveProjectiles = flying;
    HeroTank* hero = BattleHero();
    // The hero's numbers are built on its first frame; immortal from then on. With the
    // rewards on it also hits hard, so that kills (and with them experience, drops, perks
    // and the replacements) come at the pace of a real fight.
    if (hero && hero->heroParams) {
      hero->heroParams->isImmortal = true;
      if (heroDamage > 0 && !damageSet) {
        hero->heroParams->koefAttackDamage *= heroDamage;
        damageSet = true;
      }
    }
    for (int i = flying; i < projectiles && hero && !live.empty(); ++i) {
      EnemyTank* e = live[static_cast<size_t>(Random::Range(0, static_cast<int>(live.size())))].get();
      if (!e->bulletPrefab || !e->spawnerBulletTransform) continue;
      Vector3 from = e->spawnerBulletTransform->position();
      Vector3 to = hero->transform().position() + Random::insideUnitSphere() * 6;
      Vector3 dir(to.x - from.x, 0, to.z - from.z);
      if (dir.sqrMagnitude() < 1) continue;
      shots.emplace_back(Instantiate(*e->bulletPrefab, Vector3(from.x, 1, from.z), Quaternion::LookRotation(dir)));
      ++extraShots;
    }
  }
  EnemyTank* SpawnOne(const char* kind) {
    HeroTank* hero = BattleHero();
    Vector3 centre = hero ? hero->transform().position() : Vector3::zero();
    for (int tries = 0; tries < 20; ++tries) {
      Vector2 r = Random::insideUnitCircle() * 44;
      Vector3 p(r.x, 0, r.y);
      if (Vector3::Distance(p, centre) < 12) continue;
      NavMeshHit hit;
      if (!NavMesh::SamplePosition(p, hit, 2, NavMesh::AllAreas)) continue;
      if (!kind) kind = (*kinds)[static_cast<size_t>(replaced++) % kinds->size()];
      GameObject* t = Engine::Get().GetTemplate(kind);
      if (!t) return nullptr;
      EnemyTank* e = Instantiate(*t->GetComponent<EnemyTank>(), hit.position, Quaternion::identity());
      live.emplace_back(e);
      return e;
    }
    return nullptr;
  }
  int liveProjectiles = 0;
  float heroDamage = 0;  // factor on the hero's damage; 0: its own
  bool damageSet = false;
};

struct Figures {
  std::vector<double> frameMs;
  uint64_t allocations = 0;
  double enemies = 0, projectiles = 0;
};

}  // namespace

int BenchBattle(const BenchArgs& args) {
  int frames = 1200, warmup = 300;
  bool rewardsOn = true, mixed = false;
  OptionReader()
      .Flag("--mixed", mixed, true)
      .Integer("--frames", frames, 60, 1000000)
      .Integer("--warmup", warmup, 0, 100000)
      .Flag("--no-rewards", rewardsOn, false)
      .Read(args.extra);
  const std::filesystem::path dir = ContentDir();
  const std::filesystem::path data =
      args.dataDir.empty() ? std::filesystem::temp_directory_path() / ("treadstorm-bench-battle-" + std::to_string(::getpid()))
                           : std::filesystem::path(args.dataDir);
  LogCapture quiet;  // the battle's own log lines are not part of the figures
  ProfileContent profile;
  LevelScenes levels;
  HeroTemplates heroes;
  std::vector<EnemyDef> enemies;
  EngineSettings settings;
  RewardsContent rewards;
  try {
    settings = LoadEngineSettings(dir);
    profile = LoadProfileContent(dir);
    levels = LoadLevelScenes(dir);
    heroes = LoadHeroTemplates(dir);
    enemies = LoadEnemyContent(dir);
    if (rewardsOn) {
      rewards = LoadRewardsContent(dir);
      AddRewardsToLevelScenes(levels, rewards);
      AddSkillButtonsToLevelScenes(levels, profile.levels);
    }
  } catch (const ContentError& e) {
    std::fprintf(stderr, "content error: %s\n", e.what());
    return 1;
  }
  Figures f;
  std::string rewardKeys;
  {
    Engine engine(EngineConfig{.seed = args.seed, .dataDir = data});
    ApplyEngineSettings(engine, settings);
    engine.AddSystem(std::make_unique<RenderSystem>());
    engine.AddSystem(std::make_unique<AudioSystem>(true));
    CreateProfileObjects(engine, profile);
    BuildBattleTemplates(engine, levels.battle);
    try {
      LoadWeaponTemplates(engine, dir);
      if (rewardsOn) LoadSkillTemplates(engine, dir);
    } catch (const ContentError& e) {
      std::fprintf(stderr, "content error: %s\n", e.what());
      return 1;
    }
    BuildHeroTemplates(engine, heroes);
    RegisterBossKinds();
    BuildEnemyTemplates(engine, enemies);
    RegisterLoadingScene(engine);
    RegisterLevelScenes(engine, levels);  // no wave spawner: the keeper makes the wave
    RegisterInGameMenuScene(engine);      // the battle's own screen, counter and all
    const std::string scene = levels.levels.back().nameScene;
    // The last level is the one played, as the battle button plays it (its screen shows
    // the level-up button, its spawner scales by it).
    if (PlayerManager* pm = PlayerManager::instance) {
      const int last = static_cast<int>(profile.levels.size());
      pm->gameProgress.currentLevel = last;
      pm->GetLevelInfo(last);
    }
    engine.scenes().LoadScene("Loading");
    engine.scenes().LoadScene(scene, LoadSceneMode::Additive);
    engine.scenes().LoadScene("InGameMenu", LoadSceneMode::Additive);
    GameManager* gm = GameManager::instance;
    if (!gm || !gm->hero) {
      std::fprintf(stderr, "the level %s spawned no hero\n", scene.c_str());
      return 1;
    }
    InstallPilot(engine, PilotKind::Bot, args.seed);
    if (rewardsOn) InstallRewardsBot(engine, rewards);
    ResetHeroSkillActivations();
    auto* keeper = engine.CreateObject("WaveKeeper")->AddComponent<WaveKeeper>();
    if (rewardsOn) keeper->heroDamage = 25;
    if (mixed) {
      keeper->kinds = &kMixedKinds;
      keeper->withBoss = true;
    }

    for (int i = 0; i < warmup; ++i) engine.Tick(1.0f / 60.0f);

    f.frameMs.reserve(static_cast<size_t>(frames));
    const uint64_t a0 = Allocations();
    for (int i = 0; i < frames; ++i) {
      auto t0 = Clock::now();
      engine.Tick(1.0f / 60.0f);
      auto t1 = Clock::now();
      f.frameMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      f.enemies += static_cast<double>(gm->enemies.size());
      f.projectiles += keeper->liveProjectiles;
    }
    f.allocations = Allocations() - a0;
    f.enemies /= frames;
    f.projectiles /= frames;
    if (!gm->hero) {
      std::fprintf(stderr, "the hero did not last the wave\n");
      return 1;
    }
    std::printf("level %s: %ld enemies replaced, %ld extra shots; hero shots %d\n", scene.c_str(), keeper->replaced - 200,
                keeper->extraShots, BattleHero() ? BattleHero()->shotsFired : 0);
    rewardKeys = rewardsOn ? RewardsResultKeys() + " skills=" + std::to_string(HeroSkillActivations()) : " rewards=off";
    rewardKeys += mixed ? " wave=mixed" : " wave=line";
  }
  if (args.dataDir.empty()) std::filesystem::remove_all(data);

  std::vector<double> sorted = f.frameMs;
  std::sort(sorted.begin(), sorted.end());
  double mean = 0;
  for (double v : sorted) mean += v;
  mean /= static_cast<double>(sorted.size());
  const double p99 = sorted[std::min(sorted.size() - 1, static_cast<size_t>(std::ceil(0.99 * sorted.size())) - 1)];
  std::printf("frames %d after %d of warm-up; enemies %.1f, enemy projectiles %.1f on average\n", frames, warmup,
              f.enemies, f.projectiles);
#ifdef TS_COUNT_ALLOCATIONS
  const double perFrame = static_cast<double>(f.allocations) / frames;
  std::printf("RESULT battle mean_ms=%.3f p99_ms=%.3f worst_ms=%.3f alloc_per_frame=%.1f enemies=%.1f projectiles=%.1f frames=%d%s\n",
              mean, p99, sorted.back(), perFrame, f.enemies, f.projectiles, frames, rewardKeys.c_str());
#else
  std::printf("RESULT battle mean_ms=%.3f p99_ms=%.3f worst_ms=%.3f alloc_per_frame=n/a enemies=%.1f projectiles=%.1f frames=%d%s\n",
              mean, p99, sorted.back(), f.enemies, f.projectiles, frames, rewardKeys.c_str());
#endif
  return 0;
}

}  // namespace ts::bench
