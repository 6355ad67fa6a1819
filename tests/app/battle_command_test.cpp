// The headless battle as scripts run it: a bot wins and an idle hero loses the early
// levels, runs repeat exactly, seeds matter, and bad input is refused with a message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/play_level.h"
#include "content/json_reader.h"
#include "platform/files.h"
#include "tests/support/app_run.h"

namespace ts::testing {
namespace {

// Each test runs the battle command in its own process run and judges it by exit code, printed
// text and RESULT line, which RunBattle packs together both raw and split into keys. The
// parameterised tests fight whole or capped battles on a set of levels, while the others cover
// tank levels, refused flags and broken content. Whole lines are compared only after WithoutTimes,
// because two runs of the same battle differ in their wall-clock figures. The tank-level rule is
// also checked directly, without a battle.
struct Battle {
  int code = -1;
  std::string out;
  std::map<std::string, std::string> result;  // the RESULT line's keys
  std::string line;
};

// Every call gets its own temporary data folder, so no run sees what an earlier one stored; the
// repeat comparisons rely on that. The optional env text carries settings such as
// TREADSTORM_CONTENT_DIR for that one run.
Battle RunBattle(const std::string& args, const std::string& env = "") {
  TempDir data;
  ExecResult r = RunTreadstorm("battle " + args + " --data-dir " + data.path().string(), env);
  return {r.code, r.out, ResultKeys(r.out, "battle"), ResultLine(r.out, "battle")};
}

// The line without its wall-clock figures.
std::string WithoutTimes(const std::string& line) {
  // Words are joined again with one space each, which leaves a trailing space. That does no harm
  // as long as both sides of a comparison pass through here.
  std::istringstream words(line);
  std::string out;
  for (std::string w; words >> w;)
    if (w.rfind("wall_ms=", 0) != 0 && w.rfind("realtime_x=", 0) != 0) out += w + " ";
  return out;
}

// The parameter is the level number. The suite is instantiated further down with 1 and 4, so each
// TEST_P body runs once for each of them.
class BattleCommandTest : public ::testing::TestWithParam<int> {};

TEST_P(BattleCommandTest, BotWinsIdleLosesAndRunsRepeat) {
  const int level = GetParam();
  for (int seed : {1, 2}) {
    SCOPED_TRACE(seed);
    std::string args = "--level " + std::to_string(level) + " --tank Tank1 --seed " + std::to_string(seed);
    Battle bot = RunBattle(args + " --pilot bot");
    // Only the last 2000 characters go into the failure text: 5000 characters start at 3000. The
    // size is compared first because the unsigned subtraction would wrap on shorter output.
    ASSERT_EQ(bot.code, 0) << bot.out.substr(bot.out.size() > 2000 ? bot.out.size() - 2000 : 0);
    EXPECT_EQ(bot.result["outcome"], "win") << bot.line;
    EXPECT_EQ(bot.result["level"], std::to_string(level));
    EXPECT_EQ(bot.result["pilot"], "bot");
    const std::string waves = bot.result["waves"];
    // The slash must be there before the halves are compared. Without it npos + 1 wraps to 0, both
    // substr calls return the whole text, and the check below would pass for nothing.
    ASSERT_NE(waves.find('/'), std::string::npos);
    EXPECT_EQ(waves.substr(0, waves.find('/')), waves.substr(waves.find('/') + 1)) << "a win clears every wave";
    EXPECT_GT(std::stoi(bot.result["kills"]), 0);
    EXPECT_GT(std::stoi(bot.result["hero_health"]), 0);

    Battle idle = RunBattle(args + " --pilot idle");
    ASSERT_EQ(idle.code, 0);
    EXPECT_EQ(idle.result["outcome"], "lose") << idle.line;
    EXPECT_EQ(idle.result["hero_health"], "0");
    EXPECT_EQ(idle.result["kills"], "0") << "nobody held the attack area";

    // One repeat per level is enough to compare runs, so the third battle is fought for the first
    // seed only.
    if (seed == 1) {
      Battle again = RunBattle(args + " --pilot bot");
      EXPECT_EQ(WithoutTimes(again.line), WithoutTimes(bot.line));
    }
  }
}

// The levels whose enemies come from the power budget (4) or a survival timetable (6,
// and 16 with its 232): a strong tank wins them, a survival only once every enemy of it
// is down.
TEST(BattleCommandLevelKinds, ABotWithAStrongTankWinsThePowerAndSurvivalLevels) {
  struct Case {
    int level;
    int kills;  // -1: any
  } cases[] = {{4, -1}, {6, 9}, {16, 232}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Battle bot = RunBattle("--level " + std::to_string(c.level) + " --pilot bot --tank Tank10 --tank-level auto --seed 1");
    ASSERT_EQ(bot.code, 0) << bot.out.substr(bot.out.size() > 2000 ? bot.out.size() - 2000 : 0);
    EXPECT_EQ(bot.result["outcome"], "win") << bot.line;
    // A negative count means no exact figure: level 4 has to exceed 10 kills, while levels 6 and
    // 16 must give 9 and 232 exactly.
    if (c.kills >= 0) EXPECT_EQ(bot.result["kills"], std::to_string(c.kills)) << bot.line;
    else EXPECT_GT(std::stoi(bot.result["kills"]), 10) << bot.line;
  }
}

TEST_P(BattleCommandTest, ADifferentSeedGivesADifferentBattle) {
  // The cap stops the idle battle while the hero still lives, so the outcome is a timeout at 15.00
  // seconds. The string ends in the bare flag because each call adds its own seed.
  const std::string args = "--level " + std::to_string(GetParam()) + " --pilot idle --max-seconds 15 --seed ";
  Battle a = RunBattle(args + "3"), b = RunBattle(args + "4");
  ASSERT_EQ(a.code, 0);
  EXPECT_EQ(a.result["outcome"], "timeout") << a.line;
  EXPECT_EQ(a.result["game_seconds"], "15.00");
  EXPECT_NE(a.result["hash"], b.result["hash"]);
}

// Level 5 closes with the first boss, which the first tank at level 1 does not always beat.
INSTANTIATE_TEST_SUITE_P(Levels, BattleCommandTest, ::testing::Values(1, 4));

TEST(BattleCommandArgs, BadFlagsAreRefusedWithAMessage) {
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {"--level 0", "levels are 1 to 20"},
      {"--level 21", "levels are 1 to 20"},
      {"--level 1 --pilot nonsense", "pilots are bot and idle"},
      {"--level 1 --pilot keyboard", "pilots are bot and idle"},
      {"--level 1 --tank Tank99", "tanks are Tank1"},
      {"--level 1 --max-seconds -5", "--max-seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Battle b = RunBattle(c.args);
    EXPECT_NE(b.code, 0);
    EXPECT_NE(b.out.find(c.message), std::string::npos) << b.out;
    // An empty line means no RESULT was printed, so the refusal came instead of a battle and not
    // after one.
    EXPECT_TRUE(b.line.empty());
  }
}

TEST(BattleCommandArgs, ATankLevelOutsideTheTanksLevelsIsRefusedNamingThem) {
  // 0 and 16 lie just outside 1 to 15, and auto7 shows that a value merely starting with auto is
  // not taken for it.
  for (const char* value : {"0", "16", "foo", "-3", "auto7"}) {
    SCOPED_TRACE(value);
    Battle b = RunBattle(std::string("--level 1 --tank Tank1 --max-seconds 1 --tank-level ") + value);
    EXPECT_EQ(b.code, 2) << b.out;
    EXPECT_NE(b.out.find("--tank-level: expected auto or a whole number from 1 to 15 (the levels of Tank1)"), std::string::npos)
        << b.out;
    EXPECT_TRUE(b.line.empty());
  }
  TempDir dir;
  // Level 3 is valid for a tank with 15 levels, so the refusal can only come from combining the
  // two options.
  Battle recorded = RunBattle("--level 1 --tank-level 3 --record " + (dir.path() / "r.txt").string());
  EXPECT_EQ(recorded.code, 2);
  EXPECT_NE(recorded.out.find("--record cannot be used with --tank-level"), std::string::npos) << recorded.out;
}

TEST(TankLevel, AutoClimbsFromOneAtTheFirstLevelToMaxLevelAtTheLast) {
  // The expected values follow 1 + (battleLevel - 1) * (maxLevel - 1) / (levelCount - 1), cut to a
  // whole number. Level 10 of 20 with 15 tank levels gives 1 + 126 / 19 = 7.6, so 7. A single
  // level would divide by zero, hence its own case.
  struct Case {
    int battleLevel, levelCount, maxLevel, expected;
  } cases[] = {
      {1, 20, 15, 1}, {2, 20, 15, 1}, {10, 20, 15, 7}, {11, 20, 15, 8}, {19, 20, 15, 14}, {20, 20, 15, 15},
      {1, 1, 15, 15},  // a single level is also the last one
      {5, 20, 1, 1},   {3, 5, 200, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.battleLevel) + " of " + std::to_string(c.levelCount));
    EXPECT_EQ(ExpectedTankLevel(c.battleLevel, c.levelCount, c.maxLevel), c.expected);
  }
}

// The short battles of an idle hero: the hero's starting health is the garage level's.
TEST(TankLevel, AHigherTankLevelStartsTheHeroWithMoreHealthAndAutoFollowsTheLevel) {
  // The text ends in the bare --level flag, so each call has to begin its addition with the level
  // number.
  const std::string args = "--tank Tank1 --pilot idle --max-seconds 1 --level ";
  Battle plain = RunBattle(args + "1");
  Battle one = RunBattle(args + "1 --tank-level 1");
  Battle top = RunBattle(args + "1 --tank-level 15");
  ASSERT_EQ(plain.code, 0) << plain.out;
  ASSERT_EQ(top.code, 0) << top.out;
  EXPECT_EQ(plain.result["tank_level"], "1");
  EXPECT_EQ(WithoutTimes(one.line), WithoutTimes(plain.line)) << "level 1 is the new profile's tank";
  EXPECT_EQ(top.result["tank_level"], "15");
  EXPECT_GT(std::stoi(top.result["hero_health"]), 2 * std::stoi(plain.result["hero_health"])) << top.line;
  // rfind takes the last space, so this compares the final key of the line and fails if another
  // key is added behind it.
  EXPECT_EQ(top.line.substr(top.line.rfind(' ') + 1), "skill_uses=none") << "keys are appended at the end";
  EXPECT_NE(top.line.find(" tank_level=15 skill_uses="), std::string::npos) << "in the order they came";

  // The first element is written as std::pair to fix the type of the list; the bare braces after
  // it could not be deduced alone.
  for (auto [level, expected] : {std::pair{1, "1"}, {10, "7"}, {20, "15"}}) {
    Battle b = RunBattle(args + std::to_string(level) + " --tank-level auto");
    ASSERT_EQ(b.code, 0) << b.out;
    EXPECT_EQ(b.result["tank_level"], expected) << b.line;
  }
  Battle notOwned = RunBattle("--tank Tank10 --pilot idle --max-seconds 1 --level 1");
  EXPECT_EQ(notOwned.result["tank_level"], "1") << "a tank not owned fights as level 1";
}

TEST(BattleCommandArgs, BrokenWavesStopContentCheckAndTheBattle) {
  TempDir content;
  std::filesystem::copy(ContentDir(), content.path(), std::filesystem::copy_options::recursive);
  std::filesystem::path level = content.path() / "levels" / "Level2.json";
  std::string text = ReadFile(level).value_or("");
  // The search text is 9 characters long, so at + 9 lies just inside the opening quote of the
  // first tank name.
  size_t at = text.find("\"tank\": \"");
  ASSERT_NE(at, std::string::npos);
  text.insert(at + 9, "Ghost");  // "GhostLineTank"
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the runs below read it.
  std::ofstream(level) << text;
  const std::string env = "TREADSTORM_CONTENT_DIR=" + content.path().string();

  ExecResult check = RunTreadstorm("content check", env);
  EXPECT_NE(check.code, 0);
  EXPECT_NE(check.out.find("levels/Level2.json"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("/presetGroup/0/tank"), std::string::npos) << check.out;

  // The damage is in level 2 but level 1 is asked for: a battle is refused for a fault in a level
  // it would not play.
  Battle b = RunBattle("--level 1", env);
  EXPECT_NE(b.code, 0);
  EXPECT_NE(b.out.find("levels/Level2.json"), std::string::npos) << b.out;
  EXPECT_TRUE(b.line.empty());
}

}  // namespace
}  // namespace ts::testing
