/*
 * Puts tanks into a running engine and checks what damage, burning, death, skins and timed effects
 * do to them. A test usually makes a tank with MakeTank, hits it through TakeDamage or AddDoT,
 * then moves the clock on with Frames or Seconds before checking what appears or goes away later.
 * The tests share the fixture's engine and gm, whose damageGiven sums the damage shown. The last
 * test leaves tanks aside and checks the pause gate with a probe that counts its own updates.
 */
#include "battle/core/base_tank.h"

#include <gtest/gtest.h>

#include "battle/core/base_game_element.h"
#include "platform/audio/sound_manager.h"
#include "tests/battle/battle_fixture.h"

namespace ts::testing {
namespace {

class BaseTankTest : public BattleFixture {};

TEST_F(BaseTankTest, DamageFactorTruncatesWhileTheTextShowsTheRawDamage) {
  struct Case {
    float koef;
    int damage;
    int lost;
  };
  // The loss is damage times koef cut toward zero: 15 * 0.5 = 7.5 costs 7 and 3 * 1.5 = 4.5 costs
  // 4, where rounding half up would cost 8 and 5.
  const Case cases[] = {{0.5f, 15, 7}, {0.0f, 15, 0}, {1.0f, 10, 10}, {1.5f, 3, 4}, {0.3f, 1, 0}};
  int expectedGiven = 0;
  for (const Case& c : cases) {
    // A fresh tank per case keeps the losses from adding up.
    CountingTank* t = MakeTank(100);
    t->koefIncomeDamage = c.koef;
    t->TakeDamage(c.damage, nullptr);
    EXPECT_EQ(t->currentHealth, 100 - c.lost) << "koef " << c.koef << " damage " << c.damage;
    // Raw damage adds up to 15 + 15 + 10 + 3 + 1 = 44, although the tanks lose only 21 health
    // between them.
    expectedGiven += c.damage;
  }
  Frames(1);
  std::vector<GameObject*> texts = Named("FloatingText");
  // Stops here on a wrong count, because the loop pairs text i with case i. Hits that cost no
  // health still need their text.
  ASSERT_EQ(texts.size(), std::size(cases));
  for (size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(texts[i]->GetComponentInChildren<Text>()->text, std::to_string(cases[i].damage));
  EXPECT_EQ(gm->damageGiven, expectedGiven);
}

TEST_F(BaseTankTest, HitsAfterDeathAreIgnoredAndDeathRunsOnce) {
  CountingTank* t = MakeTank(20);
  Ref<GameObject> obj = &t->gameObject();
  t->TakeDamage(15, nullptr);
  t->TakeDamage(15, nullptr);
  t->TakeDamage(15, nullptr);
  EXPECT_EQ(t->deaths, 1);
  // 20 - 15 - 15 = -10: health is not clamped at zero, and a third hit that counted would make it
  // -25.
  EXPECT_EQ(t->currentHealth, -10);
  EXPECT_EQ(gm->damageGiven, 30) << "the third hit must not show or count";
  // The tank is gone after this frame, so t must not be read below; the Ref can still be tested.
  Frames(1);
  EXPECT_FALSE(obj);
}

TEST_F(BaseTankTest, WithFloatingDamageOffNothingIsShownOrSummed) {
  gm->enableFloatingDamage = false;
  CountingTank* t = MakeTank(100);
  for (int i = 0; i < 5; ++i) t->TakeDamage(10, nullptr);
  t->AddDoT(3, 2, 0.5f);
  Seconds(3);
  EXPECT_EQ(CountNamed("FloatingText"), 0);
  EXPECT_EQ(gm->damageGiven, 0);
  // Five hits take 50. The burn takes 3 at 0, 0.5, 1 and 1.5 s, which makes 12; no tick falls on
  // its end at 2 s.
  EXPECT_EQ(t->currentHealth, 100 - 50 - 12);
}

TEST_F(BaseTankTest, WreckLiesOnTheGroundWithoutRotation) {
  GameObject* wreck = engine->CreateTemplate("Wreck");
  CountingTank* t = MakeTank(5, Vector3(3, 4.5f, -2));
  t->transform().SetRotation(Quaternion::Euler(0, 70, 0));
  t->deathEffect = wreck;
  // Damage equal to the health left is enough to kill: 5 - 5 = 0.
  t->TakeDamage(5, nullptr);
  // No frame has run, so the wreck must be spawned inside TakeDamage. A count of 1 also means the
  // template of the same name is not returned.
  std::vector<GameObject*> wrecks = Named("Wreck");
  ASSERT_EQ(wrecks.size(), 1u);
  EXPECT_EQ(wrecks[0]->transform().position(), Vector3(3, 0, -2));
  EXPECT_EQ(wrecks[0]->transform().rotation(), Quaternion::identity());
}

TEST_F(BaseTankTest, TheDeathSoundIsTheSoundManagersExplosionAndKeepsToTheEffectsSwitch) {
  AudioSystem& audio = engine->AddSystem(std::make_unique<AudioSystem>(true));
  GameObject* wreck = engine->CreateTemplate("Wreck");
  wreck->AddComponent<AudioSource>();
  // Without a sound manager a death is silent; with one, its explosion plays unless muted.
  CountingTank* quiet = MakeTank(5);
  quiet->deathEffect = wreck;
  quiet->TakeDamage(5, nullptr);
  EXPECT_EQ(audio.mixer().voiceCount(), 0);
  SoundManager* sm = CreateSoundManager(*engine);
  ASSERT_TRUE(sm);
  for (bool muted : {true, false}) {
    SCOPED_TRACE(muted ? "effects off" : "effects on");
    sm->MuteSound(muted);
    CountingTank* t = MakeTank(5);
    t->deathEffect = wreck;
    // Counted anew each round, so the check looks only at the voice this death adds.
    const int before = audio.mixer().voiceCount();
    t->TakeDamage(5, nullptr);
    EXPECT_EQ(audio.mixer().voiceCount(), before + (muted ? 0 : 1));
  }
}

TEST_F(BaseTankTest, TrailsOutliveTheTankUntilFaded) {
  CountingTank* t = MakeTank(5);
  GameObject* trailObj = engine->CreateObject("Trail", &t->transform());
  trailObj->AddComponent<TrailRenderer>()->time = 0.5f;
  Ref<GameObject> trail = trailObj;
  t->TakeDamage(5, nullptr);
  Frames(2);
  ASSERT_TRUE(trail);
  EXPECT_EQ(trail->transform().parent(), nullptr);
  // 0.6 s outlasts the trail's fade time of 0.5 s, after which the detached object must remove
  // itself.
  Seconds(0.6f);
  EXPECT_FALSE(trail);
}

// Burn of 3 s every 1 s from time 0 ticks at 0, 1, 2; re-igniting at 2.5 for 3 s moves
// the end to 5.5 and keeps the first burn's damage, so ticks follow at 3, 4 and 5.
TEST_F(BaseTankTest, BurnTicksAtOnceThenEveryIntervalAndReignitingOnlyExtends) {
  // Enough health to survive the whole burn, even if ticks wrongly took 99.
  CountingTank* t = MakeTank(1000);
  std::vector<std::pair<float, int>> ticks;
  int last = t->currentHealth;
  // Logs a tick whenever health has changed since the last call. Two ticks between calls would
  // merge into one entry of 20, which the checks on count and damage would catch.
  auto record = [&] {
    if (t->currentHealth != last) {
      ticks.emplace_back(engine->time(), last - t->currentHealth);
      last = t->currentHealth;
    }
  };
  t->AddDoT(10, 3, 1);
  // Called before any frame runs, because the first tick lands inside AddDoT at time 0.
  record();
  EXPECT_TRUE(t->fireDoT);
  ASSERT_EQ(t->transform().childCount(), 1) << "flames burn on the tank";
  // 50 ms frames land exactly on the whole seconds the burn waits for.
  while (engine->time() < 2.5f) {
    Frames(1, 0.05f);
    record();
  }
  // Both the damage of 99 and the interval of 0.1 must be dropped; only the 3 s count.
  t->AddDoT(99, 3, 0.1f);
  while (engine->time() < 7.0f) {
    Frames(1, 0.05f);
    record();
  }
  ASSERT_EQ(ticks.size(), 6u);
  const float expected[] = {0, 1, 2, 3, 4, 5};
  for (size_t i = 0; i < ticks.size(); ++i) {
    // The tolerance is a little more than one 0.05 s frame.
    EXPECT_NEAR(ticks[i].first, expected[i], 0.06f) << "tick " << i;
    EXPECT_EQ(ticks[i].second, 10) << "tick " << i;
  }
  EXPECT_FALSE(t->fireDoT);
  Seconds(3.1f);
  EXPECT_EQ(t->transform().childCount(), 0) << "flames removed 3 s after the burn ends";
}

TEST_F(BaseTankTest, BurningToDeathEndsTheBurnWithTheTank) {
  CountingTank* t = MakeTank(25);
  Ref<GameObject> obj = &t->gameObject();
  t->AddDoT(10, 10, 0.5f);
  // Health goes 25, 15, 5, -5 with ticks at 0, 0.5 and 1 s, so the tank dies long before the 10 s
  // burn would end.
  Seconds(2);
  EXPECT_FALSE(obj);
  EXPECT_EQ(CountNamed("TankFire"), 0);
  // A burn sequence still running here would have outlived its tank.
  EXPECT_EQ(engine->runningSequenceCount(), 0u);
}

TEST_F(BaseTankTest, TimedSkinResetLeavesALaterSkinAlone) {
  CountingTank* t = MakeTank(10);
  auto normal = std::make_shared<Material>("normal");
  auto emp = std::make_shared<Material>("emp");
  auto invis = std::make_shared<Material>("invis");
  GameObject* hull = engine->CreateObject("Hull", &t->transform());
  GameObject* tracks = engine->CreateObject("Tracks", &t->transform());
  for (GameObject* o : {hull, tracks}) o->AddComponent<MeshRenderer>()->material = normal;
  // Called after the parts exist, since it collects their renderers and takes the material to go
  // back to.
  t->GetMeshRenders();
  ASSERT_EQ(t->meshRends.size(), 2u);
  EXPECT_EQ(t->initialMat, normal);

  t->ReplaceTankMaterialWithTimer(emp, 2);
  Seconds(1);
  tracks->GetComponent<MeshRenderer>()->material = invis;  // another skin on one part
  // 2.1 s after the swap the reset has run: the hull still wore emp and goes back to normal, while
  // the tracks had changed to invis and keep it.
  Seconds(1.1f);
  EXPECT_EQ(hull->GetComponent<MeshRenderer>()->material, normal);
  EXPECT_EQ(tracks->GetComponent<MeshRenderer>()->material, invis);
}

TEST_F(BaseTankTest, HeroSkinsIncludeTheSeparateTurret) {
  CountingTank* t = MakeTank(10);
  t->isHero = true;
  // Made without a parent, so the renderers are reachable only through t->turret, not through the
  // tank's children.
  GameObject* turret = engine->CreateObject("Turret");
  turret->AddComponent<MeshRenderer>();
  engine->CreateObject("Gun", &turret->transform())->AddComponent<MeshRenderer>();
  t->turret = &turret->transform();
  t->GetMeshRenders();
  EXPECT_EQ(t->meshRends.size(), 2u);
  t->isHero = false;
  // Emptied first, so that the zero below speaks for the second call alone.
  t->meshRends.clear();
  t->GetMeshRenders();
  EXPECT_EQ(t->meshRends.size(), 0u);
}

TEST_F(BaseTankTest, TimedEffectStopsThenGoesThreeSecondsLater) {
  CountingTank* t = MakeTank(10);
  GameObject* fx = engine->CreateTemplate("Aura");
  fx->AddComponent<ParticleSystem>()->looping = true;
  t->AddFXWithTimer(*fx, &t->transform(), 2);
  std::vector<GameObject*> auras = Named("Aura");
  ASSERT_EQ(auras.size(), 1u);
  Ref<ParticleSystem> ps = auras[0]->GetComponent<ParticleSystem>();
  Seconds(1);
  EXPECT_TRUE(ps->isEmitting());
  Seconds(1.1f);
  ASSERT_TRUE(ps);
  EXPECT_FALSE(ps->isEmitting());
  // Brings the time to 5.1 s, just past the 2 s of play plus the 3 s left for particles to die
  // out.
  Seconds(3);
  EXPECT_FALSE(ps);
}

// Counts the updates that BaseGameElement lets through, so a counter that stands still means the
// gate is closed.
class GateProbe : public Behaviour<GateProbe, BaseGameElement> {
 public:
  int frames = 0, steps = 0;
  void UpdateFrame() override { ++frames; }
  void FixedUpdateFrame() override { ++steps; }
};

TEST_F(BaseTankTest, PausedBattleSkipsPausableElements) {
  GameObject* obj = engine->CreateObject("Probe");
  Rigidbody* rb = obj->AddComponent<Rigidbody>();
  GateProbe* p = obj->AddComponent<GateProbe>();
  Frames(10);
  EXPECT_EQ(p->frames, 10);
  // Fixed steps need not match frames one to one, so only their presence is checked.
  EXPECT_GT(p->steps, 0);
  EXPECT_EQ(p->rigBody.get(), rb);
  gm->isPauseGame = true;  // the flag alone gates, whatever the time scale
  int frames = p->frames, steps = p->steps;
  Frames(10);
  EXPECT_EQ(p->frames, frames);
  EXPECT_EQ(p->steps, steps);

  rb->SetUseGravity(false);
  rb->SetVelocity(Vector3(1, 0, 2));
  // Called directly to test the body alone: pausing makes it kinematic, and resuming must give
  // back the exact velocity it had.
  p->OnPause();
  EXPECT_TRUE(rb->isKinematic());
  p->OnResume();
  EXPECT_FALSE(rb->isKinematic());
  EXPECT_EQ(rb->velocity(), Vector3(1, 0, 2));
}

}  // namespace
}  // namespace ts::testing
