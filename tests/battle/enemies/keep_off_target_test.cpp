// Agent-driven enemies are kinematic bodies: one that drove into the hero shoved it, and
// a pack pressing a hero into a corner squeezed it out through the border wall, where
// nothing could reach it again (battles then ran to their time limit).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/rigidbody.h"
#include "tests/battle/enemies/enemy_fixture.h"

namespace ts::testing {
namespace {

class KeepOffTargetTest : public EnemyFixture {
 protected:
  // A hero body as the game builds it (dynamic, upright), but untagged so the enemies
  // never see it and keep riding at it the whole time.
  HeroTank* MakeDynamicHero(Vector3 at) {
    GameObject* obj = engine->CreateObject("Hero");
    obj->SetLayer(LayerMask::NameToLayer("Hero"));
    obj->transform().SetPosition(at);
    auto* body = obj->AddComponent<Rigidbody>();
    body->SetMass(2);
    body->SetUseGravity(false);
    body->SetConstraints(kFreezePositionY | kFreezeRotationX | kFreezeRotationZ);
    auto* col = obj->AddComponent<BoxCollider>();
    col->SetSize({2.3f, 0.85f, 2.7f});
    col->SetCenter({0, 0.45f, 0});
    HeroTank* hero = obj->AddComponent<HeroTank>();
    hero->currentHealth = 100000;
    gm->hero = hero;
    gm->enemyTarget = hero;
    GameManager::isHeroAlive = true;
    return hero;
  }
};

TEST_F(KeepOffTargetTest, APackRidingAtAHeroInACornerNeitherSqueezesItOutNorSitsOnIt) {
  // The arena's border runs along x = 20 and z = -20; the hero's half extents are 1.15 and 1.35.
  HeroTank* hero = MakeDynamicHero({18.7f, 0, -18.5f});
  const char* kinds[] = {"Raider", "HeavyLineTank", "Scout", "LineTank", "Raider", "HeavyLineTank"};
  std::vector<EnemyTank*> pack;
  for (int i = 0; i < 6; ++i)
    pack.push_back(Spawn<EnemyTank>(kinds[i], {8.0f + 1.5f * static_cast<float>(i % 3), 0, -8.0f - 3.0f * static_cast<float>(i / 3)}));
  float deepest = 0, closest = 100;
  for (int s = 0; s < 30 * 10; ++s) {
    Seconds(0.1f);
    Vector3 h = hero->transform().position();
    deepest = std::max({deepest, h.x - (20 - 1.15f), (-20 + 1.15f) - h.z});
    for (EnemyTank* e : pack) {
      Vector3 d = e->transform().position() - h;
      closest = std::min(closest, std::sqrt(d.x * d.x + d.z * d.z));
    }
  }
  // The pack came: some enemy is in touch.
  EXPECT_LT(closest, 4.0f);
  EXPECT_LT(deepest, 0.5f) << "the hero was pressed this far into the border";
  // Bodies in contact, never one inside the other.
  EXPECT_GT(closest, 1.6f);
}

}  // namespace
}  // namespace ts::testing
