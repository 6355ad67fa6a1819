// The skills that act at a distance: the strafing run's timing and line, the mines'
// fan, the wave's throw, the charge's dash on both sides, the blinding aura, the supply
// drop and the artillery shell.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/hero/hero_params.h"
#include "battle/skills/field_skills.h"
#include "battle/weapons/artillery_strike.h"
#include "platform/nav/nav_mesh_agent.h"
#include "tests/battle/enemies/enemy_fixture.h"

namespace ts::testing {
namespace {

// Checks each distance skill by building a small scene in code, using the skill once and stepping
// the engine through its timing. MakeSkillHero gives a hero with neutral combat figures and
// Standing an enemy that stays put, so a change of position or health comes from the skill. Most
// effect templates are put together inside the test and hung on the skill's fields before it is
// activated; Live then finds the copies the skill made. Tests that loop over cases rebuild the
// whole fixture for each one, so objects left by one case cannot disturb the next.
class FieldSkillsTest : public EnemyFixture {
 protected:
  HeroTank* MakeSkillHero(Vector3 at, int maxHealth = 1000) {
    HeroTank* h = MakeHero(at, maxHealth);
    // Kept in the fixture as well as on the hero, so a test can change a figure after this
    // returns, as the air support test does with the damage factor.
    params = h->gameObject().AddComponent<HeroParams>();
    h->heroParams = params;
    Frames(1);
    // Written after a frame has passed, so these values replace anything set during the
    // component's first frame. With a factor of 1, no criticals and no shield, expected damage is
    // plain subtraction, such as 1000 - 25 = 975.
    params->health = maxHealth;
    params->energyShield = 0;
    params->koefAttackDamage = 1;
    params->chanceCritical = 0;
    h->currentHealth = maxHealth;
    return h;
  }
  /// An enemy that stands where it is put (no behaviour of its own), built as the enemy
  /// templates are: tag, layer, kinematic body, box, agent.
  ProbeEnemy* Standing(Vector3 at, int health = 1000) {
    // Built on the first call and found by name afterwards. Each SetUp that makes a new engine
    // therefore needs it built again, which this check takes care of.
    GameObject* t = engine->GetTemplate("ProbeEnemy");
    if (!t) {
      t = engine->CreateTemplate("ProbeEnemy");
      t->tag = "Enemy";
      t->SetLayer(LayerMask::NameToLayer("Enemies"));
      auto* rb = t->AddComponent<Rigidbody>();
      rb->SetIsKinematic(true);
      auto* box = t->AddComponent<BoxCollider>();
      box->SetSize({2, 1.2f, 2.6f});
      box->SetCenter({0, 0.6f, 0});
      // The agent has to be there, since the skills switch it off and on, but at speed 0 it cannot
      // walk the enemy away from its place.
      t->AddComponent<NavMeshAgent>()->speed = 0;
      t->AddComponent<ProbeEnemy>();
      engine->RegisterTemplate("ProbeEnemy", t);
    }
    // Instantiating through the component returns the same component on the copy, so no lookup is
    // needed.
    ProbeEnemy* probe = engine->Instantiate(*t->GetComponent<ProbeEnemy>(), at, Quaternion::identity());
    probe->startHealth = health;
    probe->currentHealth = health;
    return probe;
  }
  // Matches the beginning of the name, so a copy whose name carries a suffix is still found.
  // Templates and objects already waiting to be destroyed are left out, which lets a test check
  // for removal without stepping another frame.
  std::vector<GameObject*> Live(const std::string& prefix) const {
    std::vector<GameObject*> out;
    for (GameObject* o : engine->AllObjects())
      if (!o->isTemplate() && o->name.rfind(prefix, 0) == 0 && !engine->IsDestroyPending(*o)) out.push_back(o);
    return out;
  }
  // Null until MakeSkillHero has run.
  HeroParams* params = nullptr;
};

// --- air support

TEST_F(FieldSkillsTest, AirSupportRunFiresAlongALineAheadThenGoes) {
  HeroTank* h = MakeSkillHero({0, 0, -15});
  // Set before Activate, because the missiles carry the factor the hero had when the run started.
  params->koefAttackDamage = 2;
  BaseBullet* missile = FindProjectileTemplate("HeroAirMissile");
  ASSERT_NE(missile, nullptr);
  GameObject* runT = engine->CreateTemplate("Run");
  auto* runTmpl = runT->AddComponent<AirSupportManager>();
  runTmpl->missilePrefab = missile;
  // Missiles start 10 up, 3 units apart, the first 7 behind the hero. The third starts at -7 + 2 *
  // 3 = -1 and, coming down at 45 degrees, lands 10 further on, at 9.
  ProbeEnemy* under = Standing({9, 0, -15});  // where the third missile comes down
  // Ten units to the side of the line, so it shows that the blasts stay near the line.
  ProbeEnemy* aside = Standing({9, 0, -5});
  auto* skill = h->gameObject().AddComponent<AirSupportSkill>();
  skill->missileCount = 5;
  skill->airSupportSpawnerPrefab = runTmpl;
  skill->Activate({1, 0});  // along +x
  Frames(1);
  std::vector<GameObject*> runs = Live("Run");
  ASSERT_EQ(runs.size(), 1u);
  // The run destroys itself during the steps below, so it is held by a Ref that can be tested.
  Ref<GameObject> run = runs[0];
  struct Step {
    float at;  // seconds since the run started
    // Missiles leave every 0.4 seconds from 0.4 on. Each sample is taken 0.05 seconds after a
    // launch, and the first one 0.05 before.
    int fired;
  } steps[] = {{0.35f, 0}, {0.45f, 1}, {0.85f, 2}, {1.25f, 3}, {1.65f, 4}, {2.05f, 5}};
  float t = 0;
  for (const Step& s : steps) {
    // The table holds times since the start, so only the difference from the previous step is
    // waited.
    Seconds(s.at - t);
    t = s.at;
    // At the last step the run may already be gone; its removal is checked after the loop.
    if (run) {
      EXPECT_EQ(run->GetComponent<AirSupportManager>()->fired, s.fired) << "at " << s.at;
    }
  }
  EXPECT_FALSE(run) << "the run removes itself after its fifth missile";
  std::vector<BaseBullet*> flying;
  for (BaseBullet* b : Bullets())
    if (b->gameObject().name.rfind("HeroAirMissile", 0) == 0) flying.push_back(b);
  // Only a lower bound, because the early missiles may have landed by now.
  EXPECT_GE(flying.size(), 1u);
  for (BaseBullet* b : flying) EXPECT_EQ(b->damage, missile->damage * 2) << "the hero's damage factor at the start";
  Seconds(1);
  EXPECT_LT(under->currentHealth, 1000) << "the missiles blast where they come down";
  EXPECT_EQ(aside->currentHealth, 1000);
}

TEST_F(FieldSkillsTest, AirSupportSpacingAndARunOfNoMissiles) {
  struct Case {
    int count;
    // Five missiles have four gaps of 0.4 seconds, which makes 1.6; a single missile has none.
    float span;                // seconds from the first missile to the last
    std::vector<float> along;  // where each missile starts along the line (from the run)
  } cases[] = {{5, 1.6f, {-7, -4, -1, 2, 5}}, {1, 0, {-7}}, {0, 0, {}}};
  // Started 10 up and 7 behind, pitched 45 degrees down, they come down 3 units ahead of
  // where they start: 0, 3, 6, 9 and 12 units along the line from its first point.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    SetUp();
    MakeSkillHero({0, 0, -15});
    GameObject* runT = engine->CreateTemplate("Run");
    auto* runTmpl = runT->AddComponent<AirSupportManager>();
    runTmpl->missilePrefab = FindProjectileTemplate("HeroAirMissile");
    // Made directly, without the skill. The identity rotation faces +z, so the line is measured
    // along z from -15.
    AirSupportManager* run = engine->Instantiate(*runTmpl, Vector3{0, 0, -15}, Quaternion::identity());
    // Set on the copy before its first frame, so the run starts with this count.
    run->missileCount = c.count;
    Ref<AirSupportManager> alive = run;
    std::vector<Vector3> starts;
    std::vector<float> times;
    int seen = 0;
    for (int f = 0; f < 150; ++f) {
      Frames(1);
      // A missile is taken as new while it is still near its starting height and at least 0.5 away
      // from every start noted so far. Real starts are 3 units apart, so that distance does not
      // hide one.
      for (BaseBullet* b : Bullets())
        if (b->gameObject().name.rfind("HeroAirMissile", 0) == 0 && seen < c.count &&
            static_cast<int>(starts.size()) < c.count && b->transform().position().y > 9.5f &&
            std::none_of(starts.begin(), starts.end(), [&](Vector3 p) { return (p - b->transform().position()).magnitude() < 0.5f; })) {
          starts.push_back(b->transform().position());
          times.push_back(Time::time());
          ++seen;
        }
    }
    EXPECT_FALSE(alive) << "every run removes itself, one of no missiles at once";
    // Has to stop the case on a mismatch, because the loop below indexes c.along with the same i.
    ASSERT_EQ(static_cast<int>(starts.size()), c.count);
    for (size_t i = 0; i < starts.size(); ++i) {
      // The tolerance allows for the flight between the launch and the end of the frame in which
      // the missile is first seen.
      EXPECT_NEAR(starts[i].z, -15 + c.along[i], 0.6f) << i;
      EXPECT_NEAR(starts[i].y, 10, 0.6f) << i;
    }
    // With no missiles the list of times is empty, and front and back may not be called on it.
    if (c.count > 0) {
      EXPECT_NEAR(times.back() - times.front(), c.span, 0.05f);
    }
    TearDown();
  }
  // Every case ended with its own TearDown, so the fixture is built once more for the one gtest
  // runs after the test body.
  SetUp();
}

// --- mines

TEST(MineFan, AnglesAreThirtyDegreesApartAroundStraightBehind) {
  // The fan is centred on 0: the first of n mines lies at -30 * (n - 1) / 2, which for four is
  // -45, and the rest follow in steps of 30. An even count therefore leaves the middle free.
  struct Case {
    int count;
    std::vector<float> angles;
  } cases[] = {{1, {0}}, {3, {-30, 0, 30}}, {4, {-45, -15, 15, 45}}, {0, {}}};
  for (const Case& c : cases) EXPECT_EQ(MineSkill::FanAngles(c.count), c.angles) << c.count;
}

TEST_F(FieldSkillsTest, MinesGoBehindTheTankOnEitherSide) {
  struct Case {
    bool enemy;
    int count;
  } cases[] = {{false, 1}, {false, 4}, {true, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.enemy ? "enemy " : "hero ") + std::to_string(c.count));
    SetUp();
    HeroTank* h = MakeSkillHero({0, 0, -12});
    // Both sides use the same component; only the owner, the isEnemy flag and the mine template
    // change with the case.
    BaseTank* owner = h;
    if (c.enemy) {
      ProbeEnemy* e = Standing({-8, 0, -12});
      e->damageMultiplier = 2;
      owner = e;
    }
    Frames(1);
    // Facing +z; a standing hero lays behind its facing.
    auto* mines = owner->gameObject().AddComponent<MineSkill>();
    mines->isEnemy = c.enemy;
    mines->countMines = c.count;
    mines->radius = 2.5f;
    mines->minePrefab = FindProjectileTemplate(c.enemy ? "EnemyMine" : "HeroMine");
    ASSERT_TRUE(mines->Activate({}));
    ASSERT_EQ(static_cast<int>(mines->lastMines.size()), c.count);
    const Vector3 t = owner->transform().position();
    std::vector<float> angles = MineSkill::FanAngles(c.count);
    for (size_t i = 0; i < mines->lastMines.size(); ++i) {
      Vector3 p = mines->lastMines[i]->transform().position();
      EXPECT_NEAR(p.y, 0, 1e-4f);
      // The tank's position is taken at ground height, since the mines lie at y 0 and the distance
      // should be the radius alone.
      Vector3 d = p - Vector3(t.x, 0, t.z);
      EXPECT_NEAR(d.magnitude(), 2.5f, 0.05f);
      // Behind is -z; angle measured about the vertical from straight behind.
      float a = std::atan2(-d.x, -d.z) * 57.29578f;
      // A mine straight behind has d = (0, 0, -2.5) and gives atan2(0, 2.5) = 0; one turned
      // towards -x gives a positive angle. Comparing by index also fixes the order in which the
      // mines are laid.
      EXPECT_NEAR(a, angles[i], 0.5f) << i;
      // A dot product above 0.99 allows about 8 degrees between the mine's forward and the
      // direction away from the tank.
      EXPECT_GT(Vector3::Dot(mines->lastMines[i]->transform().forward(), d.normalized()), 0.99f) << "faces away";
      if (c.enemy) {
        EXPECT_EQ(mines->lastMines[i]->damage, mines->minePrefab->damage * 2) << "the enemy's damage factor";
      }
    }
    TearDown();
  }
  SetUp();
}

TEST_F(FieldSkillsTest, AMovingHeroLaysAgainstItsMotionAndStackedMinesAreSpread) {
  HeroTank* h = MakeSkillHero({0, 0, -12});
  auto* rb = h->gameObject().GetComponent<Rigidbody>();
  // A kinematic body is not driven by its velocity, so it is set free first. Gravity is turned off
  // so that the motion stays level.
  rb->SetIsKinematic(false);
  rb->SetUseGravity(false);
  rb->SetVelocity({4, 0, 0});
  auto* mines = h->gameObject().AddComponent<MineSkill>();
  mines->countMines = 2;
  mines->radius = 0;  // both on one point: spread apart
  mines->minePrefab = FindProjectileTemplate("HeroMine");
  mines->Activate({});
  ASSERT_EQ(mines->lastMines.size(), 2u);
  Vector3 a = mines->lastMines[0]->transform().position(), b = mines->lastMines[1]->transform().position();
  // The squared distance is compared, so 0.1 means about 0.32 units apart.
  EXPECT_GT((a - b).sqrMagnitude(), 0.1f) << "no two mines on one spot";
  rb->SetVelocity({4, 0, 0});
  mines->radius = 2.5f;
  mines->countMines = 1;
  // The second use follows at once, so the cooldown left by the first has to be cleared.
  mines->ResetCooldown();
  mines->Activate({});
  ASSERT_EQ(mines->lastMines.size(), 1u);
  Vector3 p = mines->lastMines[0]->transform().position() - h->transform().position();
  // Moving along +x with a radius of 2.5 puts the mine near x -2.5. Laid behind the facing, its x
  // would be about 0.
  EXPECT_LT(p.x, -2.4f) << "opposite the motion, not the facing";
}

// --- power wave

TEST_F(FieldSkillsTest, PowerWaveThrowsEachEnemyOnceAndStunsOnlyThoseThatStrikeSomething) {
  HeroTank* h = MakeSkillHero({0, 0, -14});
  // One enemy off the wave's path; one in it, the wall (z 5.5 .. 6.5) within its throw.
  ProbeEnemy* open = Standing({-12, 0, -10});
  ProbeEnemy* walled = Standing({0, 0, -2});
  Frames(2);
  Rigidbody* openBody = open->gameObject().GetComponent<Rigidbody>();
  ASSERT_TRUE(openBody->isKinematic());
  // Counted beforehand to show later that the skill left no additional body on an enemy it did not
  // touch.
  const size_t bodiesBefore = open->gameObject().GetComponents<Rigidbody>().size();
  GameObject* waveT = engine->CreateTemplate("Wave");
  waveT->SetLayer(LayerMask::NameToLayer("Invisible"));
  waveT->AddComponent<Rigidbody>()->SetUseGravity(false);
  auto* cap = waveT->AddComponent<CapsuleCollider>();
  cap->SetIsTrigger(true);
  // Direction 0 lays the capsule along x, across the path of a wave sent towards +z.
  cap->SetDirection(0);
  cap->SetCenter({0, 0.8f, 0});
  auto* waveTmpl = waveT->AddComponent<PowerWaveEjector>();
  // The template is put together by hand, so the wave's reference to its own collider has to be
  // filled in too.
  waveTmpl->col = cap;
  auto* skill = h->gameObject().AddComponent<PowerWaveSkill>();
  skill->wallDamage = 30;
  skill->pushDistance = 6;
  skill->stunDuration = 2;
  skill->ejectorPrefab = waveTmpl;
  // Two waves would throw twice; one wave meeting an enemy twice throws once.
  skill->Activate({0, 1});
  Frames(1);
  std::vector<GameObject*> waves = Live("Wave");
  ASSERT_EQ(waves.size(), 1u);
  auto* wave = waves[0]->GetComponent<PowerWaveEjector>();
  EXPECT_NEAR(wave->fullLiveTime, 0.75f, 1e-4f);
  // 6 units in 0.3 seconds is a push of 20 units a second.
  EXPECT_NEAR(wave->pushTime, 0.3f, 1e-4f);
  Seconds(0.6f);
  EXPECT_EQ(wave->thrown, 1) << "only the enemy in its path";
  EXPECT_EQ(open->emp + open->freeze, 0);
  Collider* walledCol = walled->gameObject().GetComponent<Collider>();
  // Calls the handler directly instead of arranging a second contact. After 0.6 of its 0.75
  // seconds the wave still exists.
  wave->OnTriggerEnter(*walledCol);  // touched again
  EXPECT_EQ(wave->thrown, 1) << "thrown once";
  EXPECT_FALSE(walled->gameObject().GetComponent<Rigidbody>()->isKinematic()) << "its own body set free, not a second one";
  EXPECT_EQ(walled->gameObject().GetComponents<Rigidbody>().size(), 1u);
  // Long enough for the throw to end and the body to be restored, which the checks below depend
  // on.
  Seconds(1);
  EXPECT_EQ(wave->struck, 1);
  EXPECT_LT(walled->currentHealth, 1000) << "slammed into the wall";
  EXPECT_GE(walled->emp, 1) << "stunned after the wall";
  EXPECT_TRUE(walled->gameObject().GetComponent<Rigidbody>()->isKinematic()) << "its body back as it was";
  EXPECT_TRUE(walled->agent->enabled());
  EXPECT_EQ(open->gameObject().GetComponents<Rigidbody>().size(), bodiesBefore);

  // A push that meets nothing before its end: no stun, no damage, agent back on.
  ProbeEnemy* free = Standing({12, 0, -12});
  Frames(2);
  skill->ResetCooldown();
  h->transform().SetPosition({12, 0, -16});
  // The body is moved together with the transform, so that physics does not go on from the hero's
  // old place.
  h->GetComponent<Rigidbody>()->SetPosition({12, 0, -16});
  skill->Activate({0, 1});
  Seconds(1.5f);
  EXPECT_EQ(free->emp, 0);
  EXPECT_EQ(free->currentHealth, 1000);
  EXPECT_TRUE(free->agent->enabled());
  EXPECT_TRUE(free->gameObject().GetComponent<Rigidbody>()->isKinematic());
  // Only 2 of the 6 units are asked for: the point is that it moved at all, not how exactly it
  // landed.
  EXPECT_GT(free->transform().position().z, -12 + 2) << "it was thrown";
}

TEST_F(FieldSkillsTest, PowerWaveSweepsEnemyShotsAway) {
  HeroTank* h = MakeSkillHero({0, 0, -14});
  GameObject* waveT = engine->CreateTemplate("Wave");
  auto* waveTmpl = waveT->AddComponent<PowerWaveEjector>();
  // A bare wave with no skill or collider is enough, because the contact is reported by hand
  // below.
  PowerWaveEjector* wave = engine->Instantiate(*waveTmpl, Vector3{0, 0, -13}, Quaternion::identity());
  BaseBullet* shotT = FindProjectileTemplate("EnemyBullet");
  Ref<BaseBullet> shot = engine->Instantiate(*shotT, Vector3{0, 1, -10}, Quaternion::identity());
  Frames(1);
  wave->OnTriggerEnter(*shot->gameObject().GetComponent<Collider>());
  // Removal takes effect as the frame runs, so one has to pass before the Ref is tested.
  Frames(1);
  EXPECT_FALSE(shot);
  (void)h;
}

// --- power charge

TEST_F(FieldSkillsTest, HeroChargeStopsAtTheWallAtTwentyUnitsASecondThenSlows) {
  // The wall's face is at z 5.5; the hero 3 units short of it.
  HeroTank* h = MakeSkillHero({0, 0, 2.5f});
  // Stands 6 units to the side, outside the dash, and is kept for the direct ejector check at the
  // end.
  ProbeEnemy* victim = Standing({6, 0, 2.5f});
  Frames(2);
  auto* rb = h->gameObject().GetComponent<Rigidbody>();
  rb->SetIsKinematic(false);
  rb->SetUseGravity(false);
  GameObject* ejT = engine->CreateTemplate("Ejector");
  ejT->SetLayer(LayerMask::NameToLayer("Hero"));
  ejT->AddComponent<Rigidbody>()->SetIsKinematic(true);
  auto* sphere = ejT->AddComponent<SphereCollider>();
  sphere->SetIsTrigger(true);
  sphere->SetRadius(1.5f);
  auto* ejTmpl = ejT->AddComponent<PowerChargeEjector>();
  auto* skill = h->gameObject().AddComponent<PowerChargeSkill>();
  skill->damage = 40;
  skill->stunDuration = 2;
  // The full reach would end at 2.5 + 12 = 14.5, beyond the wall, so the obstacle decides where
  // the dash stops.
  skill->chargeDistance = 12;
  // Only the Default layer is in the mask, so a tank on the Enemies layer does not shorten the
  // dash.
  skill->obstacles = LayerMask::GetMask({"Default"}).value;
  skill->ejectorPrefab = ejTmpl;
  skill->Activate({0, 1});
  EXPECT_NEAR(skill->lastTarget.z, 5.5f, 0.1f) << "where the cast sphere touches the wall";
  EXPECT_NEAR(skill->lastTarget.x, 0, 0.05f);
  Frames(3);
  EXPECT_FALSE(h->enabledMove);
  EXPECT_FALSE(h->enabledAttack);
  EXPECT_FALSE(h->gameObject().GetComponent<Collider>()->enabled()) << "no collider during the dash";
  EXPECT_NEAR(rb->velocity().z, 20, 0.01f);
  EXPECT_EQ(Live("Ejector").size(), 1u);
  // The 3 units take 0.15 seconds at speed 20, so by now the dash is over and the hero has its
  // control back.
  Seconds(0.3f);
  EXPECT_FALSE(skill->charging);
  EXPECT_TRUE(h->enabledMove);
  EXPECT_TRUE(h->gameObject().GetComponent<Collider>()->enabled());
  EXPECT_TRUE(Live("Ejector").empty());
  EXPECT_NEAR(h->transform().position().z, 5.5f, 0.6f);
  EXPECT_LT(rb->velocity().magnitude(), 1.5f) << "slowed to speed 1";

  // The ejector hits an enemy it touches once, with the hero's damage and a stun.
  PowerChargeEjector* ej = engine->Instantiate(*ejTmpl, Vector3{6, 0, 2.5f}, Quaternion::identity());
  // No skill made this ejector, so its figures are filled in by hand before it touches anything.
  ej->damage = 40;
  ej->duration = 2;
  Collider* vc = victim->gameObject().GetComponent<Collider>();
  ej->OnTriggerEnter(*vc);
  ej->OnTriggerEnter(*vc);
  // The second contact changes nothing: 1000 - 40 = 960, not 920.
  EXPECT_EQ(victim->currentHealth, 960) << "once per dash";
  EXPECT_EQ(victim->emp, 1);
}

TEST_F(FieldSkillsTest, EnemyChargeWaitsASecondDashesAndEndsWithDropMines) {
  HeroTank* h = MakeSkillHero({0, 0, -4});
  ProbeEnemy* boss = Standing({0, 0, -16});
  Frames(2);
  Rigidbody* body = boss->gameObject().GetComponent<Rigidbody>();
  GameObject* ejT = engine->CreateTemplate("Ejector");
  ejT->SetLayer(LayerMask::NameToLayer("Enemies"));
  ejT->AddComponent<Rigidbody>()->SetIsKinematic(true);
  auto* sphere = ejT->AddComponent<SphereCollider>();
  sphere->SetIsTrigger(true);
  sphere->SetRadius(1.5f);
  auto* ejTmpl = ejT->AddComponent<PowerChargeEjector>();
  // An object in the scene rather than a template, because the skill switches this very object on
  // and off.
  GameObject* marker = engine->CreateObject("Marker");
  auto* skill = boss->gameObject().AddComponent<PowerChargeSkill>();
  skill->isEnemy = true;
  skill->damage = 25;
  skill->stunDuration = 1;
  skill->chargeDistance = 8;
  skill->obstacles = LayerMask::GetMask({"Default"}).value;
  skill->ejectorPrefab = ejTmpl;
  skill->enemyTelegraphSprite = marker;
  // Starts the skill's work directly with a direction, without going through Activate.
  skill->SkillMain({0, 0, 1});
  EXPECT_FALSE(skill->dropMines);
  EXPECT_EQ(boss->gameObject().GetComponents<Rigidbody>().size(), 1u) << "its own body, not a second";
  // The body is set free already at the start of the aim second, before there is any movement.
  EXPECT_FALSE(body->isKinematic());
  Seconds(0.9f);
  EXPECT_NEAR(boss->transform().position().z, -16, 0.05f) << "the aim second";
  EXPECT_TRUE(marker->activeSelf());
  // This makes 1.1 seconds, just after the dash has begun, which is when the marker and the
  // collider change.
  Seconds(0.2f);
  EXPECT_FALSE(marker->activeSelf()) << "the marker goes when the dash starts";
  EXPECT_FALSE(boss->gameObject().GetComponent<Collider>()->enabled());
  Seconds(0.5f);
  EXPECT_TRUE(skill->dropMines);
  // Starting at -16 with a reach of 8 ends at -8, which is still short of the hero at -4.
  EXPECT_NEAR(boss->transform().position().z, -8, 0.6f) << "the full reach with nothing in the way";
  EXPECT_TRUE(body->isKinematic()) << "its body back as it was";
  EXPECT_TRUE(boss->gameObject().GetComponent<Collider>()->enabled());
  EXPECT_TRUE(boss->agent->enabled());
  (void)h;

  // Its shield on the hero: the hero's stun and the plain damage.
  PowerChargeEjector* ej = engine->Instantiate(*ejTmpl, Vector3{0, 0, -4}, Quaternion::identity());
  ej->damage = 25;
  ej->duration = 1;
  ej->OnTriggerEnter(*h->gameObject().GetComponent<Collider>());
  // The enemy's ejector deals the plain figure, 1000 - 25 = 975.
  EXPECT_EQ(h->currentHealth, 975);
  EXPECT_FALSE(h->enabledAttack) << "the hero's EMP";
}

// --- blinding aura, supply drop

TEST_F(FieldSkillsTest, BlindnessBlindsAndMarksEveryEnemyInReachOnceThenTheAuraGoes) {
  HeroTank* h = MakeSkillHero({0, 0, -12});
  // Stands 5 units away, inside the radius of 10; the other one, 16 away, is outside it.
  ProbeEnemy* near = Standing({5, 0, -12});
  ProbeEnemy* far = Standing({-16, 0, -12});
  Frames(2);
  GameObject* icon = engine->CreateTemplate("BlindIcon");
  GameObject* auraT = engine->CreateTemplate("Aura");
  auto* auraTmpl = auraT->AddComponent<BlindAuraSpawner>();
  auraTmpl->blindIcon = icon;
  auto* skill = h->gameObject().AddComponent<BlindnessSkill>();
  skill->radius = 10;
  skill->timeDuration = 3;
  skill->iconSpawner = auraTmpl;
  skill->Activate({});
  EXPECT_EQ(skill->lastBlinded, 1);
  EXPECT_TRUE(near->isDisoriented);
  EXPECT_EQ(near->disorients, 1);
  EXPECT_FALSE(far->isDisoriented);
  Frames(2);
  EXPECT_EQ(Live("BlindIcon").size(), 1u);
  EXPECT_EQ(Live("Aura").size(), 1u);
  // Just beyond the 3 seconds of timeDuration, when the blindness, the icon and the aura must all
  // have ended.
  Seconds(3.1f);
  EXPECT_FALSE(near->isDisoriented);
  EXPECT_TRUE(Live("BlindIcon").empty());
  EXPECT_TRUE(Live("Aura").empty());
  // Without a hero the skill does nothing.
  gm->hero = nullptr;
  // Taken over to the enemy's side, the skill has no target left, and the call must return without
  // touching the null hero or blinding the enemies.
  skill->isEnemy = true;
  skill->Activate({});
  EXPECT_EQ(near->blind, 0);
}

TEST_F(FieldSkillsTest, SupplyDropPutsEachBoxOnTheGroundNearTheTank) {
  HeroTank* h = MakeSkillHero({0, 0, -12});
  GameObject* box = engine->CreateTemplate("Box");
  auto* skill = h->gameObject().AddComponent<AirDropSkill>();
  skill->dropBox = box;
  skill->dropBoxesCount = 3;
  skill->Activate({});
  std::vector<GameObject*> boxes = Live("Box");
  // Compared with lastDropped and not with the 3 asked for, so a drop that places fewer boxes
  // still passes, provided there is at least one.
  EXPECT_EQ(static_cast<int>(boxes.size()), skill->lastDropped);
  EXPECT_GE(skill->lastDropped, 1);
  for (GameObject* b : boxes) {
    Vector3 p = b->transform().position();
    EXPECT_FLOAT_EQ(p.y, 0);
    EXPECT_LE(Vector3::Distance(p, {0, 0, -12}), 20 + 9 + 0.01f);
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition(p, hit, 0.5f, NavMesh::AllAreas)) << "on the ground";
  }
}

// --- artillery shell

TEST_F(FieldSkillsTest, ArtilleryShellWarnsThenBlastsEveryTankInReachOnce) {
  HeroTank* h = MakeSkillHero({0, 0, -12}, 100);
  // The lookup gives a BaseBullet, so the cast also checks that this shell really is an
  // ArtilleryStrike.
  ArtilleryStrike* tmpl = dynamic_cast<ArtilleryStrike*>(FindProjectileTemplate("BossArtilleryShell"));
  ASSERT_NE(tmpl, nullptr);
  EXPECT_FALSE(tmpl->gameObject().GetComponent<Rigidbody>()) << "it does not fly";
  // Stands on the very point of impact, so only the layer mask can keep it from being hurt.
  ProbeEnemy* enemy = Standing({1, 0, -12});
  Frames(1);
  Ref<ArtilleryStrike> shell = engine->Instantiate(*tmpl, Vector3{1, 0, -12}, Quaternion::identity());
  // Set on the copy, so the template keeps its own damage. The hero should end at 100 - 30 = 70.
  shell->damage = 30;
  Seconds(tmpl->telegraphTiming * 0.5f);
  EXPECT_EQ(h->currentHealth, 100) << "nothing during the warning";
  ASSERT_TRUE(shell->warningFill);
  // Halfway through the warning the fill must have grown visibly, yet still be smaller than the
  // blast's full diameter, twice the radius.
  EXPECT_GT(shell->warningFill->size.x, 0.5f);
  EXPECT_LT(shell->warningFill->size.x, 2 * tmpl->damageRadius);
  // The extra 0.05 seconds carry it just past the blast, while the shell is still there for its
  // blasts count to be read.
  Seconds(tmpl->telegraphTiming * 0.5f + 0.05f);
  EXPECT_EQ(h->currentHealth, 70) << "the hero, once";
  EXPECT_EQ(enemy->currentHealth, 1000) << "its mask holds the hero's layers only";
  EXPECT_EQ(shell->blasts, 1);
  Seconds(0.5f);
  EXPECT_FALSE(shell) << "gone half a second after its blast";
}

}  // namespace
}  // namespace ts::testing
