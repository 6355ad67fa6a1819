// The charging boss on the small arena: its salvo, the row of dashes with their mines,
// the barrage at the middle and its aim, and what disorientation does to them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "battle/bosses/boss_builders.h"
#include "battle/bosses/charge_boss.h"
#include "battle/core/boss_mark.h"
#include "battle/skills/field_skills.h"
#include "battle/weapons/artillery_strike.h"
#include "platform/log.h"
#include "platform/nav/nav_mesh_agent.h"
#include "tests/battle/enemies/enemy_fixture.h"

namespace ts::testing {
namespace {

using SE = EnemyTank::StatusEffect;

// Drives the charging boss on the enemy fixture and reads the counters and flags it keeps:
// telegraphs, dashes, mine drops, strikes and cooldowns. Most tests switch off one special so that
// the other can be watched alone, by a very long cooldown, a null skill or a charge distance of
// zero. They then step the engine with RunUntil and check what has changed. Tests with a table of
// cases rebuild the whole battle for each case. The last test needs no battle and checks the skill
// names given in enemy definitions.
float Yaw(Quaternion q) {
  const Vector3 f = q * Vector3::forward();
  return std::atan2(f.x, f.z) * 57.29578f;
}
// Wraps a difference of two yaws into the range from -180 up to but not including 180. For 10 and
// 350 it is -340 + 540 = 200, less 180, so 20. Adding 540 keeps the value given to fmod positive
// for differences down to -540, and yaws from atan2 differ by 360 at most.
float YawDiff(float a, float b) { return std::fmod(a - b + 540.0f, 360.0f) - 180.0f; }

class ChargeBossTest : public EnemyFixture {
 protected:
  // Returns the time spent, not whether the condition came true, so callers assert the condition
  // afterwards. The predicate is checked before each frame: one that already holds costs no time,
  // and one with side effects samples the state once a frame.
  float RunUntil(const std::function<bool()>& pred, float limit = 30) {
    const float t0 = engine->time();
    while (!pred() && engine->time() - t0 < limit) Frames(1);
    return engine->time() - t0;
  }
  ChargeBoss* Boss(Vector3 at) {
    ChargeBoss* b = Spawn<ChargeBoss>("Juggernaut", at);
    return b;
  }
  std::vector<ArtilleryStrike*> Strikes() const {
    std::vector<ArtilleryStrike*> out;
    for (ArtilleryStrike* s : engine->FindObjectsOfType<ArtilleryStrike>())
      if (!engine->IsDestroyPending(*s)) out.push_back(s);
    return out;
  }
};

TEST_F(ChargeBossTest, TemplateCarriesItsSkillsTelegraphAndBossMark) {
  ChargeBoss* boss = Boss({-12, 0, -12});
  ASSERT_NE(boss, nullptr);
  // These are assertions because the lines below dereference both skills.
  ASSERT_TRUE(boss->chargeSkill);
  ASSERT_TRUE(boss->minesSkill);
  EXPECT_TRUE(boss->chargeSkill->isEnemy);
  EXPECT_TRUE(boss->minesSkill->isEnemy);
  ASSERT_TRUE(boss->chargeSkill->enemyTelegraphSprite);
  EXPECT_EQ(&boss->chargeSkill->enemyTelegraphSprite->transform().parent()->gameObject(), &boss->gameObject())
      << "the copy's telegraph is its own, not the template's";
  EXPECT_TRUE(boss->artBullet && boss->artBullet->gameObject().GetComponent<ArtilleryStrike>());
  EXPECT_GE(boss->chargeInRowCount, 1);
  ASSERT_NE(boss->gameObject().GetComponent<BossMark>(), nullptr);
  EXPECT_EQ(boss->gameObject().GetComponent<BossMark>()->displayName, "Juggernaut");
}

TEST_F(ChargeBossTest, SalvoIsThreeShellsInAFanAndThreePelletsAndNothingWhileCharging) {
  MakeHero({0, 0, -2});
  ChargeBoss* boss = Boss({-12, 0, -12});
  Frames(1);
  // Clears away whatever the first frame fired, and the extra frame lets the destruction take
  // effect, so the counts below belong to the direct calls of Shoot.
  for (BaseBullet* b : Bullets()) Destroy(&b->gameObject());
  Frames(1);
  boss->inCharge = true;
  boss->Shoot();
  EXPECT_TRUE(Bullets().empty()) << "no salvo during a charge";
  boss->inCharge = false;
  boss->Shoot();
  std::vector<BaseBullet*> shells, pellets;
  for (BaseBullet* b : Bullets())
    (b->gameObject().name.find("Pellet") != std::string::npos ? pellets : shells).push_back(b);
  ASSERT_EQ(shells.size(), 3u);
  EXPECT_EQ(pellets.size(), 3u);
  // The middle shell sits 0.8 ahead along the aim, the outer ones 0.8 to either side,
  // turned by one degree; all at height 1 over the muzzle.
  const Vector3 m = boss->spawnerBulletTransform->position();
  // The expected origin takes x and z from the muzzle but a fixed height of 1.
  const Vector3 p(m.x, 1, m.z);
  // Sorted by yaw, the shell between the two outer ones lands at index 1, and its rotation gives
  // the aim the others are measured against.
  std::sort(shells.begin(), shells.end(), [&](BaseBullet* a, BaseBullet* b) {
    return YawDiff(Yaw(a->transform().rotation()), 0) < YawDiff(Yaw(b->transform().rotation()), 0);
  });
  const Quaternion aim = shells[1]->transform().rotation();
  EXPECT_NEAR(Vector3::Distance(shells[1]->transform().position(), p + (aim * Vector3::forward()) * 0.8f), 0, 1e-3f);
  for (int side : {0, 2}) {
    const float turn = YawDiff(Yaw(shells[size_t(side)]->transform().rotation()), Yaw(aim));
    EXPECT_NEAR(std::fabs(turn), 1, 1e-2f);
    // The sign ties place to turn: a shell turned to the right must also sit on the right, so
    // shells that cross over fail even at the correct distance.
    const Vector3 off = (aim * Vector3::right()) * 0.8f * (turn > 0 ? 1.0f : -1.0f);
    EXPECT_NEAR(Vector3::Distance(shells[size_t(side)]->transform().position(), p + off), 0, 1e-3f);
  }
  for (BaseBullet* b : pellets) {
    EXPECT_NEAR(Vector3::Distance(b->transform().position(), p), 0, 1e-3f);
    // Pellets start at the muzzle point itself and may stray 7 degrees to either side; the 0.01 is
    // for rounding.
    EXPECT_LE(std::fabs(YawDiff(Yaw(b->transform().rotation()), Yaw(aim))), 7.01f);
  }
}

TEST_F(ChargeBossTest, BarrageStrikesLandFiveToTwelveAheadOfATargetAtSpeedTenScatteredUpToNine) {
  HeroTank* hero = MakeHero({-12, 0, -12});
  auto* rb = hero->gameObject().GetComponent<Rigidbody>();
  // The body is made dynamic and weightless so that it can carry a level velocity of 10, which the
  // boss's prediction reads.
  rb->SetIsKinematic(false);
  rb->SetUseGravity(false);
  rb->SetVelocity({10, 0, 0});
  ChargeBoss* boss = Boss({12, 0, -12});
  Frames(1);
  // The velocity is set again because the frame just run may have changed it. No frame passes
  // during the loop, so the target's position stays the same for the 400 strikes.
  rb->SetVelocity({10, 0, 0});
  const Vector3 tp = rb->position();
  float minAhead = 1e9f, maxAhead = -1e9f, maxScatter = 0, sumAhead = 0;
  const int n = 400;
  for (int i = 0; i < n; ++i) {
    BaseBullet* s = boss->ArtilleryShoot();
    ASSERT_NE(s, nullptr);
    const Vector3 at = s->transform().position();
    EXPECT_NEAR(at.y, 0, 1e-4f);
    // Within 9 of the predicted point, which lies 5 to 12 ahead on the target's line.
    const float ahead = at.x - tp.x;
    // Clamping picks the point of the 5 to 12 stretch nearest to the strike, so the scatter
    // measured is the least that could explain it. A strike 15 ahead and 4 aside is measured from
    // 12 and gives 5; one 8 ahead and 4 aside gives 4.
    const float t = std::clamp(ahead, 5.0f, 12.0f);
    const float scatter = Vector3::Distance(Vector3(at.x, 0, at.z), Vector3(tp.x + t, 0, tp.z));
    maxScatter = std::max(maxScatter, scatter);
    minAhead = std::min(minAhead, ahead);
    maxAhead = std::max(maxAhead, ahead);
    sumAhead += ahead;
    Destroy(&s->gameObject());
  }
  EXPECT_LT(maxScatter, 9.0f);
  EXPECT_GT(minAhead, 5.0f - 9.0f);
  EXPECT_LT(maxAhead, 12.0f + 9.0f);
  // The upper limits alone would also pass with no scatter at all, so this one asks for at least
  // one wide strike.
  EXPECT_GT(maxScatter, 5.0f) << "the scatter reaches out";
  // The middle of the stretch is (5 + 12) / 2 = 8.5, and averaging 400 strikes evens out the
  // scatter.
  EXPECT_NEAR(sumAhead / n, 8.5f, 1.0f) << "centred on the middle of 5 to 12 ahead";
}

TEST_F(ChargeBossTest, RowOfThreeDashesEachWithItsTelegraphAndMinesThenOneCooldown) {
  MakeHero({-8, 0, -12});
  ChargeBoss* boss = Boss({6, 0, -12});
  // A cooldown this long keeps the barrage from breaking into the row.
  boss->artilleryCooldown = 1000;
  boss->chargeInRowCount = 3;
  LogCapture log;
  Frames(2);
  ASSERT_TRUE(boss->chargeSkill);
  const int cooldownsBefore = boss->cooldowns;
  EXPECT_EQ(cooldownsBefore, 1) << "the first charge waits for the skill's cooldown";
  // The limit is the skill's cooldown and three seconds more, so a boss that never charges fails
  // the assertion below.
  RunUntil([&] { return boss->inCharge; }, boss->chargeSkill->cooldown + 3);
  ASSERT_TRUE(boss->inCharge);
  EXPECT_TRUE(boss->agent->isStopped());
  std::vector<int> telegraphsAtDash;
  int mines = 0;
  int lastDashes = 0;
  RunUntil([&] {
    // Whenever the dash count moves, the number of telegraphs shown so far is noted. The list 1,
    // 2, 3 therefore proves that they alternate; three telegraphs shown up front would give 3 each
    // time.
    if (boss->dashes != lastDashes) {
      lastDashes = boss->dashes;
      telegraphsAtDash.push_back(boss->telegraphs);
    }
    // Read again each frame, so after the row it holds the size left by the latest drop.
    mines = static_cast<int>(boss->minesSkill->lastMines.size());
    return !boss->inCharge;
  }, 20);
  EXPECT_FALSE(boss->inCharge);
  EXPECT_EQ(boss->telegraphs, 3);
  EXPECT_EQ(boss->dashes, 3);
  EXPECT_EQ(boss->mineDrops, 3);
  EXPECT_EQ(boss->chargesDone, 3);
  EXPECT_EQ(telegraphsAtDash, (std::vector<int>{1, 2, 3})) << "each dash follows its own telegraph";
  EXPECT_EQ(mines, 3) << "each drop lays the skill's mines";
  EXPECT_EQ(boss->cooldowns, cooldownsBefore + 1) << "one cooldown after the row";
  EXPECT_GT(boss->chargeCooldown, 0);
  EXPECT_FALSE(boss->agent->isStopped()) << "moving again after the row";
  // The log line comes once for the row, not once for each dash.
  EXPECT_EQ(log.Count("Boss Skill Activated(Charge)"), 1);
}

TEST_F(ChargeBossTest, NoChargeWithoutSightOrHeroOrDuringABarrage) {
  struct Case {
    const char* what;
    Vector3 hero;
    // The lambdas run after the battle of their own case is built, and the one that captures this
    // reads gm at that moment, so it changes the current manager and not that of an earlier case.
    std::function<void(ChargeBoss&)> setUp;
  } cases[] = {
      // Held where it stands, or it would drive round the wall and see the hero.
      {"the hero within reach behind the wall", {0, 0, 11}, [](ChargeBoss& b) { b.agent->speed = 0; }},
      {"the hero gone", {-6, 0, -12}, [this](ChargeBoss&) { gm->hero = nullptr; }},
      {"a barrage under way", {-6, 0, -12}, [](ChargeBoss& b) { b.artillerySkill = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a battle of its own, so nothing the previous boss did carries over; the
    // battle that gtest had set up is replaced in the first round.
    SetUp();
    MakeHero(c.hero);
    ChargeBoss* boss = Boss({0, 0, 2});
    boss->artilleryCooldown = 1000;
    Frames(2);
    c.setUp(*boss);
    // The same wait in which the row test has to see a charge begin, so staying still here is a
    // real refusal and not a lack of time.
    Seconds(boss->chargeSkill->cooldown + 3);
    EXPECT_EQ(boss->telegraphs, 0);
    EXPECT_FALSE(boss->inCharge);
    TearDown();
  }
  // gtest calls TearDown once more after the body, and this gives it a battle to take down.
  SetUp();
}

TEST_F(ChargeBossTest, ADashThatNeverEndsStopsTheRowAfterItsTimeout) {
  MakeHero({-8, 0, -12});
  ChargeBoss* boss = Boss({6, 0, -12});
  boss->artilleryCooldown = 1000;
  Frames(2);
  // Stops during the telegraph, while the dash is still to come, so that the skill can be blocked
  // just in time.
  RunUntil([&] { return boss->telegraphing; }, boss->chargeSkill->cooldown + 3);
  ASSERT_TRUE(boss->telegraphing);
  boss->chargeSkill->charging = true;  // the skill refuses the dash
  const float waited = RunUntil([&] { return !boss->inCharge; }, 20);
  EXPECT_FALSE(boss->inCharge);
  // The bound adds up the fixed delays, the time a full dash takes and its slack, with half a
  // second to spare. The dash time is distance over speed: 12 units at 24 a second would add 0.5
  // s.
  EXPECT_LT(waited, 1 + 1 + boss->chargeSkill->chargeDistance / boss->chargeSkill->speed + ChargeBoss::kDashSlack + 0.5f);
  // A single telegraph and no mines show that the rest of the row was dropped, not merely delayed.
  EXPECT_EQ(boss->telegraphs, 1);
  EXPECT_EQ(boss->mineDrops, 0);
  EXPECT_FALSE(boss->agent->isStopped());
}

TEST_F(ChargeBossTest, BarrageIsThirtyStrikesPointThreeApartFromTheMiddleThenMovesOn) {
  MakeHero({-14, 0, -14});
  ChargeBoss* boss = Boss({8, 0, -8});
  boss->artilleryCooldown = 1;
  boss->chargeSkill = nullptr;  // the barrage alone
  // Read before the first frame, while it is still the template's value. It has to be above zero,
  // or the drop to 0 and the return to it could not be told apart.
  const float authored = boss->gameObject().GetComponent<NavMeshAgent>()->stoppingDistance;
  ASSERT_GT(authored, 0);
  Frames(1);
  // The flag goes up when the barrage begins, before the first strike, so the drive to the middle
  // is included.
  RunUntil([&] { return boss->artillerySkill; }, 5);
  ASSERT_TRUE(boss->artillerySkill);
  EXPECT_EQ(boss->agent->stoppingDistance, 0);
  RunUntil([&] { return boss->strikes > 0; }, 30);
  ASSERT_EQ(boss->strikes, 1);
  const Vector3 middle = ChargeBoss::MiddlePoint(boss->agent->areaMask);
  // The first strike has already fallen, so its time opens the list and the predicate adds the
  // later ones.
  std::vector<float> times{engine->time()};
  float worstOff = 0;
  bool stoodStill = true;
  RunUntil([&] {
    if (boss->strikes > static_cast<int>(times.size())) times.push_back(engine->time());
    const Vector3 d = boss->transform().position() - middle;
    worstOff = std::max(worstOff, Vector3(d.x, 0, d.z).magnitude());
    // On the closing frame the boss may already be moving again, so the standstill is not checked
    // there.
    if (!boss->artillerySkill) return true;
    stoodStill = stoodStill && boss->agent->isStopped();
    return false;
  }, 12);
  EXPECT_EQ(boss->strikes, 30);
  ASSERT_EQ(times.size(), 30u);
  for (size_t i = 1; i < times.size(); ++i) EXPECT_NEAR(times[i] - times[i - 1], 0.3f, 0.02f) << i;
  // Thirty strikes have 29 gaps between them, and 29 x 0.3 = 8.7 s. The sum also catches a small
  // drift that each gap alone would let pass.
  EXPECT_NEAR(times.back() - times.front(), 8.7f, 0.05f);
  EXPECT_LE(worstOff, ChargeBoss::kMiddleReach + 0.05f) << "fired from the middle";
  EXPECT_TRUE(stoodStill) << "standing, engine muted, all through the barrage";
  EXPECT_FALSE(boss->artillerySkill);
  EXPECT_FALSE(boss->agent->isStopped());
  EXPECT_EQ(boss->agent->stoppingDistance, authored) << "its stopping distance back";
}

TEST_F(ChargeBossTest, BarrageStopsWhenTheHeroIsGone) {
  MakeHero({-14, 0, -14});
  ChargeBoss* boss = Boss({8, 0, -8});
  boss->artilleryCooldown = 1;
  boss->chargeSkill = nullptr;
  Frames(1);
  // The condition is tested every frame and strikes come 0.3 s apart, so the wait ends on exactly
  // five.
  RunUntil([&] { return boss->strikes >= 5; }, 40);
  ASSERT_EQ(boss->strikes, 5);
  GameManager::isHeroAlive = false;
  RunUntil([&] { return !boss->artillerySkill; }, 5);
  // The next strike would be due 0.3 s after the fifth; the count must stand still although the
  // barrage had 25 to go.
  EXPECT_EQ(boss->strikes, 5);
  EXPECT_FALSE(boss->artillerySkill);
}

TEST_F(ChargeBossTest, DisorientedMidChargeOrMidBarrageItStartsAfreshAndMovesOn) {
  struct Case {
    const char* what;
    bool barrage;
  } cases[] = {{"mid-charge", false}, {"mid-barrage", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    MakeHero({-8, 0, -12});
    ChargeBoss* boss = Boss({6, 0, -12});
    boss->artilleryCooldown = c.barrage ? 1 : 1000;
    // Zero distance keeps the boss from charging but leaves the skill in place, since the Charge
    // sequence is still expected to run after the recovery.
    if (c.barrage) boss->chargeSkill->chargeDistance = 0;  // never in reach
    const float authored = boss->gameObject().GetComponent<NavMeshAgent>()->stoppingDistance;
    Frames(2);
    // Disorientation strikes in the middle of things: after the third strike of a barrage, or
    // while a telegraph is showing.
    RunUntil([&] { return c.barrage ? boss->strikes > 2 : boss->telegraphing; }, 40);
    ASSERT_TRUE(c.barrage ? boss->artillerySkill : boss->inCharge);
    boss->AddStatusEffect(2, SE::blind);
    Frames(1);
    EXPECT_TRUE(boss->isDisoriented);
    EXPECT_FALSE(boss->inCharge);
    EXPECT_FALSE(boss->artillerySkill);
    EXPECT_FALSE(boss->agent->isStopped()) << "it moves while disoriented";
    EXPECT_EQ(boss->agent->stoppingDistance, authored);
    // The sequences must be stopped as well as the flags cleared, or an old one would go on beside
    // the one started after the recovery.
    for (const char* s : {"MainState", "Charge", "Artilery", "Mine"}) EXPECT_FALSE(boss->IsSequenceRunning(s)) << s;
    const int strikes = boss->strikes;
    // Outlasts the two seconds of blindness by a little, enough for the main sequences to start
    // again.
    Seconds(2.2f);
    EXPECT_FALSE(boss->isDisoriented);
    EXPECT_EQ(boss->strikes, strikes) << "the barrage ended with the disorientation";
    for (const char* s : {"MainState", "Charge", "Artilery"}) EXPECT_TRUE(boss->IsSequenceRunning(s)) << s;
    // Its specials come back: another barrage, or another row of dashes.
    const int telegraphs = boss->telegraphs;
    // Measured against the counts taken after the recovery, so what happened before the
    // disorientation cannot satisfy it.
    RunUntil([&] { return c.barrage ? boss->strikes > strikes : boss->telegraphs > telegraphs; }, 30);
    if (c.barrage) EXPECT_GT(boss->strikes, strikes);
    else EXPECT_GT(boss->telegraphs, telegraphs);
    TearDown();
  }
  SetUp();
}

TEST(BossSkills, ContentNamesSkillsOfTheRightKindForTheEnemy) {
  struct Case {
    const char* what;
    std::string charge, mines;
    const char* problem;  // part of the message, or nullptr
  } cases[] = {
      {"the shipped pair", "BossPowerChargeSkill", "BossMineSkill", nullptr},
      {"an unknown skill", "NoSuchSkill", "BossMineSkill", "no skill \"NoSuchSkill\""},
      {"a mine skill as the charge", "BossMineSkill", "BossMineSkill", "not a PowerChargeSkill"},
      {"the hero's charge", "PowerChargeSkill", "BossMineSkill", "isEnemy"},
  };
  // Each bad pair holds one mistake and must yield exactly one message. The mine skill given as
  // the charge is reported for that role alone, since it is valid as the mines.
  for (const Case& c : cases) {
    EnemyDef d;
    d.id = "Boss";
    d.file = "enemies/boss.json";
    d.kind = EnemyKind::ChargeBoss;
    d.chargeSkill = c.charge;
    d.minesSkill = c.mines;
    const std::vector<std::string> problems = CheckBossSkills({d}, ContentDir());
    if (!c.problem) {
      EXPECT_TRUE(problems.empty()) << c.what << ": " << (problems.empty() ? "" : problems[0]);
    } else {
      // The count is asserted before the first message is read, so an empty list ends the test
      // instead of being indexed.
      ASSERT_EQ(problems.size(), 1u) << c.what;
      EXPECT_NE(problems[0].find(c.problem), std::string::npos) << c.what << ": " << problems[0];
      EXPECT_NE(problems[0].find("enemies/boss.json"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace ts::testing
