// What the drop bonuses show: each timed bonus's look stands while the bonus runs (also
// through a pause) and is gone after its end; a second pickup of a kind refreshes the
// look instead of adding one; bursts restart rather than pile up; frozen enemies wear
// frost for exactly their freeze; the fire rain lives and ends with its bonus.
#include <gtest/gtest.h>

#include "battle/enemies/enemy_tank.h"
#include "battle/rewards/bonus_effects.h"
#include "battle/rewards/drop_bonuses.h"
#include "battle/rewards/perks.h"
#include "battle/rewards/rewards_content.h"
#include "battle/weapons/weapon_catalogue.h"
#include "content/engine_settings.h"
#include "content/json_reader.h"
#include "platform/render/mesh.h"
#include "platform/render/render_components.h"
#include "tests/battle/hero/hero_fixture.h"

namespace ts::testing {
namespace {

// Runs the drop bonuses on a live hero and checks, at chosen moments, which looks exist in the
// scene and which material the tanks wear. BonusEffectsTest builds the hero, the perk interface
// and the bonus manager; its tests then make pickups, call PickUp directly instead of driving over
// them, and step frames or seconds past each expected end. Most checks rest on overlapping two
// pickups of one kind, so that the first one's end falls while the second still runs. FrozenEnemy
// is a bare enemy for the freeze test, and GunBoxLookTest adds the weapon templates that its gun
// boxes need.
class FrozenEnemy : public Behaviour<FrozenEnemy, EnemyTank> {
 public:
  void Start() override { BaseStart(); }
  void Disorient() override {}
};

// Each call makes a new Material object, so the tests can tell by pointer whether a body wears its
// own skin or a tint or frost put over it.
MeshRenderer* AddBodyMesh(GameObject& owner, Color c) {
  GameObject* o = owner.engine().CreateObject("BodyMesh", &owner.transform());
  auto* mr = o->AddComponent<MeshRenderer>();
  mr->mesh = Meshes::Box();
  mr->material = std::make_shared<Material>("Body", c);
  return mr;
}

class BonusEffectsTest : public HeroFixture {
 protected:
  void SetUp() override {
    HeroFixture::SetUp();
    MakeHero();
    heroMesh = AddBodyMesh(hero->gameObject(), Color::Hex(0x40a040));
    // This flag is static, so it is set here and does not depend on what an earlier test left in
    // it.
    GameManager::isHeroAlive = true;
    content = LoadRewardsContent(ContentDir());
    BuildPerkUi(*engine, content);
    manager = BuildDropBonuses(*engine, content, "Level3");
    Frames(1);
  }

  // A pickup of `kind` built as the level builds it, with its authored look.
  BaseDropBonus* Pickup(const std::string& kind, float duration, Vector3 at = {5, 0.8f, 5}) {
    // One definition carries the values for all the kinds used here, so a test need only choose
    // the kind, duration and place. An instant kind such as Repair is given duration 0.
    BonusDef d;
    d.kind = kind;
    d.weight = 1;
    d.duration = duration;
    d.countExp = 10;
    d.koefRepair = 0.1f;
    d.koefSlowTime = 0.5f;
    d.damage = 1;
    d.dotDuration = 1;
    d.dotInterval = 0.5f;
    d.radius = 20;
    // The template name joins kind and duration, for example "test/FireRain/3.000000", so two
    // pickups that differ only in place ask for the same name.
    GameObject* t = BonusTemplate(*engine, d, "test/" + kind + "/" + std::to_string(duration), &content);
    return Instantiate(*t, at, Quaternion::identity())->GetComponent<BaseDropBonus>();
  }

  // Bursts following the hero about.
  std::vector<BonusBurst*> BurstsOnHero(const std::string& key) {
    std::vector<BonusBurst*> out;
    // The key alone is not enough: a burst standing at a fixed point has to be left out, so it
    // must also stick to this hero's transform.
    for (BonusBurst* b : engine->FindObjectsOfType<BonusBurst>()) {
      auto* stick = b->gameObject().GetComponent<StickToTarget>();
      if (b->key == key && stick && stick->target.get() == &hero->transform()) out.push_back(b);
    }
    return out;
  }

  // Counts aura objects in the scene, including any still fading. BonusAura::Find is expected to
  // return null as soon as the bonus ends, so the two answers can differ for a while.
  int Auras(const std::string& key) {
    int n = 0;
    for (BonusAura* a : engine->FindObjectsOfType<BonusAura>())
      if (a->key == key) ++n;
    return n;
  }

  RewardsContent content;
  DropBonusesManager* manager = nullptr;
  MeshRenderer* heroMesh = nullptr;
};

TEST_F(BonusEffectsTest, TimedLooksStandWhileTheBonusRunsThroughAPauseAndGoAtItsEnd) {
  // Each lasts 4 seconds of frames: slow time stretches its game time by as much as it
  // slows the game.
  struct Case {
    std::string kind;
    float seconds;
  } cases[] = {{"ShieldImmortal", 4}, {"ReturnBullets", 4}, {"AttackSpeed", 4}, {"DoubleDamage", 4},
               {"SlowTime", 4}, {"FireBullets", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_NE(content.LookOf(c.kind), nullptr) << "every timed kind has a look";
    BaseDropBonus* b = Pickup(c.kind, 4);
    Frames(1);
    EXPECT_EQ(BonusAura::Find(c.kind), nullptr) << "nothing shows before the pickup";
    b->PickUp();
    Frames(1);
    BonusAura* aura = BonusAura::Find(c.kind);
    ASSERT_NE(aura, nullptr);
    gm->PauseGame();
    // The pause is longer than the 4 second bonus, so a look timed by real time would be gone by
    // the next check.
    Frames(600);  // ten paused seconds
    EXPECT_EQ(BonusAura::Find(c.kind), aura);
    gm->ResumeGame();
    Seconds(c.seconds * 0.8f);
    EXPECT_EQ(BonusAura::Find(c.kind), aura) << "still running";
    // The aura follows the hero about.
    hero->transform().SetPosition({3, 0, -2});
    Frames(2);
    EXPECT_NEAR((aura->transform().position() - hero->transform().position()).magnitude(), 0, 1e-3f);
    hero->transform().SetPosition(Vector3::zero());
    // Together with the 3.2 seconds already run this makes 4.1, just past the end of the bonus.
    Seconds(c.seconds * 0.2f + 0.1f);
    EXPECT_EQ(BonusAura::Find(c.kind), nullptr) << "ended with its bonus";
    Seconds(2);
    EXPECT_EQ(Auras(c.kind), 0) << "and faded out of the scene";
    // Puts the game speed back to normal so that the next kind in the table is timed from the same
    // base.
    Time::SetTimeScale(1);
  }
}

TEST_F(BonusEffectsTest, ARepickRefreshesTheOneLookAndItGoesWithTheLastPickup) {
  BaseDropBonus* first = Pickup("ShieldImmortal", 4);
  BaseDropBonus* second = Pickup("ShieldImmortal", 4, {-5, 0.8f, 5});
  Frames(1);
  first->PickUp();
  Seconds(2);
  second->PickUp();
  Frames(1);
  EXPECT_EQ(Auras("ShieldImmortal"), 1) << "refreshed, not doubled";
  ASSERT_NE(BonusAura::Find("ShieldImmortal"), nullptr);
  // Both pickups hold the one aura. The first ends at about 4 seconds and the second, taken at 2,
  // at about 6; the checks below fall at about 4.2 and 6.2.
  EXPECT_EQ(BonusAura::Find("ShieldImmortal")->holders, 2);
  Seconds(2.2f);  // the first has ended
  EXPECT_TRUE(params->isImmortal);
  EXPECT_NE(BonusAura::Find("ShieldImmortal"), nullptr);
  Seconds(2);
  EXPECT_FALSE(params->isImmortal);
  EXPECT_EQ(BonusAura::Find("ShieldImmortal"), nullptr);
}

TEST_F(BonusEffectsTest, TheDamageTintCoversTheHeroWhileTheBonusRunsAndTheOwnSkinComesBack) {
  // Keeps a handle to the hero's own material; the later comparisons are by identity, so an
  // equal-looking copy would not count as the skin coming back.
  auto own = heroMesh->material;
  ASSERT_EQ(hero->initialMat, own);
  BaseDropBonus* a = Pickup("DoubleDamage", 3);
  BaseDropBonus* b = Pickup("DoubleDamage", 3, {-5, 0.8f, 5});
  Frames(1);
  a->PickUp();
  Frames(1);
  auto tint = heroMesh->material;
  EXPECT_NE(tint, own);
  Seconds(1);
  b->PickUp();
  // The first bonus ends at about 3 seconds and the second, taken at 1, at about 4. This check
  // falls at about 3.2, where the first one's end must not strip the tint.
  Seconds(2.2f);
  EXPECT_EQ(heroMesh->material, tint) << "the second bonus still runs";
  Seconds(1);
  EXPECT_EQ(heroMesh->material, own);
}

TEST_F(BonusEffectsTest, BurstsPlayOnTheHeroRestartOnARepickAndGo) {
  hero->IncCurrentHealth(-1000);
  BaseDropBonus* a = Pickup("Repair", 0);
  BaseDropBonus* b = Pickup("Repair", 0, {-5, 0.8f, 5});
  BaseDropBonus* x = Pickup("Expirience", 0, {5, 0.8f, -5});
  Frames(1);
  a->PickUp();
  x->PickUp();
  Frames(1);
  // The cast gives a signed count, which compares with the plain integers below without a
  // signedness mismatch.
  auto burstsOf = [&](const std::string& key) { return static_cast<int>(BurstsOnHero(key).size()); };
  EXPECT_EQ(burstsOf("Repair"), 1);
  EXPECT_EQ(burstsOf("Expirience"), 1);
  Seconds(1.5f);
  b->PickUp();
  Frames(1);
  EXPECT_EQ(burstsOf("Repair"), 1) << "restarted, not doubled";
  // At about 2.7 seconds the experience burst, never restarted, has to be gone, while the repair
  // burst is only 1.2 seconds into its second run.
  Seconds(1.2f);
  EXPECT_EQ(burstsOf("Repair"), 1) << "the restart gave it its full time again";
  EXPECT_EQ(burstsOf("Expirience"), 0);
  Seconds(1.5f);
  EXPECT_EQ(burstsOf("Repair"), 0);
}

TEST_F(BonusEffectsTest, FrozenEnemiesWearFrostForTheirFreezeAndARefreezeRefreshesIt) {
  GameObject* near = MakeEnemyBox({6, 0.5f, 0});
  MeshRenderer* nearMesh = AddBodyMesh(*near, Color::Hex(0x3060c0));
  auto* enemy = near->AddComponent<FrozenEnemy>();
  // Pickup sets a radius of 20. The near box is 6 units from the first pickup and 10 from the
  // second on the ground; this one is about 60 from both.
  GameObject* far = MakeEnemyBox({60, 0.5f, 0}, "Far");
  far->AddComponent<FrozenEnemy>();
  auto own = nearMesh->material;
  BaseDropBonus* f1 = Pickup("Freeze", 3, {0, 0.8f, 0});
  BaseDropBonus* f2 = Pickup("Freeze", 3, {0, 0.8f, 8});
  Frames(2);
  f1->PickUp();
  Frames(2);
  FrostbiteFXController* frost = FrostbiteFXController::On(*near);
  ASSERT_NE(frost, nullptr);
  EXPECT_EQ(FrostbiteFXController::On(*far), nullptr) << "out of reach";
  EXPECT_NE(nearMesh->material, own) << "frosted";
  Frames(30);
  EXPECT_FLOAT_EQ(frost->transform().localScale().y, 1) << "the ice has grown over the tank";
  Seconds(2);
  f2->PickUp();
  Frames(1);
  EXPECT_EQ(FrostbiteFXController::On(*near), frost) << "one frost, refreshed";
  // This is about 4 seconds after the first freeze, which alone would have ended at 3; the second,
  // taken at about 2.5, runs to about 5.5.
  Seconds(1.5f);
  EXPECT_FALSE(frost->separated) << "the refreeze gave it three more seconds";
  EXPECT_TRUE(enemy->gameObject().activeSelf());
  Seconds(1.7f);
  EXPECT_EQ(FrostbiteFXController::On(*near), nullptr);
  EXPECT_EQ(nearMesh->material, own);
  // The frost lets go of the enemy before its own object disappears, so the melting gets extra
  // time before the scene is searched for leftovers.
  Seconds(1.2f);
  EXPECT_TRUE(engine->FindObjectsOfType<FrostbiteFXController>().empty()) << "melted away";
}

TEST_F(BonusEffectsTest, TheFireRainEndsWithItsBonusAndARepickTakesItOver) {
  BaseDropBonus* a = Pickup("FireRain", 3);
  BaseDropBonus* b = Pickup("FireRain", 3, {-5, 0.8f, 5});
  Frames(1);
  a->PickUp();
  Frames(1);
  ASSERT_EQ(engine->FindObjectsOfType<FireRainFXSpawner>().size(), 1u);
  Seconds(2);
  b->PickUp();
  Frames(1);
  ASSERT_EQ(engine->FindObjectsOfType<FireRainFXSpawner>().size(), 1u) << "one rain, taken over";
  // At about 3.2 seconds the first bonus is over, but the second, taken at 2, keeps the rain until
  // about 5.
  Seconds(1.2f);
  EXPECT_EQ(engine->FindObjectsOfType<FireRainFXSpawner>().size(), 1u) << "the first bonus's end leaves it";
  Seconds(2);
  EXPECT_TRUE(engine->FindObjectsOfType<FireRainFXSpawner>().empty());

  // A shell falls to its point and bursts there.
  GameObject* shellTemplate = engine->GetTemplate("BonusFX/FireRain/Shell");
  ASSERT_NE(shellTemplate, nullptr);
  Instantiate(*shellTemplate, Vector3(2, 0, 2), Quaternion::identity());
  Frames(1);
  auto* shell = engine->FindObjectOfType<FireRainShell>();
  ASSERT_NE(shell, nullptr);
  // The instance was placed at ground height, so being above 5 after one frame shows that the
  // shell lifts itself to fall onto the point it was given.
  EXPECT_GT(shell->transform().position().y, 5);
  Seconds(1);
  EXPECT_EQ(engine->FindObjectOfType<FireRainShell>(), nullptr);
  // Other impacts may be in the scene, so both the key and the landing point must match.
  bool impact = false;
  for (BonusBurst* bb : engine->FindObjectsOfType<BonusBurst>())
    impact = impact || (bb->key == "FireRainImpact" && (bb->transform().position() - Vector3(2, 0, 2)).magnitude() < 1e-3f);
  EXPECT_TRUE(impact);
}

TEST_F(BonusEffectsTest, ALevelGainedBurstsOnTheHeroAndPlaysOnWhileTheWindowPausesTheBattle) {
  BonusBurst* burst = HeroExperience::instance->levelUpFX.get();
  ASSERT_NE(burst, nullptr);
  auto emitters = burst->gameObject().GetComponentsInChildren<ParticleSystem>();
  ASSERT_FALSE(emitters.empty());
  for (ParticleSystem* ps : emitters) EXPECT_FALSE(ps->isEmitting()) << "silent until a level is gained";
  // Counted before any level is gained, so an effect instantiated at that moment would show up as
  // a larger number.
  const size_t objects = engine->AllObjects().size();
  manager->AddExp(45);
  Frames(1);
  ASSERT_TRUE(gm->isPauseGame) << "the perk window is open";
  EXPECT_EQ(BurstsOnHero("LevelUp").size(), 1u);
  for (ParticleSystem* ps : emitters) {
    EXPECT_TRUE(ps->isPlaying());
    // The perk window has paused the game, so emitters running on scaled time would stand still
    // behind it.
    EXPECT_TRUE(ps->useUnscaledTime);
  }
  EXPECT_EQ(engine->AllObjects().size(), objects) << "played again, not made: the battle's objects are untouched";
  manager->AddExp(80);  // the next level plays the same burst
  Frames(1);
  EXPECT_EQ(BurstsOnHero("LevelUp").size(), 1u);
}

// Loads the engine settings and weapon templates on top of the base scene. The base SetUp has to
// run first, and a failed configuration stops the test before any template is looked up.
class GunBoxLookTest : public BonusEffectsTest {
 protected:
  void SetUp() override {
    BonusEffectsTest::SetUp();
    ASSERT_TRUE(ConfigureEngine(*engine, ContentDir()));
    LoadWeaponTemplates(*engine, ContentDir());
  }
};

TEST_F(GunBoxLookTest, EachBoxShowsTheModelOfItsOwnGun) {
  GameObject* t = engine->GetTemplate("Pickup/GunBox");
  ASSERT_NE(t, nullptr);
  std::vector<const Mesh*> seen;
  for (const char* id : {"TwinCannon", "Shotgun", "Browning", "GaussCannon"}) {
    SCOPED_TRACE(id);
    auto* box = Instantiate(*t, Vector3(0, 0.8f, 6), Quaternion::identity())->GetComponent<GunBoxDropBonus>();
    box->SetGun(id);
    ASSERT_NE(box->iconGunModel.get(), nullptr);
    // Compares pointers: the box must show the gun template's own mesh object, not merely one of
    // the same shape.
    EXPECT_EQ(box->iconGunModel->mesh.get(), FindGunTemplate(id)->gunModel.get());
    // Searched before this mesh is added to the list, otherwise it would find itself; a hit means
    // two guns share one model.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), box->iconGunModel->mesh.get()), 0);
    seen.push_back(box->iconGunModel->mesh.get());
  }
}

}  // namespace
}  // namespace ts::testing
