#include "battle/hero/fake_hero_tank.h"

#include <gtest/gtest.h>

#include "battle/core/game_manager.h"
#include "battle/hero/hero_tank.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "tests/battle/battle_fixture.h"

namespace ts::testing {
namespace {

class FakeHeroTankTest : public BattleFixture {};

TEST_F(FakeHeroTankTest, ADeadHeroLeavesADecoyThatMarksItsLastPlaceAndNeverActs) {
  GameObject* root = engine->CreateObject("HeroRoot");
  GameObject* hull = engine->CreateObject("Hull", &root->transform());
  hull->AddComponent<Rigidbody>();
  HeroTank* hero = hull->AddComponent<HeroTank>();
  hero->currentHealth = 10;
  hull->transform().SetPositionAndRotation(Vector3(4, 0, -7), Quaternion::Euler(0, 135, 0));
  gm->hero = hero;
  gm->enemyTarget = hero;
  GameManager::isHeroAlive = true;
  Frames(1);
  hero->currentHealth = 10;  // no HeroParams: start left the health alone
  hero->TakeDamage(50, nullptr);
  EXPECT_FALSE(GameManager::isHeroAlive);
  Frames(1);
  EXPECT_FALSE(gm->hero) << "hero reads as destroyed";
  ASSERT_TRUE(gm->enemyTarget);
  auto* decoy = dynamic_cast<FakeHeroTank*>(gm->enemyTarget.get());
  ASSERT_NE(decoy, nullptr);
  EXPECT_FALSE(decoy->enabled());
  EXPECT_EQ(decoy->transform().position(), Vector3(4, 0, -7));
  EXPECT_LT(Quaternion::Angle(decoy->transform().rotation(), Quaternion::Euler(0, 135, 0)), 0.01f);
  ASSERT_TRUE(decoy->rigidBody);
  EXPECT_TRUE(decoy->rigidBody->isKinematic());
  EXPECT_EQ(decoy->turret.get(), &decoy->transform());
  EXPECT_EQ(decoy->gameObject().GetComponent<Collider>(), nullptr) << "sight tests never see it";
  Seconds(30);
  EXPECT_TRUE(gm->enemyTarget) << "the decoy never expires";
  EXPECT_EQ(decoy->transform().position(), Vector3(4, 0, -7));
}

TEST_F(FakeHeroTankTest, RunningDecoyWandersAndExpiresOnTime) {
  GameObject* obj = engine->CreateObject("Decoy");
  obj->AddComponent<Rigidbody>()->SetIsKinematic(true);
  auto* decoy = obj->AddComponent<FakeHeroTank>();
  decoy->duration = 6;
  decoy->turret = &obj->transform();
  // A Ref reads false once its object is destroyed, so the last checks use it and not obj or
  // decoy, whose raw pointers would dangle by then.
  Ref<GameObject> ref = obj;
  Seconds(3);
  decoy->TakeDamage(100000, nullptr);  // ignored
  ASSERT_TRUE(ref);
  // 3 + 2.9 = 5.9 s is still short of the 6 s duration; the next 0.2 s makes 6.1 s, which pins the
  // expiry between the two.
  Seconds(2.9f);
  EXPECT_TRUE(ref);
  Seconds(0.2f);
  EXPECT_FALSE(ref) << "gone after its duration";
  EXPECT_EQ(CountNamed("Tank"), 0);
}

}  // namespace
}  // namespace ts::testing
