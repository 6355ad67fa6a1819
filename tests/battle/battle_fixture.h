#pragma once
// A battle session on the engine fixture: a GameManager with small floating-text
// templates and a flame effect, plus helpers that make bare tank bodies.
#include <string>

#include "battle/core/base_tank.h"
#include "battle/core/game_manager.h"
#include "platform/physics/collider.h"
#include "platform/physics/layers.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "tests/support/engine_fixture.h"

namespace ts::testing {

/// A tank body that counts its deaths (and otherwise dies as the base rule says).
class CountingTank : public Behaviour<CountingTank, BaseTank> {
 public:
  int deaths = 0;
  void Dead() override {
    ++deaths;
    BaseTank::Dead();
  }
};

class BattleFixture : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    GameObject* textTmpl = engine->CreateTemplate("FloatingText");
    textTmpl->transform().SetLocalPosition(Vector3(0, 2, 1));
    textTmpl->transform().SetLocalRotation(Quaternion::Euler(60, 0, 0));
    textTmpl->AddComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
    engine->CreateObject("Text", &textTmpl->transform())->AddComponent<Text>();
    GameObject* playerText = engine->CreateTemplate("FloatingTextPlayer");
    playerText->transform().SetLocalPosition(Vector3(5, 5, 5));
    playerText->AddComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
    engine->CreateObject("Text", &playerText->transform())->AddComponent<Text>();
    GameObject* fire = engine->CreateTemplate("TankFire");
    fire->AddComponent<ParticleSystem>()->looping = true;

    GameObject* gmObj = engine->CreateObject("GameManager");
    gm = gmObj->AddComponent<GameManager>();
    gm->floatingTextPrefab = textTmpl;
    gm->floatingTextPlayerPrefab = playerText;
    gm->tankFireFX = fire;
  }
  template <class T = CountingTank>
  T* MakeTank(int health, Vector3 at = Vector3::zero(), const char* layer = "Enemies") {
    GameObject* obj = engine->CreateObject("Tank");
    obj->transform().SetPosition(at);
    obj->SetLayer(LayerMask::NameToLayer(layer));
    T* t = obj->AddComponent<T>();
    t->currentHealth = health;
    return t;
  }

  /// Objects named `name` in the scene (not templates).
  int CountNamed(const std::string& name) const {
    int n = 0;
    for (GameObject* o : engine->AllObjects())
      if (o->name == name && !engine->IsDestroyPending(*o)) ++n;
    return n;
  }
  std::vector<GameObject*> Named(const std::string& name) const {
    std::vector<GameObject*> out;
    for (GameObject* o : engine->AllObjects())
      if (o->name == name && !engine->IsDestroyPending(*o)) out.push_back(o);
    return out;
  }

  GameManager* gm = nullptr;
};

}  // namespace ts::testing
