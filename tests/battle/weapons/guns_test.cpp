// Each gun kind's pattern: how many projectiles one shot makes, where they start, where
// they point, and the damage each gets from the hero's rule.
#include "battle/weapons/guns.h"

#include <gtest/gtest.h>

#include <set>

#include "battle/weapons/grenades.h"
#include "platform/mathf.h"
#include "tests/battle/weapons/weapon_fixture.h"

namespace ts::testing {
namespace {

// Mounts guns by template name on a hero, aims a muzzle that is the hero's child, fires, and
// inspects the projectiles the shot made. Fresh is the link between a shot and its projectiles: it
// remembers the ids it has returned, so several guns can fire the same projectile in one world
// without their shots being mixed. A test therefore has to call it after a shot and before the
// next one it wants to tell apart. Most checks read the projectiles at once, before a frame can
// move them; delayed pellets and spin need time to be stepped first.
class GunsTest : public WeaponFixture {
 protected:
  void SetUp() override {
    WeaponFixture::SetUp();
    hero = Hero({0, 0.5f, 0});
    GameObject* m = engine->CreateObject("Muzzle", &hero->transform());
    muzzle = &m->transform();
  }
  // Sets the world pose. The muzzle hangs under a hero at height 0.5, so a local pose would shift
  // every expected position by the hero's own.
  void Aim(Vector3 position, Vector3 euler) { muzzle->SetPositionAndRotation(position, Quaternion::Euler(euler)); }

  // Returns null after a failed expectation when the gun is of another kind. EXPECT is used
  // because the ASSERT macros return without a value and so fit only void functions.
  template <class T = BaseGun>
  T* Mount(const std::string& id) {
    BaseGun* g = MountGun(id, hero->gameObject());
    EXPECT_NE(g, nullptr) << id;
    T* t = dynamic_cast<T*>(g);
    EXPECT_NE(t, nullptr) << id << " is not of the expected kind";
    return t;
  }

  /// Projectiles named `name` made since the last call, in creation order.
  std::vector<BaseBullet*> Fresh(const std::string& name) {
    std::vector<BaseBullet*> out;
    // insert reports false in second for an id already returned, which filters out the projectiles
    // of earlier shots. Ids are used because an address can be taken again by a later object.
    for (GameObject* o : Named(name))
      if (seen_.insert(o->id().packed()).second) out.push_back(o->GetComponent<BaseBullet>());
    return out;
  }

  // The same direction can read as about 0 or about 360, so callers compare yaws through
  // Mathf::DeltaAngle and not by subtraction.
  static float Yaw(const BaseBullet* b) { return b->transform().eulerAngles().y; }

  HeroTank* hero = nullptr;
  Transform* muzzle = nullptr;

 private:
  // Lasts for one test, since the test framework builds a new fixture object for each.
  std::set<uint64_t> seen_;
};

TEST_F(GunsTest, FixedPatternsAroundAMuzzleAtYaw350) {
  struct Case {
    const char* gun;
    const char* bullet;
    std::vector<float> yaws;
  };
  // With a variance of 10 about yaw 350 the outer barrels point at 340 and 360, the latter written
  // as 0. The twin gun has no middle barrel, so 350 is missing from its row.
  const Case cases[] = {
      {"Cannon", "HeroBullet", {350}},
      {"TwinCannon", "HeroBullet", {340, 0}},
      {"TripleCannon", "HeroBullet", {340, 350, 0}},
      {"GaussCannon", "HeroGauss", {350}},
  };
  const Vector3 at{2, 0.7f, 3};
  // Yaw 350 makes the right-hand barrel cross the 360 degree wrap, and the pitch of 5 shows that
  // turning about the vertical leaves the pitch alone.
  Aim(at, {5, 350, 0});
  for (const Case& c : cases) {
    BaseGun* gun = Mount(c.gun);
    if (auto* d = dynamic_cast<DoubleGun*>(gun)) d->angleVariance = 10;
    if (auto* t = dynamic_cast<TripleGun*>(gun)) t->angleVariance = 10;
    gun->Shoot(*muzzle);
    std::vector<BaseBullet*> made = Fresh(c.bullet);
    // Must stop the test on a mismatch, because the loop below uses the same index for both
    // vectors.
    ASSERT_EQ(made.size(), c.yaws.size()) << c.gun;
    for (size_t i = 0; i < made.size(); ++i) {
      EXPECT_NEAR(Mathf::DeltaAngle(Yaw(made[i]), c.yaws[i]), 0, 1e-3f) << c.gun << " #" << i;
      EXPECT_NEAR(made[i]->transform().eulerAngles().x, 5, 1e-3f) << c.gun << ": the pitch is kept";
      EXPECT_LT(Vector3::Distance(made[i]->transform().position(), at), 1e-4f) << c.gun;
    }
  }
}

TEST_F(GunsTest, EveryProjectileOfAShotRollsItsOwnCritical) {
  params->koefAttackDamage = 1.5f;
  params->chanceCritical = 0.5f;
  params->koefCriticalDamage = 2;
  FindProjectileTemplate("HeroBullet")->damage = 7;
  auto* gun = Mount<TripleGun>("TripleCannon");
  std::set<int> seen;
  // 30 projectiles at a critical chance of one half, so both damage values are practically certain
  // to turn up.
  for (int shot = 0; shot < 10; ++shot) {
    gun->Shoot(*muzzle);
    for (BaseBullet* b : Fresh("HeroBullet")) seen.insert(b->damage);
  }
  // The order of the arithmetic matters: truncating 10.5 first and doubling afterwards would give
  // 20 and not 21.
  EXPECT_EQ(seen, (std::set<int>{10, 21})) << "7 × 1.5 = 10.5 → 10; a critical doubles before truncating: 21";
  EXPECT_EQ(FindProjectileTemplate("HeroBullet")->damage, 7) << "the template keeps its base damage";
}

TEST_F(GunsTest, BrowningScattersWithinItsRadius) {
  auto* gun = Mount<BrowningGun>("Browning");
  gun->radiusScatter = 3;
  Aim({0, 1, 0}, {0, 10, 0});
  // Start beyond any angle, so the first bullet sets both limits.
  float lo = 1e9f, hi = -1e9f;
  for (int i = 0; i < 60; ++i) {
    gun->Shoot(*muzzle);
    for (BaseBullet* b : Fresh("HeroMgBullet")) {
      float off = Mathf::DeltaAngle(10, Yaw(b));
      lo = std::min(lo, off);
      hi = std::max(hi, off);
    }
  }
  EXPECT_GE(lo, -3.0001f);
  EXPECT_LE(hi, 3.0001f);
  // The bounds above would also hold for a gun that never scatters. These two demand that the
  // spread comes near both edges.
  EXPECT_LT(lo, -2.0f);
  EXPECT_GT(hi, 2.0f);
}

TEST_F(GunsTest, ShotgunPelletsComeWithinATenthAndFollowTheTurningMuzzle) {
  auto* gun = Mount<ShotGun>("Shotgun");
  gun->countBullets = 6;
  gun->maxDelayBetweenBullets = 0.1f;
  gun->angleVariance = 12;
  Aim({2, 1, 0}, {0, 350, 0});
  const float t0 = engine->time();
  gun->Shoot(*muzzle);
  EXPECT_TRUE(Fresh("HeroPellet").empty()) << "pellets are delayed calls";
  struct Seen {
    float t, yaw, x;
  };
  std::vector<Seen> pellets;
  // Ticks of about 4 ms are much finer than the 0.1 s window, so the pellets' times can be told
  // apart. 48 of them make 0.2 s, twice the window.
  const float frame = 1.0f / 240;
  bool turned = false;
  for (int i = 0; i < 48; ++i) {  // 0.2 s
    // The muzzle turns by 90 degrees and moves by 10 units halfway through the window. Both are
    // far more than the allowed spread of 12 degrees and 0.5 units, so a pellet using the pose of
    // the trigger pull would fail.
    if (!turned && engine->time() - t0 >= 0.05f) {
      Aim({12, 1, 0}, {0, 80, 0});
      turned = true;
    }
    // Taken before the tick, because pellets made in this tick already leave from the muzzle's new
    // pose.
    bool afterTurn = turned;
    engine->Tick(frame);
    for (BaseBullet* b : Fresh("HeroPellet"))
      pellets.push_back({engine->time() - t0, afterTurn ? Mathf::DeltaAngle(80, Yaw(b)) : Mathf::DeltaAngle(350, Yaw(b)),
                         b->transform().position().x - (afterTurn ? 12 : 2)});
  }
  ASSERT_EQ(pellets.size(), 6u);
  int early = 0, late = 0;
  for (const Seen& p : pellets) {
    // A call due at 0.1 s runs in the first tick that reaches it, hence one frame of slack.
    EXPECT_LE(p.t, 0.1f + frame) << "within the tenth of a second";
    EXPECT_LE(std::fabs(p.yaw), 12.001f) << "spread about the muzzle's yaw at that moment";
    EXPECT_LT(std::fabs(p.x), 0.5f) << "from the muzzle's position at that moment";
    (p.t < 0.05f ? early : late)++;
  }
  // Pellets are needed on both sides of the turn; otherwise the comparison with the old or the new
  // pose would check nothing.
  EXPECT_GT(early, 0);
  EXPECT_GT(late, 0) << "some pellets leave after the turn";
  EXPECT_EQ(gun->spawnerTransform.get(), muzzle);
}

TEST_F(GunsTest, ExplosiveShellStartsAtHeightOneRolledAndSpinning) {
  auto* gun = Mount<ExplosiveGun>("BlastCannon");
  Aim({4, 2.5f, -1}, {0, 30, 0});
  std::set<int> rolls;
  for (int i = 0; i < 12; ++i) {
    gun->Shoot(*muzzle);
    for (BaseBullet* b : Fresh("HeroBlastShell")) {
      Vector3 p = b->transform().position();
      // The muzzle is at 2.5: x and z are taken from it, the height is not.
      EXPECT_FLOAT_EQ(p.y, 1);
      EXPECT_FLOAT_EQ(p.x, 4);
      EXPECT_FLOAT_EQ(p.z, -1);
      EXPECT_GT(Vector3::Dot(b->transform().forward(), muzzle->forward()), 0.9999f);
      float roll = b->transform().eulerAngles().z;
      EXPECT_NEAR(roll, std::round(roll), 2e-3f) << "a whole number of degrees";
      // A roll that rounds to 360 is the same as 0, so the remainder keeps it from counting twice.
      rolls.insert(static_cast<int>(std::lround(roll)) % 360);
    }
  }
  EXPECT_GT(rolls.size(), 6u);
  std::vector<GameObject*> shells = Named("HeroBlastShell");
  // The spin is read only after the shells have lived through two frames, unlike the pose, which
  // is checked right after the shot.
  Frames(2);
  Vector3 w = shells[0]->GetComponent<Rigidbody>()->angularVelocity();
  EXPECT_GT(w.magnitude(), 1.0f);
  EXPECT_GT(Vector3::Dot(w.normalized(), muzzle->forward()), 0.999f) << "spinning about its flight direction";
}

TEST_F(GunsTest, SeekerRocketsLeaveOneOfThreeTubesAtHeight1Point8) {
  auto* gun = Mount<SeekerRocketsGun>("SeekerRockets");
  struct Case {
    Vector3 at;
    Vector3 euler;
  };
  for (const Case& c : {Case{{1, 0.7f, 2}, {0, 0, 0}}, Case{{-3, 4, 5}, {0, 90, 0}}}) {
    Aim(c.at, c.euler);
    std::set<int> tubes;
    for (int i = 0; i < 20; ++i) {
      gun->Shoot(*muzzle);
      for (BaseBullet* b : Fresh("HeroSeeker")) {
        Vector3 p = b->transform().position();
        EXPECT_FLOAT_EQ(p.y, 1.8f) << "whatever the muzzle's height";
        // Offset from the middle tube, which lies 0.3 behind the muzzle. Its sideways part divided
        // by the 0.2 spacing gives the tube's number: -0.2 becomes -1.
        Vector3 local = p - (c.at - muzzle->forward() * 0.3f);
        float side = Vector3::Dot(local, muzzle->right());
        EXPECT_NEAR(Vector3::Dot({local.x, 0, local.z}, muzzle->forward()), 0, 1e-4f);
        tubes.insert(static_cast<int>(std::lround(side / 0.2f)));
        Vector3 f = b->transform().forward();
        EXPECT_NEAR(Vector3::Angle(f, Vector3::up()), 45, 1e-2f) << "climbing at 45 degrees";
        // At a climb of 45 degrees the level part of a unit vector is 0.707 long, so more than 0.7
        // along the muzzle means there is hardly any sideways heading.
        EXPECT_GT(Vector3::Dot({f.x, 0, f.z}, muzzle->forward()), 0.7f);
      }
    }
    EXPECT_EQ(tubes, (std::set<int>{-1, 0, 1}));
  }
  // A muzzle rolled sideways lifts one tube and lowers the other.
  Aim({0, 1, 0}, {0, 0, 30});
  // Heights are rounded to thousandths so that float noise does not make extra entries in the set.
  std::set<float> heights;
  for (int i = 0; i < 20; ++i) {
    gun->Shoot(*muzzle);
    for (BaseBullet* b : Fresh("HeroSeeker")) heights.insert(std::round(b->transform().position().y * 1000) / 1000);
  }
  // A roll of 30 degrees gives right().y a size of 0.5, so dy is 0.1 in size and the heights are
  // 1.7, 1.8 and 1.9. The sign of dy does not matter, as both sides are listed.
  const float dy = muzzle->right().y * 0.2f;
  EXPECT_EQ(heights, (std::set<float>{std::round((1.8f - dy) * 1000) / 1000, 1.8f, std::round((1.8f + dy) * 1000) / 1000}));
}

TEST_F(GunsTest, GrenadeArcRisesWithTheTargetsDistance) {
  auto* gun = Mount<GrenadeLaucher>("GrenadeLauncher");
  gun->verticalForce = 0.4f;
  const float s = FindProjectileTemplate("HeroGrenade")->startSpeed;
  Aim({0, 1.2f, 1}, {0, 0, 0});
  struct Case {
    float distance;  // < 0: no target
    float rise;      // upward velocity ÷ s
  };
  // The rise is 0.5 × (distance / 12)², held at 0.5 from 12 on: 6 gives 0.5 × 0.25 = 1/8. Without
  // a target it is verticalForce, 0.4.
  const Case cases[] = {{6, 1.0f / 8}, {0, 0}, {12, 0.5f}, {30, 0.5f}, {-1, 0.4f}};
  GameObject* target = engine->CreateObject("Target");
  for (const Case& c : cases) {
    if (c.distance >= 0) {
      // The target is put to the side along +X while the muzzle faces +Z. The velocity checks
      // below then show that it changes the rise only and not the heading.
      target->transform().SetPosition(hero->transform().position() + Vector3{c.distance, 0, 0});
      hero->closestTarget = &target->transform();
    } else {
      hero->closestTarget.reset();
    }
    gun->Shoot(*muzzle);
    std::vector<BaseBullet*> made = Fresh("HeroGrenade");
    ASSERT_EQ(made.size(), 1u);
    Rigidbody* rb = made[0]->m_rb.get();
    EXPECT_FLOAT_EQ(made[0]->transform().position().y, 1);
    EXPECT_NEAR(rb->velocity().y, c.rise * s, 1e-4f) << "distance " << c.distance;
    EXPECT_NEAR(rb->velocity().z, s, 1e-4f);
    EXPECT_NEAR(rb->velocity().x, 0, 1e-4f);
    EXPECT_NEAR(rb->angularVelocity().x, 30, 1e-4f) << "spun about the muzzle's right";
  }
  // Lift is the correction added to verticalForce: 0.4 - 0.275 = 0.125, the 1/8 of the first row.
  EXPECT_FLOAT_EQ(gun->Lift(6), -0.4f + 0.5f * 0.25f);
}

TEST_F(GunsTest, AShotCostsItsEnergyOnceHoweverManyProjectilesItMakes) {
  struct Case {
    const char* gun;
    const char* bullet;
    size_t projectiles;
  };
  GameObject* target = engine->CreateObject("Target");
  target->transform().SetPosition({0, 0.5f, 10});
  for (const Case c : {Case{"Cannon", "HeroBullet", 1}, Case{"TripleCannon", "HeroBullet", 3},
                       Case{"Shotgun", "HeroPellet", 6}}) {
    BaseGun* gun = Mount(c.gun);
    hero->gun = gun;
    hero->spawnerBulletTransform = muzzle;
    hero->closestTarget = &target->transform();
    // Refilled for each gun, so the cost is always taken from 200. It is checked before time is
    // stepped, so nothing else can have changed it.
    params->currentEnergy = 200;
    hero->ShootClosestVisible();
    EXPECT_FLOAT_EQ(params->currentEnergy, 200 - gun->energyOneShoot) << c.gun;
    Seconds(0.15f);  // the shotgun's pellets are delayed calls
    EXPECT_EQ(Fresh(c.bullet).size(), c.projectiles) << c.gun;
  }
}

TEST_F(GunsTest, SoundsAndNumbersComeFromTheTemplate) {
  for (const std::string& id : GunTemplateIds()) {
    BaseGun* g = FindGunTemplate(id);
    EXPECT_TRUE(g->bulletPrefab) << id;
    // The null test comes first, since positions is read through gunModel.
    EXPECT_TRUE(g->gunModel && !g->gunModel->positions.empty()) << id;
    EXPECT_TRUE(g->shootSound) << id;
    EXPECT_FALSE(g->iconGun.empty()) << id;
    EXPECT_GT(g->reloadDuration, 0) << id;
  }
  BaseGun* cannon = Mount("Cannon");
  EXPECT_FLOAT_EQ(cannon->energyOneShoot, 45);
  EXPECT_FLOAT_EQ(cannon->reloadDuration, 0.35f);
  cannon->PlaySound();  // headless: no device, nothing to hear, nothing to break
}

}  // namespace
}  // namespace ts::testing
