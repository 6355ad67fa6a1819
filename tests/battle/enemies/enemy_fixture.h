#pragma once
// Enemies on a small arena: a 40 x 40 ground with one wall, the weapon and enemy
// templates of the shipped content, and a stand-in hero (a HeroTank body without a gun)
// that the battle session's enemies target.
#include <vector>

#include "battle/bosses/boss_builders.h"
#include "battle/core/battle_events.h"
#include "battle/enemies/enemy_builders.h"
#include "battle/enemies/enemy_tank.h"
#include "battle/hero/hero_tank.h"
#include "battle/skills/skill_builders.h"
#include "battle/waves/super_wave_spawner.h"
#include "battle/weapons/base_bullet.h"
#include "battle/weapons/weapon_catalogue.h"
#include "content/arena.h"
#include "battle/session/arena_scene.h"
#include "content/engine_settings.h"
#include "content/json_reader.h"
#include "tests/battle/battle_fixture.h"

namespace ts::testing {

/// An enemy kind that only counts its disorientations.
class ProbeEnemy : public Behaviour<ProbeEnemy, EnemyTank> {
 public:
  int disorients = 0;
  void Start() override { BaseStart(); }
  void Disorient() override { ++disorients; }
};

/// Rewards that record what the kills gave them, listening where the battle's rewards
/// do: the chest, the experience and the drop roll. `seen` is the order of what ran.
class RecordingRewards {
 public:
  explicit RecordingRewards(Engine& engine) : engine_(engine) {
    BattleEvents& e = BattleEvents::Of(engine);
    tokens_.push_back(e.kills.Subscribe(KillOrder::chest, [this](TankKilled& k) {
      seen.push_back("chest");
      if (k.chestDue && chest) engine_.Instantiate(*chest, k.position, Quaternion::identity());
    }));
    tokens_.push_back(e.kills.Subscribe(KillOrder::experience, [this](TankKilled& k) {
      seen.push_back("experience");
      exp += k.experience;
    }));
    tokens_.push_back(e.kills.Subscribe(KillOrder::drops, [this](TankKilled&) {
      seen.push_back("drops");
      ++dropRolls;
    }));
  }
  ~RecordingRewards() {
    if (BattleEvents* e = BattleEvents::Find(engine_))
      for (int t : tokens_) e->kills.Unsubscribe(t);
  }
  RecordingRewards(const RecordingRewards&) = delete;
  RecordingRewards& operator=(const RecordingRewards&) = delete;
  int exp = 0, dropRolls = 0;
  GameObject* chest = nullptr;
  std::vector<std::string> seen;

 private:
  Engine& engine_;
  std::vector<int> tokens_;
};

class EnemyFixture : public BattleFixture {
 protected:
  void SetUp() override {
    BattleFixture::SetUp();
    engine->SetTags(LoadTags(ContentDir() / "physics.json"));
    Arena arena;
    arena.name = "test yard";
    arena.size = {40, 40};
    arena.borderHeight = 3;
    ArenaObstacle wall;
    wall.center = {0, 1.5f, 6};
    wall.size = {10, 3, 1};
    arena.obstacles.push_back(wall);
    ArenaArea spawn;
    spawn.points = {{-18, 14}, {18, 14}, {18, 18}, {-18, 18}};
    arena.areas.push_back(spawn);
    build = BuildArenaScene(*engine, arena);
    ASSERT_TRUE(build.nav) << build.nav.error;
    LoadWeaponTemplates(*engine, ContentDir());
    // The bosses carry skills of their own: the skill templates come first.
    LoadSkillTemplates(*engine, ContentDir());
    RegisterBossKinds();
    BuildEnemyTemplates(*engine, LoadEnemyContent(ContentDir()));
  }
  HeroTank* MakeHero(Vector3 at, int health = 100000) {
    GameObject* obj = engine->CreateObject("Hero");
    obj->tag = "Hero";
    obj->SetLayer(LayerMask::NameToLayer("Hero"));
    obj->transform().SetPosition(at);
    auto* body = obj->AddComponent<Rigidbody>();
    body->SetIsKinematic(true);
    auto* col = obj->AddComponent<BoxCollider>();
    col->SetSize({2, 1.5f, 2.6f});
    col->SetCenter({0, 0.75f, 0});
    HeroTank* hero = obj->AddComponent<HeroTank>();
    hero->currentHealth = health;
    gm->hero = hero;
    gm->enemyTarget = hero;
    GameManager::isHeroAlive = true;
    return hero;
  }

  template <class T>
  T* Spawn(const char* templ, Vector3 at, Quaternion rot = Quaternion::identity()) {
    GameObject* t = engine->GetTemplate(templ);
    EXPECT_NE(t, nullptr) << templ;
    if (!t) return nullptr;
    return Instantiate(*t->GetComponent<T>(), at, rot);
  }

  std::vector<BaseBullet*> Bullets() const {
    std::vector<BaseBullet*> out;
    for (BaseBullet* b : engine->FindObjectsOfType<BaseBullet>())
      if (!engine->IsDestroyPending(*b)) out.push_back(b);
    return out;
  }

  ArenaBuild build;
};

}  // namespace ts::testing
