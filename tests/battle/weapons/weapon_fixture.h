#pragma once
// A battle session with the shipped weapon templates built, and helpers that put tank
// bodies, walls and a hero in the physics world.
#include <string>

#include "battle/hero/hero_params.h"
#include "battle/hero/hero_tank.h"
#include "battle/weapons/base_bullet.h"
#include "battle/weapons/weapon_catalogue.h"
#include "content/engine_settings.h"
#include "content/json_reader.h"
#include "platform/physics/physics_world.h"
#include "tests/battle/battle_fixture.h"

namespace ts::testing {

/// A tank body that remembers every hit it took (damage and the projectile passed).
class RecordingTank : public Behaviour<RecordingTank, BaseTank> {
 public:
  std::vector<int> hits;
  std::vector<BaseBullet*> bullets;
  void TakeDamage(int damage, BaseBullet* bullet) override {
    hits.push_back(damage);
    bullets.push_back(bullet);
    BaseTank::TakeDamage(damage, bullet);
  }
  int total() const {
    int s = 0;
    for (int h : hits) s += h;
    return s;
  }
};

class WeaponFixture : public BattleFixture {
 protected:
  void SetUp() override {
    BattleFixture::SetUp();
    ASSERT_TRUE(ConfigureEngine(*engine, ContentDir()));  // the authored layers and tags
    LoadWeaponTemplates(*engine, ContentDir());
  }

  /// An enemy (tag "Enemy", layer "Enemies"): a kinematic body with a box collider.
  RecordingTank* Enemy(Vector3 at, int health = 1000, Vector3 size = {1.5f, 1.5f, 1.5f}) {
    return Body(at, health, "Enemy", "Enemies", size);
  }
  RecordingTank* Body(Vector3 at, int health, const char* tag, const char* layer, Vector3 size = {1.5f, 1.5f, 1.5f}) {
    RecordingTank* t = MakeTank<RecordingTank>(health, at, layer);
    t->gameObject().tag = tag;
    t->gameObject().AddComponent<BoxCollider>()->SetSize(size);
    t->gameObject().AddComponent<Rigidbody>()->SetIsKinematic(true);
    return t;
  }
  /// A static obstacle on "Default".
  GameObject* Wall(Vector3 at, Vector3 size) {
    GameObject* w = engine->CreateObject("Wall");
    w->transform().SetPosition(at);
    w->AddComponent<BoxCollider>()->SetSize(size);
    return w;
  }
  /// A static trigger (a pickup, the reflecting barrier) with the given tag and layer.
  GameObject* Sensor(Vector3 at, const char* tag, float radius = 1, const char* layer = "Default") {
    GameObject* s = engine->CreateObject("Sensor");
    s->tag = tag;
    s->SetLayer(LayerMask::NameToLayer(layer));
    s->transform().SetPosition(at);
    auto* c = s->AddComponent<SphereCollider>();
    c->SetRadius(radius);
    c->SetIsTrigger(true);
    return s;
  }
  /// The battle's hero: HeroParams and HeroTank on a body tagged "Hero" on layer "Hero".
  HeroTank* Hero(Vector3 at = Vector3::zero()) {
    GameObject* h = engine->CreateObject("Hero");
    h->tag = "Hero";
    h->SetLayer(LayerMask::NameToLayer("Hero"));
    h->transform().SetPosition(at);
    h->AddComponent<BoxCollider>()->SetSize({1.5f, 1.5f, 1.5f});
    auto* rb = h->AddComponent<Rigidbody>();
    rb->SetIsKinematic(true);
    params = h->AddComponent<HeroParams>();
    HeroTank* hero = h->AddComponent<HeroTank>();
    hero->heroParams = params;
    hero->currentHealth = params->health;
    gm->hero = hero;
    gm->enemyTarget = hero;
    GameManager::isHeroAlive = true;
    return hero;
  }

  /// A copy of projectile template `id` at the pose, with the given damage.
  template <class T = BaseBullet>
  T* Fire(const std::string& id, Vector3 at, Quaternion rot = Quaternion::identity(), int damage = 10) {
    BaseBullet* tmpl = FindProjectileTemplate(id);
    EXPECT_NE(tmpl, nullptr) << id;
    if (!tmpl) return nullptr;
    BaseBullet* b = Instantiate(*tmpl, at, rot);
    b->damage = damage;
    T* t = dynamic_cast<T*>(b);
    EXPECT_NE(t, nullptr) << id << " is not of the expected class";
    return t;
  }

  HeroParams* params = nullptr;
};

}  // namespace ts::testing
