// Level scenes as the game loads them: the loading scene active, the level added to it,
// the battle session spawning the selected hero.
#include "battle/core/battle_builders.h"
#include "battle/session/level_scene.h"

#include <gtest/gtest.h>

#include "tests/battle/core/recording_menu.h"

#include <set>

#include "battle/core/game_manager.h"
#include "battle/core/target_dummy.h"
#include "battle/hero/hero_in_game_ui.h"
#include "battle/hero/hero_params.h"
#include "battle/hero/hero_tank.h"
#include "battle/session/hero_templates.h"
#include "battle/skills/base_skill.h"
#include "battle/skills/skill_builders.h"
#include "battle/skills/skill_content.h"
#include "battle/weapons/base_gun.h"
#include "battle/weapons/weapon_catalogue.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/navigation_system.h"
#include "platform/physics/layers.h"
#include "platform/render/effects.h"
#include "platform/render/render_components.h"
#include "platform/scene_manager.h"
#include "profile/profile_setup.h"
#include "tests/support/engine_fixture.h"

namespace ts::testing {
namespace {

// Builds the game's content into a fresh engine, then plays real level scenes and reads the
// outcome from GameManager and the hero. SetUp loads the definitions, turns them into templates
// and registers the scenes; Enter then puts a level on top of the loading scene, which is what
// makes a hero appear. The tests vary that path: other levels, other tanks, no loading scene, a
// second level. SkillLooksTest reuses it with the skill templates switched on and compares what is
// drawn before, during and after each skill.
class LevelSceneTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    std::filesystem::path dir = ContentDir();
    levels = LoadLevelScenes(dir);
    profile = LoadProfileContent(dir);
    heroes = LoadHeroTemplates(dir);
    CreateProfileObjects(*engine, profile);
    BuildBattleTemplates(*engine, levels.battle);
    LoadWeaponTemplates(*engine, dir);
    // Without the skill templates the hero's slots stay empty (what most of these tests want).
    if (WithSkills()) LoadSkillTemplates(*engine, dir);
    // Comes after the skill templates, since the slots of a hero built without them stay empty.
    BuildHeroTemplates(*engine, heroes);
    RegisterLoadingScene(*engine);
    RegisterLevelScenes(*engine, levels);
  }
  // SetUp calls this on the finished object, so a derived fixture's answer takes effect; a call
  // from a constructor would not reach the override.
  virtual bool WithSkills() const { return false; }
  // Can be called again within one test: loading "Loading" first restores the state in which the
  // level, arriving additively, spawns a hero. Loading the level alone gives none.
  void Enter(const std::string& scene) {
    engine->scenes().LoadScene("Loading");
    engine->scenes().LoadScene(scene, LoadSceneMode::Additive);
  }

  LevelScenes levels;
  ProfileContent profile;
  HeroTemplates heroes;
};

// The ASSERTs end the whole test at the first broken level, because the later checks dereference
// the manager and its hero.
TEST_F(LevelSceneTest, EveryLevelLoadsByNameAndSpawnsTheHeroAtItsEntry) {
  for (const LevelInfo& info : profile.levels) {
    ASSERT_TRUE(engine->scenes().IsRegistered(info.nameScene)) << info.nameScene;
    Enter(info.nameScene);
    GameManager* gm = GameManager::instance;
    ASSERT_NE(gm, nullptr) << info.nameScene;
    ASSERT_TRUE(gm->hero) << info.nameScene;
    EXPECT_TRUE(GameManager::isHeroAlive);
    EXPECT_EQ(engine->scenes().GetActiveScene().name, info.nameScene) << "the level becomes the active scene";
    const LevelSceneDef* def = levels.Find(info.nameScene);
    Vector3 p = gm->hero->transform().position();
    EXPECT_NEAR(p.x, def->heroSpawn.x, 1e-3f);
    // heroSpawn is a point on the ground plane, so its y is compared with the world z. The height
    // is not checked.
    EXPECT_NEAR(p.z, def->heroSpawn.y, 1e-3f);
    EXPECT_EQ(engine->FindObjectsOfType<HeroTank>().size(), 1u) << "one hero per level";
    Frames(2);
    EXPECT_NE(FindObjectOfType<HeroInGameUI>(), nullptr);
    EXPECT_NE(Camera::main(), nullptr);
  }
}

TEST_F(LevelSceneTest, SkillsNotBuiltYetLeaveEmptySlotsReportedOnce) {
  // RepairSkill is a slot of two tanks; it is reported once.
  EXPECT_EQ(log.Count("skill \"RepairSkill\" is not built yet"), 1);
  Enter("Level1");
  HeroTank* hero = BattleHero();
  // An empty slot still takes its place in the list: the count stays two and only the ids are
  // invalid.
  ASSERT_EQ(hero->skillSlots.size(), 2u);
  EXPECT_FALSE(hero->skillSlots[0].id().valid());
  EXPECT_FALSE(hero->skillSlots[1].id().valid());
  // A second of play shows that updating a hero with empty slots does not bring it down.
  Seconds(1);
  EXPECT_TRUE(GameManager::isHeroAlive);
}

// Level1 takes over as the active scene when it arrives, so Level2 no longer finds "Loading"
// active and adds no second hero.
TEST_F(LevelSceneTest, OnlyTheLoadThatFindsLoadingActiveSpawnsTheHero) {
  engine->scenes().LoadScene("Loading");
  engine->scenes().LoadScene("Level1", LoadSceneMode::Additive);
  engine->scenes().LoadScene("Level2", LoadSceneMode::Additive);  // arrives with the level
  Frames(1);
  EXPECT_EQ(engine->FindObjectsOfType<HeroTank>().size(), 1u);
  EXPECT_EQ(engine->scenes().GetActiveScene().name, "Level1");
}

TEST_F(LevelSceneTest, LoadedWithoutTheLoadingSceneNoHeroIsSpawned) {
  engine->scenes().LoadScene("Level1");
  Frames(1);
  // The manager exists without a hero, so code that reads its hero has to allow for an empty one.
  ASSERT_NE(GameManager::instance, nullptr);
  EXPECT_FALSE(GameManager::instance->hero);
  EXPECT_FALSE(GameManager::isHeroAlive);
}

TEST_F(LevelSceneTest, EveryHeroTankFightsWithItsOwnGunAndLook) {
  std::set<std::string> looks;
  for (const TankInfo& tank : profile.catalogue.tanks) {
    // Must be set before Enter, because the hero is spawned while the level loads.
    PlayerManager::instance->garage.selectedPlayTankId = tank.id;
    Enter("Level1");
    GameManager* gm = GameManager::instance;
    ASSERT_TRUE(gm && gm->hero) << tank.id;
    HeroTank* hero = BattleHero();
    ASSERT_TRUE(hero->gun) << tank.id;
    EXPECT_EQ(hero->gun->gameObject().transform().parent(), &hero->transform());
    // The look: the sizes and colours of every part, which differ from tank to tank.
    std::string look;
    // Scales and red are cut to whole numbers: a scale of 1.25 gives 125, a red of 0.5 gives 127,
    // and a missing material gives 0. Two tanks that differ only in height, green or blue would
    // produce the same string.
    for (MeshRenderer* r : hero->transform().root()->gameObject().GetComponentsInChildren<MeshRenderer>()) {
      Vector3 s = r->transform().lossyScale();
      look += std::to_string(static_cast<int>(s.x * 100)) + "," + std::to_string(static_cast<int>(s.z * 100)) + "," +
              std::to_string(static_cast<int>(r->material ? r->material->color.r * 255 : 0)) + ";";
    }
    // Equal strings collapse in the set, so its final size matches the number of tanks only if no
    // two looks are alike.
    looks.insert(look);
    // A dummy straight ahead: the turret finds it and the gun hurts it.
    GameObject* tmpl = BuildDummyTemplate(*engine, levels.battle.dummy);
    Vector3 at = hero->transform().position() + Vector3(9, 0, 0);  // open ground in Level1
    TargetDummy* dummy = engine->Instantiate(*tmpl, at, Quaternion::identity())->GetComponent<TargetDummy>();
    // The gun may destroy the dummy within the four seconds. The Ref then tests false, which
    // counts as damage, while the raw pointer must not be used after that.
    Ref<TargetDummy> ref = dummy;
    int before = dummy->currentHealth;
    Seconds(4);
    EXPECT_GT(hero->shotsFired, 0) << tank.id;
    EXPECT_TRUE(!ref || ref->currentHealth < before) << tank.id << " (" << hero->gun->typeName() << ") did no damage";
  }
  EXPECT_EQ(looks.size(), profile.catalogue.tanks.size()) << "every tank looks different";
}

TEST_F(LevelSceneTest, DummiesStandOnTheMeshAwayFromTheHeroAndCount) {
  Enter("Level1");
  GameManager* gm = GameManager::instance;
  GameObject* tmpl = BuildDummyTemplate(*engine, levels.battle.dummy);
  Vector3 hero = gm->hero->transform().position();
  std::vector<TargetDummy*> dummies = SpawnDummies(*engine, *tmpl, levels.battle.dummy, 12, hero);
  ASSERT_EQ(dummies.size(), 12u);
  for (TargetDummy* d : dummies) {
    Vector3 p = d->transform().position();
    // Height is left out, so the minimum distance is measured along the ground.
    Vector3 flat(p.x - hero.x, 0, p.z - hero.z);
    EXPECT_GE(flat.magnitude(), levels.battle.dummy.minDistanceFromHero);
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition(p, hit, 0.5f, NavMesh::AllAreas)) << "on the mesh";
    EXPECT_EQ(d->gameObject().layer(), LayerMask::NameToLayer("Enemies"));
  }
  Frames(1);
  // Nothing hands this menu to the manager, yet the refresh below reaches it, so it has to exist
  // by then. It also has to live to the end of the test, which reads it after every kill.
  RecordingMenu menu;
  RecordingMenu* counter = &menu;
  GameManager::instance->RefreshCountEnemiesText();
  EXPECT_EQ(counter->shownCount, 12);
  // Far more than a dummy's health, so it dies at once. The count must fall without another call
  // to RefreshCountEnemiesText.
  dummies[0]->TakeDamage(100000, nullptr);
  Frames(1);
  EXPECT_EQ(counter->shownCount, 11);

  // A target hit below its burn threshold catches fire, burns its own course and can burn
  // to death.
  TargetDummy* d = dummies[1];
  Ref<TargetDummy> ref = d;
  // A fraction of full health: the first hit leaves about 75 percent, above one half, and the
  // second about 25 percent, below it.
  d->burnBelow = 0.5f;
  d->burnDamage = 10;
  d->burnDuration = 2;
  d->burnInterval = 0.5f;
  d->TakeDamage(d->maxHealth / 4, nullptr);
  EXPECT_FALSE(d->fireDoT) << "above the threshold";
  int before = d->currentHealth;
  d->TakeDamage(d->maxHealth / 2, nullptr);
  EXPECT_TRUE(d->fireDoT);
  EXPECT_EQ(d->currentHealth, before - d->maxHealth / 2 - 10) << "the first tick comes at once";
  Seconds(2.2f);
  ASSERT_TRUE(ref);
  EXPECT_FALSE(ref->fireDoT) << "the burn ends by itself";
  // Two seconds at one tick per half second make four ticks, the immediate one included: 4 * 10 =
  // 40.
  EXPECT_EQ(ref->currentHealth, before - ref->maxHealth / 2 - 40);
  // The hit leaves 14 and the immediate tick 4, so the next tick, half a second later, kills.
  ref->currentHealth = 15;
  ref->TakeDamage(1, nullptr);
  Seconds(1.1f);
  EXPECT_FALSE(ref) << "burnt to death";
  Frames(1);
  EXPECT_EQ(counter->shownCount, 10);
}

// The hero's timed skills with their authored looks, on a real level: while a skill runs
// something of it is drawn on or around the hero (a ring on the ground, particles still
// coming, or the hero's body in the skill's colour), and after its end nothing of it
// stands on.
class SkillLooksTest : public LevelSceneTest {
 protected:
  bool WithSkills() const override { return true; }
  // What is drawn near the hero right now: enabled ground sprites and emitting particle
  // systems of live objects within 4 units of it.
  std::set<uint64_t> Showing(HeroTank& hero) {
    // Holds ids rather than pointers, so two snapshots can be compared even after some of the
    // objects are gone.
    std::set<uint64_t> out;
    Vector3 h = hero.transform().position();
    // Measures along the ground, so an effect high above the hero still counts as near.
    auto near = [&](const Component& c) {
      Vector3 p = c.transform().position();
      return c.gameObject().activeInHierarchy() && c.enabled() && Vector3(p.x - h.x, 0, p.z - h.z).magnitude() < 4;
    };
    for (GroundSprite* g : engine->FindObjectsOfType<GroundSprite>())
      if (near(*g)) out.insert(g->id().packed());
    for (ParticleSystem* ps : engine->FindObjectsOfType<ParticleSystem>())
      if (near(*ps) && ps->isEmitting()) out.insert(ps->id().packed());
    return out;
  }
  // Compares materials by address: a tint is seen when a renderer gets another material, not when
  // a colour changes in place. A missing renderer gives a null entry, which keeps the positions
  // aligned between snapshots.
  static std::vector<Material*> Materials(HeroTank& hero) {
    std::vector<Material*> out;
    for (const auto& r : hero.meshRends) out.push_back(r ? r->material.get() : nullptr);
    return out;
  }
};

TEST_F(SkillLooksTest, EveryTimedSkillShowsOnTheHeroWhileItRunsAndNothingStandsAfter) {
  struct Case {
    const char* skill;
    // The sampling times below are worked out from this, so it has to agree with the authored
    // duration.
    float seconds;  // how long it runs
    bool tints;     // shows on the hero's body
  } cases[] = {{"RepairSkill", 2, false},
               {"AbsorbShieldSkill", 6, false},
               {"DamageX2Skill", 6, true},
               {"EnrageSkill", 10, false},
               {"InvisibilitySkill", 6, true}};
  const SkillLibrary* lib = ActiveSkillLibrary();
  ASSERT_NE(lib, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skill);
    Enter("Level1");
    Frames(2);
    HeroTank* hero = BattleHero();
    ASSERT_NE(hero, nullptr);
    // Gathers the renderers before Materials first reads meshRends.
    hero->GetMeshRenders();
    const SkillDef* def = lib->Find(c.skill);
    ASSERT_NE(def, nullptr);
    BaseSkill* skill = ts::AddSkill(hero->gameObject(), *def);
    ASSERT_NE(skill, nullptr);
    Frames(1);
    // Taken after the skill is added but before it is used, so whatever is drawn while it idles
    // belongs to the baseline.
    const std::set<uint64_t> before = Showing(*hero);
    const std::vector<Material*> own = Materials(*hero);
    skill->ResetCooldown();
    skill->Activate({});
    for (float at : {0.1f, 0.5f, 0.9f}) {
      // The first wait is a quarter of 0.4 and the others are full, which adds up to 0.1, 0.5 and
      // 0.9 of the duration. A six-second skill is looked at after 0.6, 3 and 5.4 seconds.
      Seconds(c.seconds * 0.4f * (at == 0.1f ? 0.25f : 1.0f));
      std::set<uint64_t> now = Showing(*hero);
      int added = 0;
      for (uint64_t id : now) added += before.count(id) ? 0 : 1;
      if (c.tints) EXPECT_NE(Materials(*hero), own) << "at " << at << " of its time";
      else EXPECT_GT(added, 0) << "at " << at << " of its time nothing of the skill shows";
    }
    // Goes on to 1.2 times the duration plus half a second, 2.9 seconds for a two-second skill,
    // which leaves time for fading particles.
    Seconds(c.seconds * 0.3f + 0.5f);
    std::set<uint64_t> after = Showing(*hero);
    // Looks only for ids that are new since the baseline; something that was showing earlier and
    // has stopped is no failure.
    for (uint64_t id : after) EXPECT_TRUE(before.count(id)) << "a look stands on after the skill's end";
    EXPECT_EQ(Materials(*hero), own) << "the hero's own colours come back";
  }
}

}  // namespace
}  // namespace ts::testing
