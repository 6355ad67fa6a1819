// The summoned allies: the turret and the laser-drone squadron.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "battle/allies/ally_builders.h"
#include "battle/allies/drone_squadron.h"
#include "battle/allies/turret.h"
#include "battle/enemies/laser_beam.h"
#include "battle/skills/skill_builders.h"
#include "battle/skills/skill_content.h"
#include "battle/weapons/base_bullet.h"
#include "battle/weapons/weapon_catalogue.h"
#include "content/json_reader.h"
#include "tests/battle/hero/hero_fixture.h"

namespace ts::testing {
namespace {

// Exercises the turret and the drone squadron both as bare units and as skills added to a hero.
// The helpers build a skill definition by hand, turn it into a template and instantiate it, so
// each test picks its own numbers. Time then advances by frames or seconds, and the tests read
// health, shot counts, positions and the names of objects left in the scene. Squadron reads the
// fixture's hero, so MakeHero has to come before it.
class AlliesTest : public HeroFixture {
 protected:
  CountingTank* MakeEnemy(Vector3 at, int health = 1000) {
    CountingTank* t = MakeTank(health, at, "Enemies");
    t->gameObject().tag = "Enemy";
    auto* box = t->gameObject().AddComponent<BoxCollider>();
    // The box is 1.2 high and its centre is raised by half of that, so it stands on the tank's
    // origin instead of reaching below it.
    box->SetSize({2, 1.2f, 2.6f});
    box->SetCenter({0, 0.6f, 0});
    return t;
  }
  SkillDef Def(const std::string& kind, std::map<std::string, float> numbers) {
    SkillDef d;
    d.name = kind;
    d.kind = kind;
    d.built = true;
    d.numbers = std::move(numbers);
    return d;
  }
  LaserDroneSquadron* Squadron(int size, int damage, float despawn = 30) {
    GameObject* tmpl = BuildDroneSquadronTemplate(*engine, Def("LaserDronesSkill", {{"squadronSize", size},
                                                                                      {"damagePerDrone", damage},
                                                                                      {"targetingRange", 12}}));
    auto* s = engine->Instantiate(*tmpl)->GetComponent<LaserDroneSquadron>();
    // The lifetime and the owner are set on the instance after it is created and before the next
    // frame runs.
    s->despawnTime = despawn;
    s->owner = &hero->transform();
    return s;
  }
  Turret* PlaceTurret(Vector3 at) {
    GameObject* bullet = engine->CreateTemplate("HeroBullet");
    bullet->AddComponent<BaseBullet>()->damage = 10;
    // The bullet is registered under its weapon name before the turret template is built, and its
    // damage of 10 is the base for the scaled shots checked below.
    engine->RegisterTemplate(WeaponTemplateName("HeroBullet"), bullet);
    GameObject* tmpl = BuildTurretTemplate(*engine, Def("TurretSkill", {{"reloadDuration", 0.5f}, {"turretRotationSpeed", 180}}));
    return engine->Instantiate(*tmpl, at, Quaternion::identity())->GetComponent<Turret>();
  }
};

TEST_F(AlliesTest, DroneTickIsSquadronSizeTimesTheScaledDroneDamage) {
  MakeHero();
  params->koefAttackDamage = 1.5f;
  CountingTank* enemy = MakeEnemy({0, 0, 6});
  LaserDroneSquadron* squad = Squadron(3, 10);
  Frames(1);
  ASSERT_EQ(squad->squadronDrones.size(), 3u);
  // Drone i arrives from 20 + i units to the hero's -x side, 5 up.
  EXPECT_NEAR(squad->squadronDrones[2]->transform().position().x, -22, 0.5f);
  // Setting the target and starting the burst by hand bypasses the squadron's own search, so the
  // ticks can be timed from this moment.
  squad->squadronTarget = &enemy->transform();
  squad->StartShooting();
  // 10 x 1.5 = 15 for each drone, and three drones make a tick of 45.
  EXPECT_EQ(squad->modifiedDamagePerDrone, 15);
  Seconds(0.12f);  // the first tick comes half a period in
  EXPECT_EQ(enemy->currentHealth, 1000 - 45);
  // Ticks fall at 0.1 s and 0.3 s; the one due at 0.5 s meets the end of the burst and is dropped,
  // which leaves 1000 - 90 = 910.
  Seconds(0.5f);  // the burst ends at 0.5 s, before a tick due at the same moment
  EXPECT_EQ(enemy->currentHealth, 1000 - 2 * 45);
  EXPECT_FALSE(squad->IsSequenceRunning("DamageSequence"));
}

TEST_F(AlliesTest, DestroyedTargetEndsTheDamageSequenceAndTheLasers) {
  MakeHero();
  // The Ref turns false once the tank is destroyed, where a plain pointer would be left dangling.
  Ref<CountingTank> enemy = MakeEnemy({0, 0, 6}, 30);
  LaserDroneSquadron* squad = Squadron(3, 10);
  Frames(2);
  squad->squadronTarget = &enemy->transform();
  squad->StartShooting();
  Frames(2);
  ASSERT_TRUE(squad->squadronDrones[0]->trigger->isOn());
  Seconds(0.15f);
  EXPECT_FALSE(enemy) << "the first tick of 45 kills it";
  Frames(3);
  EXPECT_FALSE(squad->IsSequenceRunning("DamageSequence"));
  // The timed end of the burst must be cancelled along with the damage, or it would still be
  // pending after the target is gone.
  EXPECT_FALSE(squad->IsInvoking("StopShooting"));
  for (const auto& d : squad->squadronDrones) EXPECT_FALSE(d->trigger->isOn());
}

TEST_F(AlliesTest, DronesFindTheEnemyNearTheHeroAndBurnIt) {
  MakeHero();
  CountingTank* enemy = MakeEnemy({0, 0, 8});
  LaserDroneSquadron* squad = Squadron(2, 5);
  // Twelve seconds is well short of the 30 s lifetime that Squadron sets by default, so the drones
  // are still on duty when they are checked.
  Seconds(12);
  EXPECT_EQ(squad->squadronTarget.get(), &enemy->transform());
  EXPECT_GT(squad->ticks, 0);
  EXPECT_LT(enemy->currentHealth, 1000);
  // Gathered over the enemy at flying height.
  for (const auto& d : squad->squadronDrones) {
    Vector3 p = d->transform().position();
    EXPECT_LT(std::hypot(p.x - 0, p.z - 8), 5) << p.x << " " << p.z;
    EXPECT_NEAR(p.y, 4, 1.6f);
  }
}

TEST_F(AlliesTest, WithNoEnemyTheDronesCircleAboveTheHeroUntilTheyLeave) {
  MakeHero({5, 0, 5});
  LaserDroneSquadron* squad = Squadron(3, 5, 10);
  // At 9 s of a 10 s lifetime the drones are still circling; the next wait reaches 10.2 s, when
  // they are leaving, and the one after it 12.3 s, when they are gone.
  Seconds(9);
  EXPECT_FALSE(squad->squadronTarget);
  for (const auto& d : squad->squadronDrones) {
    Vector3 p = d->transform().position();
    EXPECT_LT(std::hypot(p.x - 5, p.z - 5), 5);
    EXPECT_NEAR(p.y, 4, 1.6f);
  }
  Seconds(1.2f);
  EXPECT_TRUE(squad->leaving);
  // The three drones share one point to fly to.
  EXPECT_EQ(CountNamed("droneDespawnPoint"), 1);
  Seconds(2.1f);
  EXPECT_EQ(CountNamed("droneDespawnPoint"), 0);
  EXPECT_EQ(CountNamed("Ally/LaserDrone/LaserDronesSkill"), 0);
  EXPECT_EQ(CountNamed("DroneWeapon"), 0);
}

TEST_F(AlliesTest, HeroDeathSendsTheDronesOffFromWhereItFell) {
  MakeHero({3, 0, -4});
  LaserDroneSquadron* squad = Squadron(2, 5);
  Seconds(1);
  hero->currentHealth = 1;
  // Five damage against one health goes through the normal death, unlike the next test, which
  // removes the hero without it.
  hero->TakeDamage(5, nullptr);
  Frames(1);
  EXPECT_TRUE(squad->leaving);
  std::vector<GameObject*> point = Named("droneDespawnPoint");
  ASSERT_EQ(point.size(), 1u);
  // The point lies 30 to the -x side of the hero and 20 up: (3, 0, -4) gives (-27, 20, -4).
  EXPECT_NEAR(Vector3::Distance(point[0]->transform().position(), Vector3(3 - 30, 20, -4)), 0, 0.5f);
  Seconds(3.1f);  // the battle slows for a moment at the hero's death: 2 s of flight take longer
  EXPECT_EQ(CountNamed("Ally/LaserDroneSquadron/LaserDronesSkill"), 0);
}

TEST_F(AlliesTest, DespawnWithTheHeroGoneUsesItsLastPosition) {
  MakeHero({-6, 0, 2});
  LaserDroneSquadron* squad = Squadron(1, 5, 3);
  // The squadron gets a second with the hero present, so it has a last position to fall back on.
  Seconds(1);
  // The hero goes without its death (a scene change, a test): the drones still leave
  // from where it was last seen.
  engine->Destroy(root);
  Seconds(2.2f);
  ASSERT_TRUE(squad->leaving);
  std::vector<GameObject*> point = Named("droneDespawnPoint");
  ASSERT_EQ(point.size(), 1u);
  EXPECT_NEAR(Vector3::Distance(point[0]->transform().position(), Vector3(-36, 20, 2)), 0, 0.5f);
}

TEST_F(AlliesTest, IdleTurretTurnsAtNinetyDegreesASecondWithoutFiring) {
  MakeHero({0, 0, -30});
  Turret* t = PlaceTurret({0, 0, 0});
  Frames(1);
  const float yaw0 = t->turret->eulerAngles().y;
  Seconds(1);
  // Adding 360 before the remainder keeps the result positive across the wrap: from 350 to 80 it
  // is 80 - 350 + 360 = 90.
  float turned = std::fmod(t->turret->eulerAngles().y - yaw0 + 360, 360);
  EXPECT_NEAR(turned, 90, 3);
  Seconds(2);
  EXPECT_EQ(t->shotsFired, 0);
  EXPECT_EQ(CountNamed("HeroBullet"), 0);
}

TEST_F(AlliesTest, TurretTurnsToItsTargetAndFiresScaledShotsOnItsCadence) {
  MakeHero({0, 0, -30});
  params->koefAttackDamage = 1.5f;
  MakeEnemy({8, 0, 0});
  Turret* t = PlaceTurret({0, 0, 0});
  Seconds(1.5f);
  EXPECT_NEAR(Quaternion::Angle(t->turret->rotation(), Quaternion::LookRotation({1, 0, 0})), 0, 2);
  // First shot at the first search (0.2 s), then every 0.5 s.
  EXPECT_EQ(t->shotsFired, 3);
  std::vector<GameObject*> shots = Named("HeroBullet");
  ASSERT_FALSE(shots.empty());
  EXPECT_EQ(shots.back()->GetComponent<BaseBullet>()->damage, 15);
}

TEST_F(AlliesTest, TurretSkillSetsItsTurretDownAtTheTank) {
  // The skill kinds must be registered before AddSkill, which is expected to return the matching
  // class for each kind.
  RegisterAllySkills();
  MakeHero({4, 0, 7}, 45);
  GameObject* bullet = engine->CreateTemplate("HeroBullet");
  bullet->AddComponent<BaseBullet>();
  engine->RegisterTemplate(WeaponTemplateName("HeroBullet"), bullet);
  BaseSkill* s = AddSkill(hero->gameObject(), Def("TurretSkill", {}));
  ASSERT_NE(dynamic_cast<TurretSkill*>(s), nullptr);
  GameManager::isHeroAlive = true;
  ASSERT_TRUE(s->Activate({0, 0}));
  Turret* t = static_cast<TurretSkill*>(s)->lastTurret.get();
  ASSERT_NE(t, nullptr);
  EXPECT_NEAR(Vector3::Distance(t->transform().position(), {4, 0, 7}), 0, 1e-3f);
  EXPECT_TRUE(t->isHero);
  // The turret has to hold the very template registered above, so the pointers are compared.
  EXPECT_EQ(t->bulletPrefab.get(), bullet);
  BaseSkill* d = AddSkill(hero->gameObject(), Def("LaserDronesSkill", {{"timeDuration", 7}}));
  ASSERT_NE(dynamic_cast<LaserDronesSkill*>(d), nullptr);
  EXPECT_FLOAT_EQ(static_cast<LaserDronesSkill*>(d)->timeDuration, 7);
}

TEST(AllySkillContent, SquadronNeedsAtLeastOneDrone) {
  std::ifstream in(ContentDir() / "skills" / "skills.json");
  nlohmann::json j = nlohmann::json::parse(in);
  // Starts from the shipped skills and spoils one number, so the rest of the file stays valid and
  // the error has to name that field. If parsing succeeds, FAIL reports it.
  for (auto& s : j["skills"])
    if (s["kind"] == "LaserDronesSkill") s["params"]["squadronSize"] = 0;
  try {
    ParseSkillLibrary(ParseJson(j.dump(), "skills/skills.json"));
    FAIL() << "a squadron of 0 drones was accepted";
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("squadronSize"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace ts::testing
