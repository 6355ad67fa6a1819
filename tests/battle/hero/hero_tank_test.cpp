/*
 * Drives a HeroTank built by HeroFixture through joystickDir, StartShooting, TakeDamage and
 * SetEffect, and reads the outcome from the body's velocity, the animator, the turret's yaw, the
 * recorded shot times and the HeroParams beside it. A test runs one frame after MakeHero so that
 * the tank has started before it is put to work; numbers the start copies, such as the maximum
 * health and the gun's reload, are set before that frame. Tests that loop over cases set the world
 * up again for each one, so no case inherits energy, timers or targets.
 */
#include "battle/hero/hero_tank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "battle/hero/hero_in_game_ui.h"
#include "platform/mathf.h"
#include "tests/battle/hero/hero_fixture.h"

namespace ts::testing {
namespace {

class HeroTankTest : public HeroFixture {};

// Degrees about the vertical axis, 0 along +z and 90 along +x. The result wraps at 180, so angles
// that may lie near it are compared through DeltaAngle.
float Yaw(const Transform& t) {
  Vector3 f = t.forward();
  return std::atan2(f.x, f.z) * 180.0f / 3.14159265f;
}

// Full speed a quarter of the joystick's radius from its centre.
TEST_F(HeroTankTest, JoystickDeflectionSetsTheSpeed) {
  struct Case {
    float deflection;
    float speedFraction;
    float animSpeed;
  };
  // Speed grows linearly up to a deflection of 0.25 and is capped beyond it: 0.1 / 0.25 = 0.4. The
  // animator gets the square of that fraction, 0.4 * 0.4 = 0.16.
  for (const Case& c : {Case{0.1f, 0.4f, 0.16f}, Case{0.25f, 1, 1}, Case{0.8f, 1, 1}, Case{2.0f, 1, 1}}) {
    NewEngine();
    // Called again by hand because the ground has to be created in the new engine.
    SetUp();
    MakeHero();
    Frames(1);
    hero->joystickDir = Vector3(0, 0, c.deflection);
    engine->RunFrames(1, 0.02f);
    EXPECT_NEAR(body->velocity().magnitude(), c.speedFraction * params->moveSpeed, 0.05f) << c.deflection;
    EXPECT_NEAR(hero->baseAnimator->GetFloat("speed"), c.animSpeed, 1e-4f) << c.deflection;
  }
}

TEST_F(HeroTankTest, ReleasedJoystickLeavesTheVelocityToTheBody) {
  MakeHero();
  Frames(1);
  hero->joystickDir = Vector3(1, 0, 0);
  engine->RunFrames(5, 0.02f);
  Vector3 v = body->velocity();
  hero->joystickDir = Vector3::zero();
  engine->RunFrames(1, 0.02f);
  EXPECT_NEAR(body->velocity().x, v.x, 0.01f) << "no drag authored: the controller does not brake";
  EXPECT_EQ(hero->baseAnimator->GetFloat("speed"), 0);
}

// At 120 degrees or more from the hull's facing the tank backs up along the wish.
TEST_F(HeroTankTest, WishBehindTheHullReversesAt120Degrees) {
  struct Case {
    float wishYaw;
    bool reverse;
    float facingTowards;  // yaw the hull turns to
  };
  // In reverse the hull turns its back to the wish: 120 - 180 = -60 and -150 + 180 = 30. The
  // choice holds while the hull turns, since a reversing hull widens its angle to the wish towards
  // 180 and a forward one narrows it towards 0.
  for (const Case& c : {Case{119, false, 119}, Case{120, true, -60}, Case{-150, true, 30}, Case{60, false, 60}}) {
    NewEngine();
    SetUp();
    MakeHero();
    Frames(1);
    float r = c.wishYaw * 3.14159265f / 180.0f;
    Vector3 wish(std::sin(r), 0, std::cos(r));
    hero->joystickDir = wish;
    engine->RunFrames(1, 0.02f);
    float anim = hero->baseAnimator->GetFloat("speed");
    EXPECT_EQ(anim < 0, c.reverse) << c.wishYaw;
    EXPECT_NEAR(std::fabs(anim), 1.0f, 1e-4f);
    EXPECT_GT(Vector3::Dot(body->velocity().normalized(), wish), 0.999f) << "moves along the wish either way";
    engine->RunFrames(150, 0.02f);
    hero->joystickDir = wish;  // keep wishing; the hull settles on its facing
    EXPECT_NEAR(Mathf::DeltaAngle(Yaw(hero->transform()), c.facingTowards), 0, 2.0f) << c.wishYaw;
  }
}

TEST_F(HeroTankTest, TurretTurnsToTheTargetAtItsSpeedAndBackWithoutOne) {
  MakeHero();
  hero->turretRotationSpeed = 90;
  GameObject* enemy = MakeEnemyBox({10, 1, 0});
  Frames(1);
  ASSERT_EQ(hero->GetClosestTarget(), &enemy->transform());
  engine->RunFrames(30, 1.0f / 60);  // half a second: 45 degrees
  EXPECT_NEAR(Yaw(*hero->turret), 45, 3);
  engine->RunSeconds(1.5f);
  EXPECT_NEAR(Yaw(*hero->turret), 90, 1);
  // The pivot is a child of HeroRoot and not of the hull, so it does not inherit the hull's
  // position and the tank has to place it there itself.
  EXPECT_EQ(hero->turret->position(), hero->transform().position());
  Destroy(enemy);
  engine->RunSeconds(0.4f);  // next search finds nothing; back at 180 degrees a second
  EXPECT_FALSE(hero->GetClosestTarget());
  // The 90 degrees back take 0.5 s at 180 degrees a second, so 0.6 s is enough even if the loss of
  // the target was noticed only just before.
  engine->RunSeconds(0.6f);
  EXPECT_NEAR(Yaw(*hero->turret), 0, 1);
}

// The first enemy the overlap search returns stands without a sight test; a strictly
// closer one replaces it only when the ray reaches it first.
TEST_F(HeroTankTest, ClosestVisibleTargetSelection) {
  MakeHero();
  Frames(1);
  GameObject* farVisible = MakeEnemyBox({0, 1, 15}, "FarVisible");
  GameObject* nearHidden = MakeEnemyBox({-6, 1, 0}, "NearHidden");
  // The wall fills x from -3.5 to -2.5 and cuts the line to the enemy at x -6, while the one at z
  // 15 stays in view.
  MakeWall({-3, 1, 0}, {1, 3, 6});
  EXPECT_EQ(hero->FindClosesVisible(20, false), &farVisible->transform()) << "a nearer enemy behind a wall loses";

  Destroy(farVisible);
  Frames(1);
  EXPECT_EQ(hero->FindClosesVisible(20, false), &nearHidden->transform()) << "the first found counts even unseen";
  // At 8 units it is visible but farther than the hidden one at 6. The distance is compared first,
  // so being seen does not help it; the next box, at 4, is both closer and visible.
  GameObject* midVisible = MakeEnemyBox({8, 1, 0}, "MidVisible");
  EXPECT_EQ(hero->FindClosesVisible(20, false), &nearHidden->transform()) << "not closer: no replacement";
  GameObject* closeVisible = MakeEnemyBox({0, 1, -4}, "CloseVisible");
  EXPECT_EQ(hero->FindClosesVisible(20, false), &closeVisible->transform());
  // The nearest box is centred 4 units away and its near face is at 3, still outside a radius of
  // 2.5.
  EXPECT_EQ(hero->FindClosesVisible(2.5f, false), nullptr) << "nothing inside the radius";
  (void)midVisible;
}

TEST_F(HeroTankTest, ShotsPayEnergyAndWaitForItWhenShort) {
  MakeHero();
  params->energyRecoveryInSecond = 100;
  params->maxEnergy = 200;
  MakeEnemyBox({0, 1, 10});
  Frames(1);
  // 15 energy short of the 45 a shot costs; at 100 a second that takes 0.15 s, which is where the
  // expected wait comes from.
  params->currentEnergy = 30;
  hero->StartShooting();  // first call at once: 30 < 45, re-armed 0.15 s later
  engine->RunFrames(1, 0.01f);
  EXPECT_TRUE(gun->shotTimes.empty());
  engine->RunSeconds(0.3f, 0.01f);
  ASSERT_FALSE(gun->shotTimes.empty());
  EXPECT_NEAR(gun->shotTimes[0], 0.01f + 0.15f, 0.025f);
  // Then the cadence is the reload while energy lasts: 100 per second refill, 45 a shot.
  engine->RunSeconds(3, 0.01f);
  float spent = static_cast<float>(gun->shotTimes.size()) * 45;
  EXPECT_GE(params->currentEnergy, 0);
  // The energy at the start plus the refill over the 0.01 + 0.3 + 3 = 3.31 s run so far, with 1 to
  // spare. One shot per 0.5 s costs 90 a second, less than the refill of 100, so the reload sets
  // the pace once firing has begun.
  EXPECT_LE(spent, 30 + 100 * 3.31f + 1);
  for (size_t i = 1; i < gun->shotTimes.size(); ++i)
    EXPECT_GE(gun->shotTimes[i] - gun->shotTimes[i - 1], 0.49f) << "never faster than the reload";
  EXPECT_EQ(hero->shotsFired, static_cast<int>(gun->shotTimes.size()));

  size_t n = gun->shotTimes.size();
  hero->StopShooting();
  engine->RunSeconds(2, 0.01f);
  EXPECT_EQ(gun->shotTimes.size(), n);
}

// A shot call that finds the attack off or the energy short waits: for the next frame
// when nothing is short, not at all when the energy has no refill. It never runs over and
// over inside one frame, and shooting comes back when the cause goes.
TEST_F(HeroTankTest, AShotCallThatCannotFireWaitsAtLeastAFrame) {
  struct Case {
    const char* what;
    bool attack;
    float energy, recovery;
    std::function<void(HeroTank&, HeroParams&)> cure;
  } cases[] = {
      {"attack off, energy enough", false, 200, 100, [](HeroTank& h, HeroParams&) { h.enabledAttack = true; }},
      {"energy short, no refill", true, 30, 0,
       [](HeroTank& h, HeroParams& p) {
         p.energyRecoveryInSecond = 300;  // as the attack-speed bonus sets it
         h.RefreshReloadDuration();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    MakeHero();
    params->energyRecoveryInSecond = c.recovery;
    MakeEnemyBox({0, 1, 10});
    Frames(1);
    params->currentEnergy = c.energy;
    hero->enabledAttack = c.attack;
    hero->StartShooting();
    // Counting the calls fired exposes a shot call that re-arms itself with no delay, which the
    // empty shot list alone would not show.
    const uint64_t before = engine->firedInvokeCount();
    engine->RunFrames(30, 0.01f);
    // The shot call at most once a frame, plus the target search and the regeneration.
    EXPECT_LE(engine->firedInvokeCount() - before, 30u + 3u);
    EXPECT_TRUE(gun->shotTimes.empty());
    c.cure(*hero, *params);
    // This gives 0.2 s. With the attack back on, the waiting call needs only a frame; the missing
    // 15 energy come in 0.05 s at 300 a second.
    engine->RunFrames(20, 0.01f);
    EXPECT_FALSE(gun->shotTimes.empty()) << "shooting resumes";
  }
}

// The running cadence is the reload times koefAttackSpeed; after a stop, a new start waits
// for nextShootTime (the reload after the last shot) instead of firing at once.
TEST_F(HeroTankTest, CadenceTakesTheAttackSpeedFactorAndARestartWaitsForTheNextShotTime) {
  for (float koef : {1.0f, 0.5f}) {
    SCOPED_TRACE(koef);
    SetUp();
    MakeHero();
    // Far more than the few shots at 45 each can use, so energy never delays a shot and the gaps
    // show the cadence alone.
    params->maxEnergy = params->currentEnergy = 100000;
    params->koefAttackSpeed = koef;
    gun->reloadDuration = 1;
    MakeEnemyBox({0, 1, 10});
    Frames(1);
    hero->StartShooting();
    // At a factor of 1 the shots come at about 0, 1 and 2 s after the start, so the run must go
    // just past 2 s to catch three.
    engine->RunSeconds(2.05f, 0.01f);
    ASSERT_GE(gun->shotTimes.size(), 3u);
    for (size_t i = 1; i < gun->shotTimes.size(); ++i)
      EXPECT_NEAR(gun->shotTimes[i] - gun->shotTimes[i - 1], koef, 0.02f);
    hero->StopShooting();
    const float last = gun->shotTimes.back();
    // The full reload of 1 s counts here even when the factor is 0.5: the factor shortens the
    // running cadence but not the wait after a stop.
    EXPECT_NEAR(hero->nextShootTime, last + 1, 1e-3f);
    const size_t n = gun->shotTimes.size();
    hero->StartShooting();
    engine->RunSeconds(1.2f, 0.01f);
    ASSERT_GT(gun->shotTimes.size(), n);
    EXPECT_NEAR(gun->shotTimes[n], last + 1, 0.02f) << "a restart does not fire before nextShootTime";
  }
}

TEST_F(HeroTankTest, NoTargetNoShotAndNoCost) {
  MakeHero();
  Frames(1);
  // Enough for four shots, so only the missing target holds the fire back.
  params->currentEnergy = 200;
  hero->StartShooting();
  engine->RunSeconds(2);
  EXPECT_TRUE(gun->shotTimes.empty());
  EXPECT_FLOAT_EQ(params->currentEnergy, 200);
}

TEST_F(HeroTankTest, RapidFireHalvesTheReloadAndTheRemainingWait) {
  MakeHero();
  params->maxEnergy = params->currentEnergy = 100000;
  gun->reloadDuration = 1;
  MakeEnemyBox({0, 1, 10});
  Frames(1);
  EXPECT_FLOAT_EQ(hero->reloadDuration, 1);
  hero->StartShooting();
  engine->RunFrames(1, 0.02f);
  ASSERT_EQ(gun->shotTimes.size(), 1u);
  float first = gun->shotTimes[0];
  engine->RunSeconds(0.4f, 0.02f);  // 0.6 s of the reload left
  params->rapidFire = 2;
  // The refresh must rescale the call already waiting as well as the reload: 0.6 s left becomes
  // 0.3 s, so the second shot comes 0.7 s after the first, and the third 0.5 s later.
  hero->RefreshReloadDuration();
  EXPECT_FLOAT_EQ(hero->reloadDuration, 0.5f);
  engine->RunSeconds(1.2f, 0.02f);
  ASSERT_GE(gun->shotTimes.size(), 3u);
  EXPECT_NEAR(gun->shotTimes[1] - first, 0.4f + 0.3f, 0.05f) << "remaining 0.6 s halved";
  EXPECT_NEAR(gun->shotTimes[2] - gun->shotTimes[1], 0.5f, 0.05f);
}

TEST_F(HeroTankTest, ArmourShieldAndImmortality) {
  struct Case {
    float armor;
    int shield;
    bool immortal;
    int damage;
    // The number on the floating text; -1 means that no text may appear, while a hit fully
    // absorbed by armour still shows 0.
    int shown;
    int lost;
    int shieldLeft;
  };
  // Armour takes its fraction first, 50 * (1 - 0.2) = 40, and above 1 it must not turn damage into
  // healing. The shield then absorbs what it can, 40 - 25 = 15 lost, but the text still shows the
  // 40 from before the shield.
  const Case cases[] = {
      {0.2f, 0, false, 50, 40, 40, 0}, {1.0f, 0, false, 50, 0, 0, 0}, {1.5f, 0, false, 50, 0, 0, 0},
      {0.0f, 25, false, 40, 40, 15, 0}, {0.0f, 60, false, 40, 40, 0, 20}, {0.0f, 0, true, 40, -1, 0, 0},
  };
  for (const Case& c : cases) {
    NewEngine();
    SetUp();
    MakeHero();
    // Set before the first frame, since the tank starts with this as its current health.
    params->health = 500;
    Frames(1);
    params->armor = c.armor;
    params->energyShield = c.shield;
    params->isImmortal = c.immortal;
    hero->TakeDamage(c.damage, nullptr);
    EXPECT_EQ(hero->currentHealth, 500 - c.lost) << "armor " << c.armor << " shield " << c.shield;
    EXPECT_EQ(params->energyShield, c.shieldLeft);
    std::vector<GameObject*> texts = Named("FloatingTextPlayer");
    if (c.shown < 0) {
      EXPECT_TRUE(texts.empty());
    } else {
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_EQ(texts[0]->GetComponentInChildren<Text>()->text, std::to_string(c.shown));
    }
    EXPECT_EQ(gm->damageGiven, 0) << "hero damage is not summed";
  }
}

TEST_F(HeroTankTest, BarsFollowHealthEnergyAndSegmentCap) {
  GameObject* uiObj = engine->CreateObject("HeroInGameUI");
  auto* ui = uiObj->AddComponent<HeroInGameUI>();
  GameObject* health = engine->CreateObject("HealthFill", &uiObj->transform());
  auto mat = std::make_shared<Material>("bar");
  health->AddComponent<MeshRenderer>()->material = mat;
  GameObject* energy = engine->CreateObject("EnergyFill", &uiObj->transform());
  GameObject* marker = engine->CreateObject("Marker", &uiObj->transform());
  ui->healthBar = &health->transform();
  ui->overheatBar = &energy->transform();
  ui->targetMarker = &marker->transform();
  ui->offsetHealthBar = {0, 3, 1};
  MakeHero({5, 0, 5});
  params->health = 20000;
  params->maxEnergy = 200;
  params->currentEnergy = 50;
  Frames(1);
  EXPECT_EQ(marker->transform().parent(), nullptr) << "the marker lives at the scene root";
  // With no target the marker is parked below the ground's top at y 0, out of sight.
  EXPECT_EQ(marker->transform().position(), Vector3(0, -1, 0));
  // The value handed to the material is capped at 10000 although the maximum is 20000. The bar's
  // length still uses the real numbers: 15000 / 20000 = 0.75.
  EXPECT_EQ(mat->GetInt("_hp"), 10000);
  hero->TakeDamage(5000, nullptr);
  EXPECT_FLOAT_EQ(health->transform().localScale().x, 0.75f);
  EXPECT_NEAR(energy->transform().localScale().x, (50 + 100 * 0.02f) / 200, 0.02f);
  EXPECT_EQ(uiObj->transform().position(), hero->transform().position() + Vector3(0, 3, 1));
  hero->IncCurrentHealth(99999);
  EXPECT_EQ(hero->currentHealth, 20000);
  EXPECT_FLOAT_EQ(health->transform().localScale().x, 1);
  MakeEnemyBox({5, 1, 12});
  // Long enough for a target search to run. The marker then takes the enemy's x but lies just
  // above the ground at 0.1, not at the box's own height of 1.
  engine->RunSeconds(0.35f);
  EXPECT_NEAR(marker->transform().position().x, 5, 1e-3f);
  EXPECT_NEAR(marker->transform().position().y, 0.1f, 1e-3f);
}

TEST_F(HeroTankTest, EmpStunsAndRestoresTheSkin) {
  auto normal = std::make_shared<Material>("normal");
  gm->empMat = std::make_shared<Material>("emp");
  MakeHero();
  hero->gameObject().AddComponent<MeshRenderer>()->material = normal;
  Frames(1);
  hero->SetEffect(HeroTank::StatusEffect::emp, 2);
  EXPECT_FALSE(hero->enabledMove);
  EXPECT_FALSE(hero->enabledAttack);
  EXPECT_EQ(hero->gameObject().GetComponent<MeshRenderer>()->material, gm->empMat);
  // The stick is pushed straight into the field during the stun, so it is the tank's own
  // enabledMove check that must keep the body still.
  hero->joystickDir = {0, 0, 1};
  engine->RunSeconds(1);
  EXPECT_LT(body->velocity().magnitude(), 0.01f) << "no driving while stunned";
  // 1 + 1.1 = 2.1 s, just past the 2 s effect, when both the driving and the material from before
  // must be back.
  engine->RunSeconds(1.1f);
  EXPECT_TRUE(hero->enabledMove);
  EXPECT_EQ(hero->gameObject().GetComponent<MeshRenderer>()->material, normal);
}

TEST_F(HeroTankTest, DeathEndsTheHeroOnceAndLeavesTheDecoy) {
  MakeHero({3, 0, 4});
  Ref<GameObject> rootRef = root;
  Frames(1);
  EXPECT_TRUE(GameManager::isHeroAlive);
  hero->TakeDamage(1000, nullptr);
  // The second hit lands in the same frame, before the check that the root is gone, and must not
  // run the death again; a second run would log twice.
  hero->TakeDamage(1000, nullptr);
  EXPECT_EQ(log.Count("HeroTank Dead"), 1);
  EXPECT_FALSE(GameManager::isHeroAlive);
  Frames(1);
  EXPECT_FALSE(rootRef);
  ASSERT_TRUE(gm->enemyTarget);
  EXPECT_EQ(gm->enemyTarget->transform().position(), Vector3(3, 0, 4));
}

TEST_F(HeroTankTest, RealVelocityIsMeasuredPerStep) {
  MakeHero();
  Frames(1);
  // The wish is 90 degrees off the hull, so the hull turns while it drives. The measured velocity
  // must still point along x, with nothing leaking into z from the turn.
  hero->joystickDir = {1, 0, 0};
  engine->RunSeconds(1, 0.02f);
  EXPECT_NEAR(hero->realVelocity.x, params->moveSpeed, 0.3f);
  EXPECT_NEAR(hero->realVelocity.z, 0, 0.3f);
}

}  // namespace
}  // namespace ts::testing
