// In-battle rewards: the experience steps, the perk window and its offers, the drop
// roll's weights, each bonus's effect and its undoing in game time, the panel, the
// weapon box and the drone's zaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>

#include "battle/enemies/enemy_tank.h"
#include "battle/rewards/drone_hero.h"
#include "battle/rewards/drop_bonuses.h"
#include "battle/rewards/perks.h"
#include "battle/rewards/rewards_content.h"
#include "battle/rewards/rewards_scene.h"
#include "battle/weapons/weapon_catalogue.h"
#include "content/engine_settings.h"
#include "platform/random.h"
#include "tests/battle/hero/hero_fixture.h"
#include "tests/support/recording_analytics.h"

namespace ts::testing {
namespace {

// Builds a small battle with a hero, four perks and the drop manager, then drives pickups,
// level-ups and drops by hand and checks their effects on the hero, the clock and the panel.
// RewardsTest shares one setup: it makes the hero, the perk window and the manager, and runs a
// frame before looking up the window's button. Its tests follow one order: create objects, set
// their fields, run a frame so that they start, then act and step game time. WeaponBoxTest adds
// the shipped gun templates on top. The plain TEST cases check the level arithmetic and the
// weighted draw without a scene.
class StillEnemy : public Behaviour<StillEnemy, EnemyTank> {
 public:
  // Runs the shared start and nothing more, so the enemy stays where a test puts it and distances
  // to it hold.
  void Start() override { BaseStart(); }
  void Disorient() override {}
};

// Each entry is the experience for one level, not a running total: 40 reaches level 2, a further
// 75 (115 in total) level 3.
const std::vector<int> kSteps = {40, 75, 100, 150, 200, 300, 400, 500, 600, 700,
                                 800, 900, 1200, 1500, 1750, 2000, 2500, 3000, 4000};

TEST(Experience, LevelAndBarAlongTheSteps) {
  // The nineteen steps add up to 20715.
  const int all = std::accumulate(kSteps.begin(), kSteps.end(), 0);
  // 20715 - 4000 = 16715, the total at which the last level, 19, begins.
  const int first18 = all - 4000;
  struct Case {
    // The bar is truncated, not rounded: 39 of 40 is 97.5% and shows 97. At 200, 115 went into two
    // steps and 85 of the next 100 remain, so level 3 at 85%. Filling the last step gives no level
    // 20: the level stays 19 and the bar drops to 0, however much more is added.
    int exp, level, pct;
  } cases[] = {{0, 1, 0},          {39, 1, 97},         {40, 2, 0},         {115, 3, 0},
               {200, 3, 85},       {first18 - 1, 18, 99}, {first18, 19, 0}, {all - 1, 19, 99},
               {all, 19, 0},       {all * 3, 19, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exp);
    EXPECT_EQ(HeroExperience::LevelForExp(kSteps, c.exp), c.level);
    EXPECT_EQ(HeroExperience::ProgressForExp(kSteps, c.exp), c.pct);
  }
  EXPECT_EQ(HeroExperience::ProgressForExp({0, 10}, 0), 0);  // a step of 0 shows an empty bar
}

// Seven options over four perks. Tests name perks by their index here (0 Magnet, 1 Armor, 2
// CriticalChance, 3 MoveSpeed), so a new order or another option changes their expected numbers.
RewardsContent SmallContent() {
  RewardsContent c;
  c.expsPlus = kSteps;
  // The option values are totals, not increments: after the second option the magnet stands at 25,
  // not 35.
  c.perks = {{"Magnet", "#ffffff", Color::white(), {{"M1", "d1", 10}, {"M2", "d2", 25}, {"M3", "d3", 45}}},
             {"Armor", "#ffffff", Color::white(), {{"A1", "d", 0.1f}}},
             {"CriticalChance", "#ffffff", Color::white(), {{"C1", "d", 10}, {"C2", "d", 20}}},
             {"MoveSpeed", "#ffffff", Color::white(), {{"S1", "d", 10}}}};
  // Earlier names win. CriticalChance and MoveSpeed are left out on purpose, for the bot's
  // fallback case.
  c.botPerkPreference = {"Armor", "Magnet"};
  return c;
}

class RewardsTest : public HeroFixture {
 protected:
  void SetUp() override {
    HeroFixture::SetUp();
    MakeHero();
    // A static flag that one test sets to false, so it has to be set again here or the result
    // would depend on the order of the tests.
    GameManager::isHeroAlive = true;
    content = SmallContent();
    BuildPerkUi(*engine, content);
    manager = BuildDropBonuses(*engine, content, "Level1");
    Frames(1);
    button = engine->FindObjectOfType<LevelUpButton>();
    ASSERT_NE(button, nullptr);
  }

  // Makes a pickup by hand, without the drop roll or a template. The component's other fields are
  // still to be set by the caller, before the first frame, and a frame must run before PickUp. The
  // default place is away from the spot where the fixture leaves the hero.
  template <class T>
  T* MakeBonus(float duration, Vector3 at = {5, 0.8f, 5}) {
    GameObject* o = engine->CreateObject("Bonus");
    o->transform().SetPosition(at);
    // The trigger collider goes on before the bonus component, so it is already there when the
    // bonus starts.
    auto* col = o->AddComponent<SphereCollider>();
    col->SetIsTrigger(true);
    engine->CreateObject("Look", &o->transform());
    T* b = o->AddComponent<T>();
    b->duration = duration;
    return b;
  }

  RewardsContent content;
  DropBonusesManager* manager = nullptr;
  LevelUpButton* button = nullptr;
};

TEST_F(RewardsTest, ExperienceOverTwoStepsQueuesTwoUpgradesAndPausesOnce) {
  HeroExperience* exp = HeroExperience::instance;
  ASSERT_NE(exp, nullptr);
  // 200 passes the marks at 40 and 115 in a single call, which gives two levels and therefore two
  // upgrades, but one window and one pause.
  manager->AddExp(200);  // as one enemy's death hands it on
  EXPECT_EQ(exp->currentLevel, 3);
  EXPECT_FLOAT_EQ(exp->percentageLevelBar->fillAmount, 0.85f);
  EXPECT_EQ(exp->levelText->text, "3");
  EXPECT_EQ(button->countAvailableUpgrades, 2);
  EXPECT_TRUE(button->IsWindowOpen());
  EXPECT_TRUE(gm->isPauseGame);
  EXPECT_EQ(Time::timeScale(), 0);

  // The argument is the card's position in the window, counted from 0.
  button->ClickUpgradeSpell(0);
  EXPECT_TRUE(button->IsWindowOpen()) << "one upgrade left: the window stays with a fresh offer";
  EXPECT_TRUE(gm->isPauseGame);
  EXPECT_EQ(button->countAvailableUpgrades, 1);
  button->ClickUpgradeSpell(0);
  EXPECT_FALSE(button->IsWindowOpen());
  EXPECT_FALSE(gm->isPauseGame);
  // The time scale returns with the last upgrade, not with the first click.
  EXPECT_EQ(Time::timeScale(), 1);
  EXPECT_EQ(PerksManager::instance->perksTaken, 2);
  // A press after the last upgrade was spent takes nothing.
  button->ClickUpgradeSpell(0);
  EXPECT_EQ(PerksManager::instance->perksTaken, 2);
}

TEST_F(RewardsTest, ClosingKeepsUpgradesAndAPauseToggleCannotRunTheBattleBehindTheWindow) {
  button->AddNewUpgrades(1);
  ASSERT_TRUE(button->IsWindowOpen());
  gm->ResumeGame();  // the pause key pressed while the window is open
  // The window takes the pause back during the next frame, so the check holds only after one has
  // run.
  Frames(1);
  EXPECT_TRUE(gm->isPauseGame);
  // Closing resumes the battle without spending the upgrade, which is why the window can be opened
  // again below.
  button->ClickCloseUpgradeWindow();
  EXPECT_FALSE(gm->isPauseGame);
  EXPECT_EQ(button->countAvailableUpgrades, 1);
  button->ClickOpenUpgradeWindow();
  EXPECT_TRUE(button->IsWindowOpen());
}

TEST_F(RewardsTest, ExperienceAfterTheHeroDiedIsNotCounted) {
  GameManager::isHeroAlive = false;
  // 500 would pass several steps, so a count of 0 shows that the whole amount was dropped.
  manager->AddExp(500);
  EXPECT_EQ(HeroExperience::instance->currentExp, 0);
}

TEST_F(RewardsTest, OffersAreDistinctPerksWithOptionsLeftAndShrinkAtTheEnd) {
  PerksManager* pm = PerksManager::instance;
  // Seven options in all: take every one through the offers, checking each offer.
  int taken = 0;
  while (true) {
    pm->GeneratePerksForNextLevel();
    const auto& offer = pm->perksForNextLevel;
    // The set removes duplicates, so equal sizes mean that no perk is offered twice.
    std::set<int> distinct(offer.begin(), offer.end());
    EXPECT_EQ(distinct.size(), offer.size());
    int left = 0;
    // Counts perks, not options: a perk with three options left still fills one card. At the start
    // four perks qualify and the offer is capped at three.
    for (const PerkInfo& p : pm->perks) left += p.HasOptionLeft() ? 1 : 0;
    EXPECT_EQ(static_cast<int>(offer.size()), std::min(3, left));
    for (int i : offer) EXPECT_TRUE(pm->perks[static_cast<size_t>(i)].HasOptionLeft());
    if (offer.empty()) break;
    // Fatal on purpose: if an option could not be taken, the offer would never run empty and the
    // loop would not end.
    ASSERT_TRUE(pm->ActivePerk(0));
    ++taken;
  }
  EXPECT_EQ(taken, 7);
  EXPECT_EQ(pm->GetTitlePerk(0), "");  // past the end of the offer: nothing, no read past it
  // The last offer is empty, so position 2 is out of range and is refused.
  EXPECT_FALSE(pm->ActivePerk(2));
}

TEST_F(RewardsTest, EachOptionAddsItsStepOverThePreviousTotal) {
  PerksManager* pm = PerksManager::instance;
  // The offer is written directly, to fix which perk is taken instead of relying on a draw.
  pm->perksForNextLevel = {0};  // Magnet: totals 10, 25, 45
  EXPECT_EQ(pm->GetTitlePerk(0), "M1");
  // The steps added are 10, 15 and 20. Adding the listed totals instead would give 10, 35 and 80.
  for (float want : {10.0f, 25.0f, 45.0f}) {
    ASSERT_TRUE(pm->ActivePerk(0));
    EXPECT_FLOAT_EQ(params->magnetRadius, want);
  }
  // Magnet is still in the offer, but its three options are used up, so the call takes nothing.
  EXPECT_FALSE(pm->ActivePerk(0));
  // ActivePerk takes a position in this list, not a perk index: 0 means CriticalChance here and 1
  // means MoveSpeed.
  pm->perksForNextLevel = {2, 3};
  ASSERT_TRUE(pm->ActivePerk(0));
  // The content gives 10 percent and the hero's parameter holds a fraction, 0.1.
  EXPECT_FLOAT_EQ(params->chanceCritical, 0.1f);
  ASSERT_TRUE(pm->ActivePerk(1));
  // The percentage is taken of the starting speed, not of the current one.
  EXPECT_FLOAT_EQ(params->moveSpeed, params->startMoveSpeed * 1.1f);
}

TEST_F(RewardsTest, ShorterOffersHideTheSpareButtons) {
  PerksManager* pm = PerksManager::instance;
  // An active option counts as taken. With the other perks used up, Armor alone can be offered, so
  // one card has content.
  for (PerkInfo& p : pm->perks)
    for (PerkOption& o : p.options) o.isActive = p.name != "Armor";
  pm->GeneratePerksForNextLevel();
  button->AddNewUpgrades(1);
  EXPECT_TRUE(button->perkUpgradeButton1->gameObject().activeSelf());
  EXPECT_EQ(button->perkUpgradeButton1->titleText->text, "A1");
  EXPECT_FALSE(button->perkUpgradeButton2->gameObject().activeSelf());
  EXPECT_FALSE(button->perkUpgradeButton3->gameObject().activeSelf());
}

TEST_F(RewardsTest, TheBotTakesItsPreferredOfferedPerk) {
  // No frame runs until the window is opened below, so the two direct calls to ChoosePerk see
  // exactly the offers written here.
  auto* bot = engine->CreateObject("Bot")->AddComponent<RewardsBot>();
  bot->preference = content.botPerkPreference;
  PerksManager* pm = PerksManager::instance;
  pm->perksForNextLevel = {3, 0, 1};  // MoveSpeed (unlisted), Magnet, Armor
  // The result is a position in the offer. Armor leads the preference and stands last in {3, 0,
  // 1}, hence 2, although Magnet is listed too and comes earlier in the offer.
  EXPECT_EQ(bot->ChoosePerk(), 2);
  pm->perksForNextLevel = {3, 2};
  EXPECT_EQ(bot->ChoosePerk(), 0);  // nothing listed: the leftmost card
  button->AddNewUpgrades(1);
  // One frame is enough for the bot to choose a card and spend the upgrade, which closes the
  // window and resumes the battle.
  Frames(1);
  EXPECT_FALSE(button->IsWindowOpen());
  EXPECT_EQ(bot->perksChosen, 1);
  EXPECT_FALSE(gm->isPauseGame);
}

TEST(DropRoll, EveryPositiveWeightWinsAsManyDrawsAsItsWeight) {
  struct Case {
    std::vector<int> weights;
    // Zero and negative weights count as nothing: {0, 3, -2, 1} totals 4, not 2, and its draws 0
    // to 3 go three times to index 1 and once to index 3.
    std::vector<int> wins;
  } cases[] = {{{10, 10, 5}, {10, 10, 5}}, {{1, 1}, {1, 1}}, {{0, 3, -2, 1}, {0, 3, 0, 1}}};
  for (const Case& c : cases) {
    int total = DropBonusesManager::WeightTotal(c.weights);
    std::vector<int> wins(c.weights.size(), 0);
    // Goes through each possible draw once instead of sampling, so the wins must equal the weights
    // exactly.
    for (int r = 0; r < total; ++r) ++wins[static_cast<size_t>(DropBonusesManager::WeightedIndex(c.weights, r))];
    EXPECT_EQ(wins, c.wins);
  }
  // With no positive weight there is nothing to pick, and -1 says so. Callers must not use it as
  // an index.
  EXPECT_EQ(DropBonusesManager::WeightedIndex({0, -1}, 0), -1);
}

TEST_F(RewardsTest, DropsFollowTheChanceAndTheBonusAgainstWeaponWeights) {
  BonusDef repair{"Repair", 1, 0, 0, 0.3f};
  manager->dropBonuses = {{1, BonusTemplate(*engine, repair, "test/repair")}};
  manager->dropWeapons = {{1, "TwinCannon"}};
  manager->percentageDropBonus = 100;
  // 3 against 1 decides between a bonus and a weapon box. The weights inside the two tables matter
  // only after that choice.
  manager->weightDropBonuses = 3;
  manager->weightDropWeapons = 1;
  for (int i = 0; i < 400; ++i) manager->GenerateDropBonus({static_cast<float>(i % 20), 0, 60});  // off the hero
  Frames(1);
  int boxes = static_cast<int>(engine->FindObjectsOfType<GunBoxDropBonus>().size());
  int repairs = static_cast<int>(engine->FindObjectsOfType<RepairDropBonus>().size());
  EXPECT_EQ(boxes + repairs, 400);
  // A quarter of 400 is 100. The standard deviation is about 8.7 (the root of 400 x 0.25 x 0.75),
  // so 35 allows roughly four of them and a chance failure is very rare.
  EXPECT_NEAR(boxes, 100, 35);
  for (GunBoxDropBonus* b : engine->FindObjectsOfType<GunBoxDropBonus>()) EXPECT_EQ(b->gun, "TwinCannon");
  // At a chance of 0 the roll gives nothing, and the drop counter stays at 400.
  manager->percentageDropBonus = 0;
  manager->GenerateDropBonus({});
  EXPECT_EQ(manager->drops, 400);
}

// The bot looks for pickups through BaseDropBonus::All; it must give what
// FindObjectsOfType gives, in the same order, as pickups come, are copied, hidden and go.
TEST_F(RewardsTest, AllPickupsAreThoseFindObjectsOfTypeGivesInItsOrder) {
  // Compares the two lists of pointers element by element, so a different order fails as well as a
  // different set.
  auto same = [&](const char* when) {
    EXPECT_EQ(BaseDropBonus::All(*engine), engine->FindObjectsOfType<BaseDropBonus>()) << when;
  };
  auto* a = MakeBonus<RepairDropBonus>(0);
  auto* b = MakeBonus<RepairDropBonus>(0);
  Frames(1);
  same("made");
  GameObject* copy = engine->Instantiate(a->gameObject());
  // A pickup inside a template is not in the battle, so the size stays at 3: the two made by hand
  // and the copy.
  engine->CreateTemplate("PickupTemplate")->AddComponent<RepairDropBonus>();
  Frames(1);
  same("copied, one in a template");
  EXPECT_EQ(BaseDropBonus::All(*engine).size(), 3u);
  copy->SetActive(false);
  // Checked without a frame in between: hiding must show in the list at once.
  same("a copy hidden");
  engine->Destroy(&b->gameObject());
  same("destruction pending");
  Frames(1);
  same("destroyed");
  copy->SetActive(true);
  same("shown again");
  // The first pickup and the copy remain.
  EXPECT_EQ(BaseDropBonus::All(*engine).size(), 2u);
}

TEST_F(RewardsTest, OnlyTheHeroCollects) {
  auto* b = MakeBonus<RepairDropBonus>(0);
  Frames(1);
  GameObject* enemy = MakeEnemyBox({5, 0, 5});
  // The trigger is called directly, so no physics contact or movement is needed to test who may
  // collect.
  b->OnTriggerEnter(*enemy->GetComponent<Collider>());
  EXPECT_FALSE(b->isActivate);
  b->OnTriggerEnter(*hero->gameObject().GetComponent<Collider>());
  EXPECT_TRUE(b->isActivate);
  // With its collider off, a collected pickup cannot be triggered a second time while its effect
  // runs.
  EXPECT_FALSE(b->coll->enabled());
}

TEST_F(RewardsTest, AttackSpeedStacksAndEndsInGameTime) {
  // Set to a value of its own, so the last check can tell a restored refill from a default one.
  params->energyRecoveryInSecond = 120;
  auto* a = MakeBonus<AttackSpeedDropBonus>(4);
  auto* b = MakeBonus<AttackSpeedDropBonus>(8);
  Frames(1);
  a->PickUp();
  b->PickUp();
  // Starts at 1, and each running pickup adds 1.
  EXPECT_EQ(params->rapidFire, 3);
  // Unlike the rate of fire, the refill does not stack: it is 300 with one or two pickups running.
  EXPECT_EQ(params->energyRecoveryInSecond, 300);
  gm->PauseGame();
  Seconds(10);  // a paused battle holds every bonus
  EXPECT_EQ(params->rapidFire, 3);
  gm->ResumeGame();
  // 4.2 s passes the end of the first pickup (4 s) and leaves the second about 3.8 s. The 4 s that
  // follow end that one too.
  Seconds(4.2f);
  EXPECT_EQ(params->rapidFire, 2);
  // The refill must survive the end of the first pickup. Restoring it there would cut the second
  // one short.
  EXPECT_EQ(params->energyRecoveryInSecond, 300);
  Seconds(4);
  EXPECT_EQ(params->rapidFire, 1);
  EXPECT_EQ(params->energyRecoveryInSecond, 120) << "the hero's own refill comes back";
}

TEST_F(RewardsTest, DamageBonusListsUnderAttackSpeedAndDividesBack) {
  float koef = params->koefAttackDamage;
  auto* d = MakeBonus<DoubleDamageDropBonus>(3);
  auto* a = MakeBonus<AttackSpeedDropBonus>(3);
  Frames(1);
  d->PickUp();
  // The factor is 5, whatever the class name suggests. The koef before the pickup is kept to check
  // that it comes back.
  EXPECT_FLOAT_EQ(params->koefAttackDamage, koef * 5);
  a->PickUp();
  // Both pickups run, but they share a kind on the panel, so the second adds no entry of its own.
  EXPECT_EQ(manager->panelActiveBonuses->bonuses.size(), 1u) << "one indicator for the attack-speed kind";
  Seconds(3.2f);
  EXPECT_FLOAT_EQ(params->koefAttackDamage, koef);
  Frames(2);
  EXPECT_TRUE(manager->panelActiveBonuses->bonuses.empty());
  // Once the kind has ended a new pickup of it gets its indicator again.
  auto* again = MakeBonus<AttackSpeedDropBonus>(3);
  Frames(1);
  again->PickUp();
  EXPECT_EQ(manager->panelActiveBonuses->bonuses.size(), 1u);
}

TEST_F(RewardsTest, IndicatorBarCountsDown) {
  auto* s = MakeBonus<ShieldImmortalDropBonus>(4);
  Frames(1);
  s->PickUp();
  EXPECT_TRUE(params->isImmortal);
  ASSERT_EQ(manager->panelActiveBonuses->bonuses.size(), 1u);
  Seconds(1);
  ActiveBonus* ind = manager->panelActiveBonuses->bonuses[0].get();
  // After 1 of 4 s, three quarters are left. The tolerance of 0.03 is 0.12 s, a few frames' worth.
  EXPECT_NEAR(ind->percentageBar->fillAmount, 0.75f, 0.03f);
  Seconds(3.2f);
  EXPECT_FALSE(params->isImmortal);
  EXPECT_TRUE(manager->panelActiveBonuses->bonuses.empty());
}

TEST_F(RewardsTest, SlowTimeLastsItsRealSecondsAndSurvivesAPause) {
  auto* s = MakeBonus<SlowTimeDropBonus>(10);
  // Has to be set before the first frame, because the start turns the duration from real into game
  // seconds: 10 x 0.5 = 5.
  s->koefSlowTime = 0.5f;
  Frames(1);
  EXPECT_FLOAT_EQ(s->duration, 5);  // game seconds at half speed
  s->PickUp();
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
  engine->RunSeconds(2, kFrame);  // counts real seconds of frames
  gm->PauseGame();
  Frames(30);
  gm->ResumeGame();  // the pause protocol sets the scale to 1...
  Frames(1);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f) << "...and the running bonus takes it back";
  // 2 s before the pause and 7 s here make about 9 of the 10 real seconds, so the slowdown still
  // holds. The next 2 s carry it past the end.
  Frames(60 * 7);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
  Frames(60 * 2);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1);
}

TEST_F(RewardsTest, RepairAndExperiencePickups) {
  // The hero is hurt first, so that the repair has something to restore.
  hero->IncCurrentHealth(-1000);
  int before = hero->GetCurrentHealth();
  auto* r = MakeBonus<RepairDropBonus>(0);
  r->koefRepair = 0.3f;
  auto* e = MakeBonus<ExpirienceDropBonus>(0);
  e->countExp = 50;
  Frames(1);
  r->PickUp();
  // The repair is a share of the full health, not of what is missing or left, cut to a whole
  // number.
  EXPECT_EQ(hero->GetCurrentHealth(), before + static_cast<int>(0.3f * static_cast<float>(params->health)));
  e->PickUp();
  EXPECT_EQ(HeroExperience::instance->currentExp, 50);
  // 50 passes the first step of 40, so a pickup raises the level just as a kill's experience does.
  EXPECT_EQ(HeroExperience::instance->currentLevel, 2);
}

TEST_F(RewardsTest, FireRainIgnitesEnemiesInReachOncePerSecond) {
  auto* near = MakeTank<CountingTank>(1000, {10, 0, 0});
  near->gameObject().AddComponent<BoxCollider>();
  auto* far = MakeTank<CountingTank>(1000, {80, 0, 0});
  far->gameObject().AddComponent<BoxCollider>();
  auto* f = MakeBonus<FireRainDropBonus>(5, {0, 0.8f, 0});
  f->radius = 30;
  f->damage = 5;
  // The burn hurts in ticks after the fire is lit, not at the moment of a pass, hence the extra
  // second before health is checked.
  f->dotDuration = 0.5f;
  f->dotInterval = 0.25f;
  Frames(2);
  f->PickUp();
  // Stops halfway between two passes, so a frame more or less cannot change the count.
  Seconds(4.5f);
  EXPECT_EQ(f->passes, 5);  // at 0, 1, 2, 3 and 4 s
  Seconds(1);
  EXPECT_LT(near->currentHealth, 1000);
  EXPECT_EQ(far->currentHealth, 1000);
}

// The shipped freeze and fire rain reach 100 units round the pickup, so on the largest
// arenas they hold or burn every enemy: a freeze roots them for its duration.
TEST_F(RewardsTest, ShippedFreezeAndFireRainReachAHundredUnits) {
  const RewardsContent shipped = LoadRewardsContent(ContentDir());
  auto shippedDef = [&](const std::string& kind) {
    for (const BonusDef& b : shipped.DropsFor("Level1").bonuses)
      if (b.kind == kind) return b;
    // A fatal assertion needs a function that returns nothing, so this records the failure and
    // hands back a usable definition.
    ADD_FAILURE() << kind << " is not in the shipped drop table";
    return BonusDef{kind, 1, 1};
  };
  struct Case {
    const char* what;
    // 95 and 105 units bracket the reach of 100 from both sides.
    Vector3 at;
    bool reached;
  } cases[] = {{"near", {10, 0.5f, 0}, true}, {"far", {0, 0.5f, 95}, true}, {"out of reach", {-105, 0.5f, 0}, false}};
  std::vector<StillEnemy*> enemies;
  for (const Case& c : cases) {
    enemies.push_back(MakeEnemyBox(c.at)->AddComponent<StillEnemy>());
    // Set before the first frame, so the enemy starts with it and any loss below 100000 is the
    // burn's.
    enemies.back()->startHealth = 100000;  // the burn never kills here
  }
  const BonusDef freezeDef = shippedDef("Freeze");
  auto* freeze = Instantiate(*BonusTemplate(*engine, freezeDef, "shipped/freeze"), Vector3(0, 0.8f, 0),
                             Quaternion::identity())->GetComponent<FreezeDropBonus>();
  auto* rain = Instantiate(*BonusTemplate(*engine, shippedDef("FireRain"), "shipped/rain"), Vector3(0, 0.8f, 0),
                           Quaternion::identity())->GetComponent<FireRainDropBonus>();
  Frames(1);
  freeze->PickUp();
  rain->PickUp();
  // No frame has run since PickUp, so the rooting has to happen inside that call.
  for (size_t i = 0; i < enemies.size(); ++i) EXPECT_EQ(enemies[i]->isRooted, cases[i].reached) << cases[i].what;
  // Half a second before the freeze ends. The second that follows goes half a second beyond it.
  Seconds(freezeDef.duration - 0.5f);
  for (size_t i = 0; i < enemies.size(); ++i) {
    EXPECT_EQ(enemies[i]->isRooted, cases[i].reached) << cases[i].what << ": rooted for the whole freeze";
    EXPECT_EQ(enemies[i]->currentHealth < 100000, cases[i].reached) << cases[i].what << ": burnt";
  }
  Seconds(1);
  for (StillEnemy* e : enemies) EXPECT_FALSE(e->isRooted) << "free again after the freeze";
}

// Adds the shipped guns to the rewards scene. The base setup must come first, since the engine and
// hero it makes are used to load them.
class WeaponBoxTest : public RewardsTest {
 protected:
  void SetUp() override {
    RewardsTest::SetUp();
    ASSERT_TRUE(ConfigureEngine(*engine, ContentDir()));
    LoadWeaponTemplates(*engine, ContentDir());
  }
};

TEST_F(WeaponBoxTest, SwapsTheGunAndRefreshesTheReload) {
  // A rate-of-fire bonus is taken as already running, to show that the new gun's reload counts it:
  // the template's reload divided by attack speed and then by 2.
  params->rapidFire = 2;
  auto* box = MakeBonus<GunBoxDropBonus>(0);
  box->SetGun("Browning");
  Frames(1);
  box->PickUp();
  ASSERT_NE(hero->gun.get(), nullptr);
  EXPECT_NE(static_cast<BaseGun*>(gun), hero->gun.get());
  EXPECT_EQ(hero->gun->bulletPrefab.get(), FindGunTemplate("Browning")->bulletPrefab.get());
  // The old gun is removed in the course of a frame, so it is looked for only after one.
  Frames(1);
  EXPECT_TRUE(engine->FindObjectsOfType<RecordingGun>().empty()) << "the old gun goes";
  EXPECT_FLOAT_EQ(hero->reloadDuration, FindGunTemplate("Browning")->reloadDuration / params->attackSpeed / 2);
  // A box placed by hand without a gun draws one from the level's table.
  manager->dropWeapons = {{0, "Shotgun"}, {5, "TwinCannon"}};
  auto* loose = MakeBonus<GunBoxDropBonus>(0);
  Frames(1);
  EXPECT_EQ(loose->gun, "TwinCannon");
}

// Whatever appears is told to the analytics on its first frame: each pickup its kind
// (the damage bonus counts as attack speed), each weapon box its gun as well.
TEST_F(WeaponBoxTest, AppearingPickupsAndBoxesAreReported) {
  RecordingAnalytics analytics;
  Instantiate(*BonusTemplate(*engine, BonusDef{"Freeze", 1, 4}, "test/freeze"), Vector3(40, 0.8f, 40),
              Quaternion::identity());
  Instantiate(*BonusTemplate(*engine, BonusDef{"DoubleDamage", 1, 4}, "test/double"), Vector3(-40, 0.8f, 40),
              Quaternion::identity());
  manager->dropWeapons = {{1, "Browning"}};
  manager->percentageDropBonus = 100;
  // With no weight on bonuses and a chance of 100, the drop has to be a weapon box, and the
  // one-entry table fixes its gun.
  manager->weightDropBonuses = 0;
  manager->weightDropWeapons = 1;
  manager->GenerateDropBonus({40, 0, -40});
  EXPECT_TRUE(analytics.events.empty()) << "sent on the first frame, not on creation";
  Frames(1);
  std::vector<AnalyticsParameters> bonuses = analytics.All("DropedBonus");
  // Sorted because the order of the reports within the frame is not part of the rule.
  std::sort(bonuses.begin(), bonuses.end());
  EXPECT_EQ(bonuses, (std::vector<AnalyticsParameters>{{{"Name", "AttackSpeed"}}, {{"Name", "Freeze"}}, {{"Name", "Gun"}}}));
  EXPECT_EQ(analytics.All("DropedGun"), (std::vector<AnalyticsParameters>{{{"Name", "Browning"}}}));
  Frames(5);
  // Three pickup reports and one gun report. Five more frames add nothing.
  EXPECT_EQ(analytics.events.size(), 4u) << "once each";
}

TEST_F(RewardsTest, DroneZapsTheClosestEnemyNearTheHeroAtItsRate) {
  params->koefAttackDamage = 1.5f;
  auto* enemyObj = MakeEnemyBox({3, 0.5f, 0});
  auto* enemy = enemyObj->AddComponent<StillEnemy>();
  auto* farObj = MakeEnemyBox({0, 0.5f, 9});
  auto* far = farObj->AddComponent<StillEnemy>();
  Frames(1);
  // Health is set after the first frame, since the enemies' start would otherwise set it anew.
  enemy->currentHealth = 100;
  far->currentHealth = 100;
  GameObject* d = engine->CreateObject("Drone");
  d->transform().SetPosition({0, 1.5f, 8});  // close to the far enemy, not the hero
  auto* drone = d->AddComponent<DroneHero>();
  drone->damage = 1;
  drone->attackSpeed = 1;
  Frames(1);
  Seconds(3.05f);
  EXPECT_EQ(drone->zaps, 4);  // at 0, 1, 2 and 3 s
  EXPECT_EQ(enemy->currentHealth, 100 - 4);  // 1.5 x 1 truncated, no critical
  // The far enemy is 1 unit from the drone in z and the struck one 8, so an untouched far enemy
  // shows that distance is measured from the hero.
  EXPECT_EQ(far->currentHealth, 100);
}

}  // namespace
}  // namespace ts::testing

namespace ts::testing {
namespace {

TEST_F(RewardsTest, DroneOrbitPointsGoAQuarterToThreeQuartersRoundAtItsDistance) {
  // Off the origin on both axes, so orbit points taken round the origin instead of the hero would
  // fail the radius check.
  hero->transform().SetPosition({4, 0, -3});
  GameObject* d = engine->CreateObject("Drone");
  d->transform().SetPosition({4, 1.6f, 0});
  auto* drone = d->AddComponent<DroneHero>();
  Frames(1);
  drone->InitTarget();
  ASSERT_EQ(drone->target.get(), &hero->transform());
  int last = drone->lastAngleRandom;
  for (int i = 0; i < 50; ++i) {
    Vector3 p = drone->NextOrbitPoint();
    // The angle is in degrees and keeps growing without wrapping at 360. Wrapped, the difference
    // would turn negative and fail the lower bound.
    int step = drone->lastAngleRandom - last;
    last = drone->lastAngleRandom;
    EXPECT_GE(step, 90);
    EXPECT_LT(step, 270);
    // The distance from the hero on the ground: x - 4 and z - (-3). Height is left out.
    float r = Vector2(p.x - 4, p.z + 3).magnitude();
    // The small margin covers float rounding in the sine and cosine round trip.
    EXPECT_GE(r, drone->minDistanceRadius - 1e-4f);
    EXPECT_LE(r, drone->maxDistanceRadius + 1e-4f);
    EXPECT_FLOAT_EQ(p.y, 1.6f);  // the drone keeps its own height
  }
}

}  // namespace
}  // namespace ts::testing
