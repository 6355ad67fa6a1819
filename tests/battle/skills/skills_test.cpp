// Skills: readiness and cooldown in game time, the skill buttons' aim and reload shade,
// each hero skill's effect and its end, and the skills' authored data.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "app/battle_command.h"
#include "battle/hero/fake_hero_tank.h"
#include "battle/hero/hero_params.h"
#include "battle/skills/button_skill.h"
#include "battle/skills/hero_skills.h"
#include "battle/skills/skill_builders.h"
#include "battle/weapons/missiles.h"
#include "content/json_reader.h"
#include "platform/files.h"
#include "platform/ui/canvas.h"
#include "tests/battle/enemies/enemy_fixture.h"
#include "tests/support/recording_analytics.h"

namespace ts::testing {
namespace {

// Runs skills on a hero in the enemy fixture's scene and reads their effect off the hero's
// parameters, health and layer and off the objects they create. The base fixture gives the hero
// neutral numbers, so an expected value follows from the skill alone; the derived one adds a
// button and its telegraph, so touches go through FingerVector and the touch methods into
// Activate. Time moves only through Frames and Seconds, so an effect that needs a frame or an
// expiry must be waited for before its check. The content tests feed broken JSON to the loaders
// and expect a ContentError with file and path, and one test plays whole battles.
class SkillsTest : public EnemyFixture {
 protected:
  // The frame runs before the numbers are written, so whatever the components set up in their
  // first frame is overwritten here. No shield, a damage factor of 1 and no critical hits keep the
  // sums in the tests exact.
  HeroTank* MakeSkillHero(Vector3 at, int maxHealth) {
    HeroTank* h = MakeHero(at, maxHealth);
    params = h->gameObject().AddComponent<HeroParams>();
    h->heroParams = params;
    Frames(1);
    params->health = maxHealth;
    params->energyShield = 0;
    params->koefAttackDamage = 1;
    params->chanceCritical = 0;
    h->currentHealth = maxHealth;
    return h;
  }
  template <class T>
  T* AddSkill(HeroTank& h, float cooldown = 1) {
    // The cooldown is assigned before any frame runs on the new component; T has to have a
    // cooldown member.
    T* s = h.gameObject().AddComponent<T>();
    s->cooldown = cooldown;
    return s;
  }
  HeroParams* params = nullptr;
};

// --- readiness

TEST_F(SkillsTest, CooldownRunsInGameTimeAndStopsDuringAPause) {
  HeroTank* h = MakeSkillHero({0, 0, 0}, 100);
  auto* s = AddSkill<DamageX2Skill>(*h, 2);
  // Far shorter than the cooldown, so the doubled damage is over long before the skill is ready
  // again.
  s->timeDuration = 0.1f;
  EXPECT_TRUE(s->Activate({}));
  EXPECT_FALSE(s->isReady);
  EXPECT_FALSE(s->Activate({})) << "a press during the cooldown does nothing";
  EXPECT_EQ(s->activations, 1);
  Seconds(1);
  gm->PauseGame();
  Seconds(5);
  EXPECT_FALSE(s->isReady) << "a pause stops the cooldown";
  gm->ResumeGame();
  // One second ran before the pause, so 1.9 s of the 2 s cooldown have passed here and 2.1 s after
  // the next step. Had the 5 paused seconds counted, the skill would have been ready long ago.
  Seconds(0.9f);
  EXPECT_FALSE(s->isReady);
  Seconds(0.2f);
  EXPECT_TRUE(s->isReady);
  s->Activate({});
  s->ResetCooldown();
  EXPECT_TRUE(s->isReady);
  GameManager::isHeroAlive = false;
  EXPECT_FALSE(s->Activate({})) << "a dead hero fires nothing";
  // The hero is still marked dead, so this press succeeds through the enemy flag alone.
  s->isEnemy = true;
  EXPECT_TRUE(s->Activate({})) << "an enemy's skill always fires";
}

// --- the buttons

class SkillButtonsTest : public SkillsTest {
 protected:
  // Fills the slots before building the buttons, and runs a frame before reading the button,
  // because its skill is expected to be the one in the first slot by then. The two flags show the
  // first button and hide the second.
  void Build(TypeActivateSkill kind, float cooldown) {
    hero = MakeSkillHero({0, 0, 0}, 100);
    auto* s = AddSkill<DamageX2Skill>(*hero, cooldown);
    s->timeDuration = 0.1f;
    s->typeActivate = kind;
    hero->skillSlots = {s, nullptr};
    GameObject* canvas = engine->CreateObject("BattleCanvas");
    canvas->AddComponent<Canvas>();
    BuildSkillButtons(*engine, SkillButtonsDef{}, true, false);
    Frames(1);
    button = engine->Find("ButtonSkill1")->GetComponent<ButtonSkill>();
    telegraph = engine->FindObjectOfType<CanvasDirection>();
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->skill.get(), s);
    EXPECT_EQ(engine->Find("ButtonSkill2"), nullptr) << "hidden by the level";
  }
  // Takes an offset measured in button radii, turns it into a finger position and lets the button
  // convert it back. Finger(3, 0) is a point three radii to the right and comes back as (1, 0).
  Vector2 Finger(float dx, float dy) {
    return button->FingerVector(button->startCenterPosition + Vector2(dx, dy) * button->maxRadius);
  }
  HeroTank* hero = nullptr;
  ButtonSkill* button = nullptr;
  CanvasDirection* telegraph = nullptr;
};

TEST_F(SkillButtonsTest, FingerVectorIsTheDragAsAFractionOfTheRadiusCappedAtOne) {
  Build(TypeActivateSkill::Direction, 1);
  struct Case {
    float dx, dy, x, y;
  } cases[] = {{3, 0, 1, 0}, {0.5f, 0, 0.5f, 0}, {0, -2, 0, -1}, {0.3f, 0.4f, 0.3f, 0.4f}, {0, 0, 0, 0}};
  // A drag up to one radius comes back unchanged: (0.3, 0.4) is 0.5 long. A longer one keeps its
  // direction at length 1, so (0, -2) becomes (0, -1). No drag has to give zero, not the NaN that
  // normalising a zero vector by its length would produce.
  for (const Case& c : cases) {
    Vector2 v = Finger(c.dx, c.dy);
    EXPECT_NEAR(v.x, c.x, 1e-4f) << c.dx << "," << c.dy;
    EXPECT_NEAR(v.y, c.y, 1e-4f) << c.dx << "," << c.dy;
  }
}

TEST_F(SkillButtonsTest, TelegraphShowsPerKindAndHidesOnRelease) {
  struct Case {
    TypeActivateSkill kind;
    bool arrowOnBegin, areaOnBegin, areaOnMove;
  } cases[] = {{TypeActivateSkill::Tap, false, false, false},
               {TypeActivateSkill::Direction, true, false, false},
               {TypeActivateSkill::Area, false, false, true}};
  for (const Case& c : cases) {
    // Each kind gets a fresh scene, so activations and telegraph state of the previous kind cannot
    // leak into this one.
    SetUp();
    Build(c.kind, 1);
    button->TouchBegan(Finger(2, 0));
    EXPECT_EQ(telegraph->ArrowShown(0), c.arrowOnBegin) << static_cast<int>(c.kind);
    EXPECT_EQ(telegraph->AreaShown(), c.areaOnBegin);
    button->TouchMoved(Finger(0.5f, 0.5f));
    EXPECT_EQ(telegraph->AreaShown(), c.areaOnMove);
    if (c.areaOnMove) {
      // The finger's y becomes the area image's local z. The vector (0.5, 0.5) is about 0.71 long,
      // below the cap, so the 0.5 arrives unscaled.
      EXPECT_NEAR(telegraph->imageAreaDirection->localPosition().z, 0.5f, 1e-4f);
    }
    // Letting go outside the button still fires, for a tap as well as for an aimed skill; the
    // distance is only capped.
    button->TouchEnded(Finger(3, 0));
    EXPECT_FALSE(telegraph->ArrowShown(0));
    EXPECT_FALSE(telegraph->AreaShown());
    EXPECT_EQ(button->skill->activations, 1);
    TearDown();
  }
  // gtest calls TearDown once more after the test body, so there has to be a scene for it to take
  // down.
  SetUp();
}

TEST_F(SkillButtonsTest, ReloadShadeShrinksInGameTimeAndBlocksPresses) {
  RecordingAnalytics analytics;
  Build(TypeActivateSkill::Direction, 4);
  // The analytics event carries this name, so it is set before the first press.
  button->skill->skillName = "DamageX2Skill";
  button->TouchBegan(Finger(0, 0));
  button->TouchEnded(Finger(0, 0));
  ASSERT_TRUE(button->isReloading);
  const AnalyticsParameters named{{"Name", "DamageX2Skill"}};
  EXPECT_EQ(analytics.All("SkillActivated"), (std::vector<AnalyticsParameters>{named}));
  EXPECT_TRUE(button->reloadImage->gameObject().activeSelf());
  Seconds(1);
  // One of four seconds has passed, which leaves 3/4 of the shade. The tolerance of 0.02 stands
  // for 0.08 s of cooldown and absorbs the length of a frame.
  EXPECT_NEAR(button->reloadImage->fillAmount, 0.75f, 0.02f);
  gm->PauseGame();
  Seconds(3);
  EXPECT_NEAR(button->reloadImage->fillAmount, 0.75f, 0.02f) << "the shade stands still in a pause";
  gm->ResumeGame();
  // A whole press during the reload: it may neither show the arrow, nor activate the skill, nor
  // send an event.
  button->TouchBegan(Finger(1, 0));
  EXPECT_FALSE(telegraph->ArrowShown(0)) << "a reloading button shows no aim";
  button->TouchEnded(Finger(1, 0));
  EXPECT_EQ(button->skill->activations, 1);
  EXPECT_EQ(analytics.All("SkillActivated").size(), 1u) << "a refused press sends nothing";
  // With the second before the pause this makes 4.1 s of game time, just past the cooldown of 4 s.
  Seconds(3.1f);
  EXPECT_FALSE(button->isReloading);
  EXPECT_FALSE(button->reloadImage->gameObject().activeSelf());
  button->TouchBegan(Finger(1, 0));
  button->TouchEnded(Finger(1, 0));
  EXPECT_EQ(button->skill->activations, 2);
  // Three presses were made but only two were accepted, hence two events.
  EXPECT_EQ(analytics.All("SkillActivated"), (std::vector<AnalyticsParameters>{named, named}));
}

// --- hero skills

TEST_F(SkillsTest, RepairHealsEachSecondStartingAtOnceAndNeverBeyondTheMaximum) {
  HeroTank* h = MakeSkillHero({0, 0, 0}, 1234);
  auto* s = AddSkill<RepairSkill>(*h, 30);
  // 15 percent of 1234 is 185.1, applied as 185 whole points: 100 becomes 285, then 470, then 655.
  // A duration of 3 gives ticks at 0, 1 and 2 seconds and none at 3.
  s->healthPercentage = 15;
  s->timeDuration = 3;
  h->currentHealth = 100;
  Frames(1);
  s->Activate({});
  Frames(1);
  EXPECT_EQ(h->currentHealth, 285);
  Seconds(1);
  EXPECT_EQ(h->currentHealth, 470);
  Seconds(1);
  EXPECT_EQ(h->currentHealth, 655);
  Seconds(3);
  EXPECT_EQ(h->currentHealth, 655) << "three ticks only";
  // A tick of 185 would lead to 1385 here, so the very first one already meets the maximum of
  // 1234.
  h->currentHealth = 1200;
  s->ResetCooldown();
  s->Activate({});
  Seconds(3);
  EXPECT_EQ(h->currentHealth, 1234);
}

TEST_F(SkillsTest, AbsorbShieldTakesBackItsWholeGrantAndItsBubbleGoesWhenBroken) {
  HeroTank* h = MakeSkillHero({0, 0, 0}, 1000);
  GameObject* bubble = engine->CreateTemplate("Bubble");
  auto* s = AddSkill<AbsorbShieldSkill>(*h, 30);
  s->healthKoef = 0.3f;
  s->timeDuration = 5;
  s->fxPrefab = bubble;
  // A shield the hero already has is added to, not replaced: 50 + 0.3 x 1000 = 350.
  params->energyShield = 50;
  s->Activate({});
  EXPECT_EQ(params->energyShield, 350);
  // A Ref turns false once its object is destroyed, which is how the bubble's end is observed; a
  // raw pointer could not be tested after that.
  Ref<GameObject> fx = s->fx;
  h->TakeDamage(100, nullptr);
  EXPECT_EQ(params->energyShield, 250);
  EXPECT_EQ(h->currentHealth, 1000);
  Seconds(5.1f);
  // The end takes back the full 300 although 100 of the shield was used up: 250 - 300 stops at
  // zero instead of going to -50. The 50 from before the skill are therefore gone too.
  EXPECT_EQ(params->energyShield, 0);
  EXPECT_FALSE(fx) << "the bubble goes with the time";

  s->ResetCooldown();
  s->Activate({});
  fx = s->fx;
  // The shield now starts from 0 and holds 300, so 50 of the 350 points get through to the health.
  // When the time runs out later, taking back 300 from an empty shield must still leave 0.
  h->TakeDamage(350, nullptr);
  Frames(2);
  EXPECT_FALSE(fx) << "a broken shield's bubble goes at once";
  EXPECT_EQ(h->currentHealth, 950);
  Seconds(5.1f);
  EXPECT_EQ(params->energyShield, 0);
}

TEST_F(SkillsTest, EnrageRaisesDamageAndSpeedAndTheDamageTakenUntilItEnds) {
  HeroTank* h = MakeSkillHero({0, 0, 0}, 1000);
  auto* s = AddSkill<EnrageSkill>(*h, 30);
  // No values are set here, so the test pins the skill's defaults: damage x 1.5, attack speed x
  // 1.25, damage taken x 1.25 and an end within 10.1 s. A hit of 100 therefore costs 125 health.
  s->Activate({});
  EXPECT_FLOAT_EQ(params->koefAttackDamage, 1.5f);
  EXPECT_FLOAT_EQ(params->attackSpeed, 1.25f);
  h->TakeDamage(100, nullptr);
  EXPECT_EQ(h->currentHealth, 875);
  Seconds(10.1f);
  // Undoing a factor in floating point may leave a rounding error, so the end values are compared
  // with a small tolerance.
  EXPECT_NEAR(params->koefAttackDamage, 1, 1e-5f);
  EXPECT_NEAR(params->attackSpeed, 1, 1e-5f);
  EXPECT_NEAR(h->koefIncomeDamage, 1, 1e-5f);
}

TEST_F(SkillsTest, OverlappingDoubleDamageStacksAndEachEndUndoesOne) {
  HeroTank* h = MakeSkillHero({0, 0, 0}, 1000);
  auto* s = AddSkill<DamageX2Skill>(*h, 1);
  // Longer than the cooldown of 1 s, which is what lets two activations overlap.
  s->timeDuration = 3;
  s->Activate({});
  Seconds(1.5f);
  s->Activate({});
  EXPECT_FLOAT_EQ(params->koefAttackDamage, 4);
  // The presses came at 0 and 1.5 s. At 3.1 s only the first has ended, so 4 drops to 2; at 4.6 s
  // the second has ended as well. An end that simply wrote 1 back would cancel the one still
  // running.
  Seconds(1.6f);
  EXPECT_FLOAT_EQ(params->koefAttackDamage, 2);
  Seconds(1.5f);
  EXPECT_FLOAT_EQ(params->koefAttackDamage, 1);
}

TEST_F(SkillsTest, InvisibilitySendsEnemiesAfterADecoyAndBack) {
  GameObject* decoy = engine->CreateTemplate("Decoy");
  // The template already carries the decoy's layer and component, because the skill expects to
  // find a FakeHeroTank on the copy it makes.
  decoy->SetLayer(LayerMask::NameToLayer("FakeHero"));
  decoy->AddComponent<FakeHeroTank>();
  HeroTank* h = MakeSkillHero({0, 0, -8}, 1000);
  auto* s = AddSkill<InvisibilitySkill>(*h, 30);
  s->clonePrefab = decoy;
  const float speed = params->moveSpeed;
  EnemyTank* enemy = Spawn<EnemyTank>("LineTank", {0, 0, -16});
  Frames(2);
  s->Activate({});
  ASSERT_TRUE(s->fakeHero);
  EXPECT_EQ(gm->enemyTarget.get(), s->fakeHero.get());
  EXPECT_EQ(h->gameObject().layer(), LayerMask::NameToLayer("Invisible"));
  EXPECT_FLOAT_EQ(params->moveSpeed, speed * 1.25f);
  // Fails only when the hero has meshes and the decoy has none; a hero without meshes leaves
  // nothing to compare.
  EXPECT_FALSE(s->fakeHero->meshRends.empty() && !h->meshRends.empty()) << "the decoy wears the hero's meshes";
  (void)enemy;
  Ref<FakeHeroTank> fake = s->fakeHero;
  // No duration was set, so the skill's default has to run out within these 6.1 s.
  Seconds(6.1f);
  EXPECT_EQ(gm->enemyTarget.get(), h);
  EXPECT_EQ(h->gameObject().layer(), LayerMask::NameToLayer("Hero"));
  EXPECT_NEAR(params->moveSpeed, speed, 1e-4f);
  EXPECT_FALSE(fake) << "the decoy removes itself";
}

TEST_F(SkillsTest, TeleportLandsOnWalkableGroundAlongTheDragOrStaysWithoutOne) {
  struct Case {
    Vector3 from;
    Vector2 drag;
    const char* what;
  } cases[] = {
      {{0, 0, -8}, {0.3f, 0}, "open ground: the full distance whatever the drag's length"},
      {{0, 0, -8}, {0, 0}, "no direction: set down where it stands"},
      {{14, 0, -8}, {1, 0}, "towards the edge 6 units away: the edge"},
      {{0, 0, -4}, {0, 1}, "onto the wall: beside it, not inside"},
  };
  // The jump is 10 units long and the drag supplies only its direction, so a drag of 0.3 from x =
  // 0 still ends at x = 10.
  for (const Case& c : cases) {
    SetUp();
    HeroTank* h = MakeSkillHero(c.from, 100);
    auto* s = AddSkill<TeleportSkill>(*h, 1);
    s->Activate(c.drag);
    Frames(1);
    Vector3 p = h->transform().position();
    EXPECT_NEAR(p.y, 0, 1e-3f) << c.what;
    // The cases are told apart by their data: no drag, a start at x = 14, an upward drag, and the
    // open ground as the rest. A new case has to fit one of these branches or get its own.
    if (c.drag.magnitude() == 0) {
      EXPECT_NEAR((p - c.from).magnitude(), 0, 0.5f) << c.what;
    } else if (c.from.x == 14) {
      // 14 + 10 = 24 lies beyond the ground, which ends at x = 20, so the hero has to be set down
      // close to the edge but not past it.
      EXPECT_GT(p.x, 17) << c.what;
      EXPECT_LT(p.x, 20.01f) << c.what;
    } else if (c.drag.y > 0) {
      // -4 + 10 = 6 is the middle of the wall between z = 5.5 and 6.5. Landing on either side is
      // accepted; the next check rules out a hero that barely moved.
      EXPECT_TRUE(p.z < 5.5f || p.z > 6.5f) << c.what << " z=" << p.z;
      EXPECT_GT(p.z, 2) << c.what;
    } else {
      EXPECT_NEAR(p.x, 10, 0.2f) << c.what;
      EXPECT_NEAR(p.z, -8, 0.2f) << c.what;
    }
    TearDown();
  }
  // Leaves a scene for gtest's own TearDown, as in the telegraph test.
  SetUp();
}

TEST_F(SkillsTest, EmpStunsEnemiesAndStopsMissilesWithinItsRadiusOnly) {
  HeroTank* h = MakeSkillHero({0, 0, -8}, 1000);
  auto* s = AddSkill<EMPSkill>(*h, 1);
  s->radius = 7;
  GameObject* ring = engine->CreateTemplate("Ring");
  // A scale other than 1 shows whether the skill sets the ring's scale or multiplies it: the 7
  // expected below is the radius itself, not 2 x 7.
  ring->transform().SetLocalScale({2, 2, 2});
  gm->empMainFX = ring;
  // With the hero at z = -8 and a radius of 7, this tank stands 4 units away and the next one 12.
  // Of the missiles, one is about 3 units away and the other about 16.
  EnemyTank* near = Spawn<EnemyTank>("LineTank", {4, 0, -8});
  EnemyTank* far = Spawn<EnemyTank>("LineTank", {-12, 0, -8});
  Ref<HomingMissile> close = Instantiate(*dynamic_cast<HomingMissile*>(FindProjectileTemplate("HeroSeeker")),
                                         Vector3{0, 1, -5}, Quaternion::identity());
  Ref<HomingMissile> away = Instantiate(*dynamic_cast<HomingMissile*>(FindProjectileTemplate("HeroSeeker")),
                                        Vector3{0, 1, 8}, Quaternion::identity());
  // Both are copies of a hero's missile, so they are moved to the enemy bullets' layer to count as
  // targets.
  close->gameObject().SetLayer(LayerMask::NameToLayer("EnemyBullets"));
  away->gameObject().SetLayer(LayerMask::NameToLayer("EnemyBullets"));
  Frames(2);
  s->Activate({});
  EXPECT_EQ(near->emp, 1);
  EXPECT_TRUE(near->isRooted);
  EXPECT_EQ(far->emp, 0);
  EXPECT_EQ(s->lastEnemiesHit, 1);
  EXPECT_TRUE(close->engineDisabled);
  // The far missile may be gone by now, which is fine; only one that still exists with its engine
  // off is a failure.
  EXPECT_FALSE(away && away->engineDisabled);
  GameObject* shown = nullptr;
  // The skill does not hand back the ring it made, so it is looked up by the start of its name,
  // leaving out the template, whose name starts the same way.
  for (GameObject* go : engine->AllObjects())
    if (go->name.rfind("Ring", 0) == 0 && !go->isTemplate()) shown = go;
  ASSERT_NE(shown, nullptr);
  EXPECT_FLOAT_EQ(shown->transform().localScale().x, 7) << "a radius other than 10 scales the ring";
  Seconds(5.1f);
  EXPECT_EQ(near->emp, 0);
}

TEST(ReflectBarrier, TurnsBulletsLikeAMirrorAtTheTouchingPoint) {
  struct Case {
    Vector3 v, p, expected;
  } cases[] = {
      {{0, 0, -10}, {0, 0, 1.5f}, {0, 0, 10}},   // straight at the centre: back along its line
      {{0, 0, -10}, {0, 0, 0.5f}, {0, 0, 10}},   // near the centre too
      {{-10, 0, 0}, {1, 0, 1}, {0, 0, 10}},      // at 45 degrees: turned by a right angle
      {{0, 0, -10}, {2, 0, 0}, {0, 0, -10}},     // grazing the side: goes on
  };
  for (const Case& c : cases) {
    // The mirror's normal n runs from the centre to the touching point, and the result is v -
    // 2(v.n)n. For v = (-10, 0, 0) at (1, 0, 1), v.n is about -7.07, which turns the bullet to (0,
    // 0, 10). For the grazing case v.n is 0 and nothing changes.
    Vector3 r = ReflectBarrier::Reflect(c.v, c.p, {0, 0, 0});
    EXPECT_NEAR(r.x, c.expected.x, 1e-4f);
    EXPECT_NEAR(r.z, c.expected.z, 1e-4f);
  }
}

TEST_F(SkillsTest, ReflectBarrierSendsBulletsBackAsTheHerosButLetsMissilesPass) {
  HeroTank* h = MakeSkillHero({0, 0, -8}, 1000);
  params->koefAttackDamage = 2;
  GameObject* barrierObj = engine->CreateObject("Barrier");
  barrierObj->transform().SetPosition({0, 0, -8});
  auto* barrier = barrierObj->AddComponent<ReflectBarrier>();
  BaseBullet* heroBullet = FindProjectileTemplate("HeroBullet");
  ASSERT_NE(heroBullet, nullptr);
  barrier->reflectedBulletPrefab = heroBullet;
  // Puts a bullet 2 units in front of the barrier, flying towards it, and reports the contact by
  // hand, so the outcome does not depend on the physics step finding it. The velocity is set again
  // after the frame, so any change made to it during that frame does not matter.
  auto shoot = [&](const char* tag) {
    GameObject* b = engine->CreateObject("Incoming");
    b->tag = tag;
    b->transform().SetPosition({0, 1, -6});
    auto* rb = b->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetVelocity({0, 0, -10});
    auto* col = b->AddComponent<SphereCollider>();
    b->AddComponent<BaseBullet>();
    Frames(1);
    rb->SetVelocity({0, 0, -10});
    barrier->OnTriggerEnter(*col);
    return Ref<GameObject>(b);
  };
  Ref<GameObject> missile = shoot("Missile");
  Frames(1);
  EXPECT_TRUE(missile) << "missiles pass";
  Ref<GameObject> bullet = shoot("Untagged");
  BaseBullet* back = nullptr;
  // The reflected bullet is a new object made from the hero's prefab, not the incoming one turned
  // round, so anything named "Incoming" or about to be destroyed is skipped.
  for (BaseBullet* b : engine->FindObjectsOfType<BaseBullet>())
    if (b->gameObject().name != "Incoming" && !engine->IsDestroyPending(*b)) back = b;
  ASSERT_NE(back, nullptr);
  EXPECT_GT(back->transform().forward().z, 0.99f) << "sent back";
  // The new bullet takes the hero's damage factor of 2 on top of its prefab's damage, whatever the
  // incoming bullet carried.
  EXPECT_EQ(back->damage, heroBullet->damage * 2);
  Frames(1);
  EXPECT_FALSE(bullet);
  (void)h;
}

TEST_F(SkillsTest, HexHitsAppearOnTheShieldTowardsWhatTouchedIt) {
  GameObject* hexTmpl = engine->CreateTemplate("Hex");
  GameObject* shield = engine->CreateObject("Shield");
  shield->transform().SetPosition({0, 0, 0});
  auto* gen = shield->AddComponent<DefenseHexesFXGenerator>();
  gen->fxPrefab = hexTmpl;
  GameObject* other = engine->CreateObject("Shot");
  other->transform().SetPosition({5, 0, 0});
  auto* col = other->AddComponent<SphereCollider>();
  gen->OnTriggerEnter(*col);
  ASSERT_EQ(shield->transform().childCount(), 1);
  // The shot is 5 units away, yet the hex sits 2 units out in the same direction. The shield
  // stands at the origin, so the world position is the offset itself.
  Vector3 p = shield->transform().GetChild(0)->position();
  EXPECT_NEAR(p.x, 2, 1e-4f) << "no further than 2 from the centre";
}

// --- authored data

SkillLibrary ParseText(const std::string& text) {
  // The node receives the shared document, a pointer to its root, the file name used in errors and
  // an empty path, so reported paths start at the root, as in /skills/0/kind.
  auto j = std::make_shared<nlohmann::json>(nlohmann::json::parse(text));
  return ParseSkillLibrary(JsonNode(j, j.get(), std::make_shared<std::string>("skills/skills.json"), ""));
}

TEST(SkillContent, ShippedSkillsLoadAndBadOnesNameFileAndPath) {
  SkillLibrary lib = LoadSkillLibrary(ContentDir());
  ASSERT_NE(lib.Find("RepairSkill"), nullptr);
  EXPECT_TRUE(lib.Find("RepairSkill")->built);
  ASSERT_NE(lib.Find("MineSkill"), nullptr);
  EXPECT_TRUE(lib.Find("MineSkill")->built);
  EXPECT_EQ(SkillKinds().size(), 15u) << "every skill kind of the game is known";
  // Checks the entries that exist; a kind with no entry in the shipped file passes this loop.
  for (const char* kind : {"AirDropSkill", "AirSupportSkill", "BlindnessSkill", "MineSkill", "PowerWaveSkill",
                           "PowerChargeSkill"})
    for (const SkillDef& d : lib.skills)
      if (d.kind == kind) EXPECT_TRUE(d.built) << kind;
  struct Case {
    const char* json;
    const char* path;
  } cases[] = {
      {R"({"skills":[{"name":"A","kind":"RepairSkill","title":"A","cooldown":-1}]})", "/skills/0/cooldown"},
      {R"({"skills":[{"name":"A","kind":"NoSkill","title":"A","cooldown":1}]})", "/skills/0/kind"},
      {R"({"skills":[{"name":"A","kind":"EMPSkill","title":"A","cooldown":1,"params":{"radius":-3}}]})",
       "/skills/0/params/radius"},
      {R"({"skills":[{"name":"A","kind":"RepairSkill","title":"A","cooldown":1,"params":{"effectRepairPrefab":"X"}}]})",
       "/skills/0/params/effectRepairPrefab"},
      {R"({"skills":[{"name":"A","kind":"AirDropSkill","title":"A","cooldown":1,"params":{"dropBox":"Crate"}}]})",
       "/skills/0/params/dropBox"},
      {R"({"skills":[{"name":"A","kind":"AirSupportSkill","title":"A","cooldown":1,"params":{"airSupportExp":"boom"}}]})",
       "/skills/0/params/airSupportExp"},
      {R"({"skills":[{"name":"A","kind":"MineSkill","title":"A","cooldown":1,"params":{"countMines":2.5}}]})",
       "/skills/0/params/countMines"},
      {R"({"skills":[{"name":"A","kind":"MineSkill","title":"A","cooldown":1,"icon":"no-such-sprite"}]})",
       "/skills/0/icon"},
  };
  // Each record has one wrong value, so the reported path has to lead to exactly that field: a
  // negative number, an unknown kind, prefab or sprite, or a count that is not whole.
  for (const Case& c : cases) {
    try {
      ParseText(c.json);
      ADD_FAILURE() << c.json;
    } catch (const ContentError& e) {
      EXPECT_EQ(e.file(), "skills/skills.json");
      EXPECT_EQ(e.path(), c.path) << e.what();
    }
  }
}

TEST(SkillContent, ASkillDroppingAnUnknownProjectileIsAnErrorNamingSkillsJson) {
  TempDir dir;
  std::filesystem::copy(ContentDir(), dir.path(), std::filesystem::copy_options::recursive);
  std::ifstream in(dir.path() / "skills" / "skills.json");
  std::stringstream text;
  text << in.rdbuf();
  // The same file is written again below, so the reader is closed first.
  in.close();
  std::string s = text.str();
  // The length 10 covers the name with both quotes. If the shipped file no longer names HeroMine,
  // find returns npos and replace throws std::out_of_range, so the test fails rather than checking
  // unchanged content.
  s.replace(s.find("\"HeroMine\""), 10, "\"NoMine\"");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the check reads the file.
  std::ofstream(dir.path() / "skills" / "skills.json") << s;
  try {
    CheckHeroSkills(dir.path());
    ADD_FAILURE() << "accepted";
  } catch (const ContentError& e) {
    EXPECT_EQ(e.file(), "skills/skills.json");
    // Only the end of the path is compared, because the skill's index depends on its place in the
    // shipped file.
    EXPECT_NE(e.path().find("/params/minePrefab"), std::string::npos) << e.path();
  }
}

TEST(SkillContent, AHeroNamingAnUnknownSkillIsAnErrorNamingHeroesJson) {
  TempDir dir;
  std::filesystem::copy(ContentDir(), dir.path(), std::filesystem::copy_options::recursive);
  std::ifstream in(dir.path() / "heroes.json");
  std::stringstream text;
  text << in.rdbuf();
  in.close();
  std::string s = text.str();
  // Replaces the first mention only, 13 characters with the quotes. The path expected below relies
  // on it being the first skill of the first hero, so reordering heroes.json changes the result.
  s.replace(s.find("\"RepairSkill\""), 13, "\"NoSuchSkill\"");
  std::ofstream(dir.path() / "heroes.json") << s;
  try {
    CheckHeroSkills(dir.path());
    ADD_FAILURE() << "accepted";
  } catch (const ContentError& e) {
    EXPECT_EQ(e.file(), "heroes.json");
    EXPECT_EQ(e.path(), "/heroes/0/skills/0");
  }
}

// --- end to end

TEST(SkillsBattle, TheBotUsesBothSkillsOfTwoTanksAndRepeatsForASeed) {
  // Drops the two fields that depend on the machine's speed and joins the rest with single spaces,
  // so two runs can be compared as text.
  auto strip = [](const std::string& l) {
    std::istringstream w(l);
    std::string o;
    for (std::string x; w >> x;)
      if (x.rfind("wall_ms=", 0) != 0 && x.rfind("realtime_x=", 0) != 0) o += x + " ";
    return o;
  };
  for (const char* tank : {"Tank1", "Tank3"}) {
    std::map<std::string, int> used;
    std::string firstLine;
    for (unsigned seed : {1u, 2u, 3u}) {
      TempDir data;
      GlobalOptions opts;
      opts.dataDir = data.path().string();
      opts.seed = seed;
      BattleOptions b;
      b.level = 5;
      b.tank = tank;
      b.pilot = "bot";
      b.atEnd = [&](Engine&) {
        // Adds up over the three seeds, so a skill the bot leaves alone in one battle can still
        // appear through another.
        for (const auto& [title, n] : HeroSkillActivationsByTitle()) used[title] += n;
      };
      std::ostringstream out, err;
      ASSERT_EQ(RunBattle(opts, b, out, err), 0) << err.str();
      EXPECT_NE(out.str().find(" skills="), std::string::npos);
      if (seed == 1) firstLine = out.str();
    }
    std::string seen;
    for (const auto& [title, n] : used) seen += title + "=" + std::to_string(n) + " ";
    EXPECT_EQ(used.size(), 2u) << tank << " used " << seen;
    // A fresh data folder, so nothing the first battle saved can influence the repeat.
    TempDir data;
    GlobalOptions opts;
    opts.dataDir = data.path().string();
    opts.seed = 1;
    // The pilot is left at its default here; the comparison below therefore also needs that
    // default to play like the "bot" named above.
    BattleOptions b;
    b.level = 5;
    b.tank = tank;
    std::ostringstream again, err;
    ASSERT_EQ(RunBattle(opts, b, again, err), 0);
    EXPECT_EQ(strip(firstLine), strip(again.str())) << "the same seed gives the same battle";
  }
}

}  // namespace
}  // namespace ts::testing

namespace ts::testing {
namespace {

// The bot looks for skill buttons through ButtonSkill::All; it must give what
// FindObjectsOfType gives, in the same order, whatever happened to the buttons.
TEST_F(SkillButtonsTest, AllButtonsAreThoseFindObjectsOfTypeGivesInItsOrder) {
  Build(TypeActivateSkill::Tap, 1);
  auto same = [&](const char* when) {
    // Compares whole vectors, so a different order fails just as a missing button does.
    EXPECT_EQ(ButtonSkill::All(*engine), engine->FindObjectsOfType<ButtonSkill>()) << when;
  };
  same("built");
  GameObject* tmpl = engine->CreateTemplate("ButtonTemplate");
  tmpl->AddComponent<ButtonSkill>();
  GameObject* copy = engine->Instantiate(button->gameObject());
  GameObject* early = engine->CreateObject("Early");
  early->AddComponent<ButtonSkill>();
  early->AddComponent<ButtonSkill>()->SetEnabled(false);  // disabled ones are found too
  Frames(1);
  same("copied, added, one disabled, one in a template");
  // The built button, its copy and the two on "Early", of which one is disabled; the one on the
  // template does not count.
  EXPECT_EQ(ButtonSkill::All(*engine).size(), 4u);
  copy->SetActive(false);
  same("a copy deactivated");
  engine->Destroy(early);
  same("destruction pending");
  Frames(1);
  same("destroyed");
  copy->SetActive(true);
  same("reactivated");
  // Both buttons of "Early" went with their object, which leaves the original and the reactivated
  // copy.
  EXPECT_EQ(ButtonSkill::All(*engine).size(), 2u);
}

}  // namespace
}  // namespace ts::testing
