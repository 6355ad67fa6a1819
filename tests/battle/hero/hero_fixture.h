#pragma once
// A hero on a battle session: hull with HeroTank, HeroParams, a body, a turret pivot, a
// muzzle and a gun that records its shots, on flat static ground.
#include <vector>

#include "battle/hero/hero_params.h"
#include "battle/hero/hero_tank.h"
#include "battle/weapons/base_gun.h"
#include "tests/battle/battle_fixture.h"

namespace ts::testing {

class RecordingGun : public Behaviour<RecordingGun, BaseGun> {
 public:
  std::vector<float> shotTimes;
  void Shoot(Transform& /*spawner*/) override { shotTimes.push_back(Time::time()); }
};

class HeroFixture : public BattleFixture {
 protected:
  void SetUp() override {
    BattleFixture::SetUp();
    GameObject* ground = engine->CreateObject("Ground");
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({200, 1, 200});
  }

  HeroTank* MakeHero(Vector3 at = Vector3::zero(), float yaw = 0) {
    root = engine->CreateObject("HeroRoot");
    GameObject* hull = engine->CreateObject("Tank", &root->transform());
    hull->SetLayer(LayerMask::NameToLayer("Hero"));
    hull->tag = "Hero";
    hull->transform().SetPositionAndRotation(at, Quaternion::Euler(0, yaw, 0));
    body = hull->AddComponent<Rigidbody>();
    body->SetUseGravity(false);
    body->SetConstraints(kFreezePositionY | kFreezeRotationX | kFreezeRotationZ);
    auto* box = hull->AddComponent<BoxCollider>();
    box->SetSize({2, 1, 2.6f});
    box->SetCenter({0, 0.55f, 0});  // just clear of the ground
    params = hull->AddComponent<HeroParams>();
    gun = hull->AddComponent<RecordingGun>();
    gun->energyOneShoot = 45;
    gun->reloadDuration = 0.5f;
    GameObject* pivot = engine->CreateObject("TurretPivot", &root->transform());
    GameObject* muzzle = engine->CreateObject("Muzzle", &pivot->transform());
    muzzle->transform().SetLocalPosition({0, 1, 2});
    hero = hull->AddComponent<HeroTank>();
    hero->rigidBody = body;
    hero->turret = &pivot->transform();
    hero->spawnerBulletTransform = &muzzle->transform();
    hero->gun = gun;
    hero->maskAutoAimRaycast = LayerMask::GetMask({"Default", "Enemies"});
    // The animator moves a model part, never the body itself.
    GameObject* model = engine->CreateObject("Model", &hull->transform());
    hero->baseAnimator = hull->AddComponent<Animator>();
    hero->baseAnimator->target = &model->transform();
    gm->hero = hero;
    gm->enemyTarget = hero;
    return hero;
  }

  /// A static enemy-layer box (a tank body stand-in for targeting).
  GameObject* MakeEnemyBox(Vector3 at, const char* name = "Enemy") {
    GameObject* e = engine->CreateObject(name);
    e->SetLayer(LayerMask::NameToLayer("Enemies"));
    e->transform().SetPosition(at);
    e->AddComponent<BoxCollider>()->SetSize({2, 2, 2});
    return e;
  }
  GameObject* MakeWall(Vector3 at, Vector3 size) {
    GameObject* w = engine->CreateObject("Wall");
    w->transform().SetPosition(at);
    w->AddComponent<BoxCollider>()->SetSize(size);
    return w;
  }

  GameObject* root = nullptr;
  Rigidbody* body = nullptr;
  HeroParams* params = nullptr;
  RecordingGun* gun = nullptr;
  HeroTank* hero = nullptr;
};

}  // namespace ts::testing
