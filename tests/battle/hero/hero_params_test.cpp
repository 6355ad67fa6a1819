/*
 * Checks how HeroParams gets its numbers from the profile's selected tank, how perks change them,
 * and how they act on the HeroTank beside it through damage, healing and regeneration. The profile
 * is read while the component is being added, so a test that wants catalogue values calls
 * MakeProfile before MakeHero. Tests on the hero's health also run a frame first, because the tank
 * takes its starting health from the params then.
 */
#include "battle/hero/hero_params.h"

#include <gtest/gtest.h>

#include "battle/hero/hero_tank.h"
#include "profile/profile_setup.h"
#include "tests/battle/battle_fixture.h"
#include "tests/profile/profile_fixture.h"

namespace ts::testing {
namespace {

class HeroParamsTest : public BattleFixture {
 protected:
  /// A profile whose selected tank has this catalogue health and power at level 1.
  void MakeProfile(int health, int power, bool extraHP = false) {
    ProfileContent c = TestContent();
    c.catalogue.tanks[0].health = health;
    c.catalogue.tanks[0].powerInPercentage = power;
    CreateProfileObjects(*engine, c);
    PlayerManager::instance->boosters.extraHP = extraHP;
  }
  // HeroTank goes on before HeroParams, and the hero field is set on the way, so tests can reach
  // both halves of the same object.
  HeroParams* MakeHero() {
    GameObject* obj = engine->CreateObject("Hero");
    hero = obj->AddComponent<HeroTank>();
    return obj->AddComponent<HeroParams>();
  }
  HeroTank* hero = nullptr;
};

TEST_F(HeroParamsTest, HealthAndDamageFactorComeFromTheCatalogue) {
  struct Case {
    int health, power;
    bool extraHP;
    int wantHealth;
    float wantKoef;
  };
  // The extra health boost is worth 30 percent, truncated: 300 becomes 390, and 45 becomes 58.5
  // and then 58. Power is a percentage, so 150 gives a factor of 1.5.
  for (const Case& c : {Case{300, 150, false, 300, 1.5f}, Case{300, 150, true, 390, 1.5f}, Case{45, 110, true, 58, 1.1f}}) {
    NewEngine();
    MakeProfile(c.health, c.power, c.extraHP);
    HeroParams* p = MakeHero();
    EXPECT_EQ(p->tankId, "Tank1");
    EXPECT_EQ(p->health, c.wantHealth) << c.health << " extraHP " << c.extraHP;
    EXPECT_FLOAT_EQ(p->koefAttackDamage, c.wantKoef);
    EXPECT_EQ(p->startMoveSpeed, 7.5f) << "speed stays the template's";
  }
}

TEST_F(HeroParamsTest, WithoutProfileTheTemplateNumbersStay) {
  HeroParams* p = MakeHero();
  EXPECT_TRUE(log.Contains(LogLevel::Error, "PlayerManager instance has no attribute, HeroParams"));
  EXPECT_EQ(p->health, 50);
  EXPECT_EQ(p->koefAttackDamage, 1.0f);
}

TEST_F(HeroParamsTest, PerksAccumulate) {
  MakeProfile(300, 150);
  HeroParams* p = MakeHero();
  // The bonus makes 1.5 * 5 = 7.5, and the first perk step gives 7.5 * 1.2 = 9. Each step swaps
  // the old perk share for the new one, so a bonus in force survives and steps add up; compounding
  // would give 10.8 on the second step.
  p->koefAttackDamage *= 5;  // a damage bonus in force
  p->IncreaseParam("MoreDamage", 0.2f);
  EXPECT_NEAR(p->koefAttackDamage, 9.0f, 1e-5f);
  EXPECT_TRUE(log.Contains("IncreaseParam = MoreDamage    value = 0.2"));
  p->IncreaseParam("MoreDamage", 0.2f);
  EXPECT_NEAR(p->koefAttackDamage, 10.5f, 1e-4f) << "9 / 1.2 * 1.4";

  // Here the value is in whole percent, not a fraction as for MoreDamage. Two steps of 10 take 0.2
  // off the factor; multiplying by 0.9 twice would leave 0.81.
  p->IncreaseParam("AttackSpeed", 10);
  p->IncreaseParam("AttackSpeed", 10);
  EXPECT_NEAR(p->koefAttackSpeed, 0.8f, 1e-6f);
  p->IncreaseParam("MoveSpeed", 20);
  EXPECT_NEAR(p->moveSpeed, 9.0f, 1e-5f);
  p->IncreaseParam("CriticalChance", 15);
  EXPECT_NEAR(p->chanceCritical, 0.15f, 1e-6f);
  p->IncreaseParam("Armor", 0.1f);
  p->IncreaseParam("Regeneration", 0.01f);
  EXPECT_NEAR(p->armor, 0.1f, 1e-6f);
  EXPECT_NEAR(p->regenerationInSecond, 0.01f, 1e-6f);
  // Twenty steps of 10 come to 200 percent, yet the factor must stop at 0.1, so bullets still move
  // forward.
  for (int i = 0; i < 20; ++i) p->IncreaseParam("DecreaseEnemyBulletSpeed", 10);
  EXPECT_FLOAT_EQ(p->koefSpeedEnemyBullets, 0.1f);
  p->IncreaseParam("RadiusBoom", 25);
  p->IncreaseParam("Magnet", 3);
  EXPECT_FLOAT_EQ(p->koefRadiusBoom, 1.25f);
  EXPECT_FLOAT_EQ(p->magnetRadius, 3);

  // A copy by value, so it keeps the numbers from before the call with the unknown name.
  HeroParams before = *p;
  p->IncreaseParam("NoSuchPerk", 5);
  EXPECT_EQ(p->koefAttackDamage, before.koefAttackDamage);
  EXPECT_EQ(p->health, before.health);
}

TEST_F(HeroParamsTest, MoreHealthRaisesTheMaximumAndHealsTheRise) {
  MakeProfile(500, 100);
  HeroParams* p = MakeHero();
  Frames(1);
  ASSERT_EQ(hero->currentHealth, 500);
  p->IncreaseParam("MoreHealth", 0.1f);
  EXPECT_EQ(p->health, 550);
  EXPECT_EQ(hero->currentHealth, 550);
  // The hero is 20 short of the maximum here. The step raises the maximum by 50, and the hero
  // gains those 50 (530 to 580) and is not filled up to 600.
  hero->currentHealth = 530;
  p->IncreaseParam("MoreHealth", 0.1f);  // 550 / 110 * 120 = 600
  EXPECT_EQ(p->health, 600);
  EXPECT_EQ(hero->currentHealth, 580);
}

// The "Drone" perk puts a copy of the drone template at the hero's x and z, at the
// template's own height; without a template it does nothing.
TEST_F(HeroParamsTest, DronePerkPutsADroneOverTheHeroAtItsOwnHeight) {
  HeroParams* p = MakeHero();
  hero->transform().SetPosition({3, 0.4f, -4});
  GameObject* drone = engine->CreateTemplate("HeroDrone");
  // The 50s differ from the hero's x and z on purpose, so a drone left at the template's own place
  // would fail.
  drone->transform().SetLocalPosition({50, 1.6f, 50});
  p->IncreaseParam("Drone", 1);
  EXPECT_EQ(CountNamed("HeroDrone"), 0) << "no template: no drone";
  p->droneHeroPrefab = drone;
  p->IncreaseParam("Drone", 1);
  p->IncreaseParam("Drone", 1);
  std::vector<GameObject*> drones = Named("HeroDrone");
  ASSERT_EQ(drones.size(), 2u) << "one per perk step";
  for (GameObject* d : drones) {
    EXPECT_NEAR(d->transform().position().x, 3, 1e-4f);
    EXPECT_NEAR(d->transform().position().y, 1.6f, 1e-4f);
    EXPECT_NEAR(d->transform().position().z, -4, 1e-4f);
  }
}

TEST_F(HeroParamsTest, CriticalHitsMultiplyBeforeTruncation) {
  HeroParams* p = MakeHero();
  p->koefAttackDamage = 1.5f;
  p->koefCriticalDamage = 2;
  p->chanceCritical = 0;
  // 7 * 1.5 = 10.5 is cut to 10, while a critical hit gives 7 * 1.5 * 2 = 21. Truncating before
  // the critical factor would give 20.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(p->CalculateDamage(7), 10);
  p->chanceCritical = 1;
  for (int i = 0; i < 100; ++i) EXPECT_EQ(p->CalculateDamage(7), 21);
  p->chanceCritical = 0.5f;
  int crits = 0;
  // The spread of 1000 even rolls is about 16, so limits 100 away from the expected 500 leave
  // practically no room for a chance failure.
  for (int i = 0; i < 1000; ++i) crits += p->CalculateDamage(7) == 21;
  EXPECT_GT(crits, 400);
  EXPECT_LT(crits, 600);
}

TEST_F(HeroParamsTest, RegenerationHealsEverySecondTruncated) {
  MakeProfile(250, 100);
  HeroParams* p = MakeHero();
  p->regenerationInSecond = 0.01f;
  Frames(1);
  hero->currentHealth = 100;
  // One percent of 250 is 2.5, truncated to 2 a second. Three ticks fit into 3.05 s, so 100
  // becomes 106; carrying the fractions over would give 107.
  Seconds(3.05f, 0.05f);
  EXPECT_EQ(hero->currentHealth, 106);
  hero->currentHealth = 249;
  Seconds(2, 0.05f);
  EXPECT_EQ(hero->currentHealth, 250) << "capped at the maximum";
}

}  // namespace
}  // namespace ts::testing
