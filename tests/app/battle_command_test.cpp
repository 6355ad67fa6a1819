// The headless battle as scripts run it: a bot wins and an idle hero loses the early
// levels, runs repeat exactly, seeds matter, and bad input is refused with a message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "content/json_reader.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/exec.h"

namespace ts::testing {
namespace {

struct Battle {
  int code = -1;
  std::string out;
  std::map<std::string, std::string> result;  // the RESULT line's keys
  std::string line;
};

Battle RunBattle(const std::string& args, const std::string& env = "") {
  TempDir data;
  ExecResult r = Exec(env + " " + TREADSTORM_BINARY + " battle " + args + " --data-dir " + data.path().string() + " 2>&1");
  Battle b;
  b.code = r.code;
  b.out = r.out;
  size_t at = r.out.rfind("RESULT battle ");
  if (at == std::string::npos) return b;
  b.line = r.out.substr(at, r.out.find('\n', at) - at);
  std::istringstream words(b.line);
  for (std::string w; words >> w;)
    if (size_t eq = w.find('='); eq != std::string::npos) b.result[w.substr(0, eq)] = w.substr(eq + 1);
  return b;
}

// The line without its wall-clock figures.
std::string WithoutTimes(const std::string& line) {
  std::istringstream words(line);
  std::string out;
  for (std::string w; words >> w;)
    if (w.rfind("wall_ms=", 0) != 0 && w.rfind("realtime_x=", 0) != 0) out += w + " ";
  return out;
}

class BattleCommandTest : public ::testing::TestWithParam<int> {};

TEST_P(BattleCommandTest, BotWinsIdleLosesAndRunsRepeat) {
  const int level = GetParam();
  for (int seed : {1, 2}) {
    SCOPED_TRACE(seed);
    std::string args = "--level " + std::to_string(level) + " --tank Tank1 --seed " + std::to_string(seed);
    Battle bot = RunBattle(args + " --pilot bot");
    ASSERT_EQ(bot.code, 0) << bot.out.substr(bot.out.size() > 2000 ? bot.out.size() - 2000 : 0);
    EXPECT_EQ(bot.result["outcome"], "win") << bot.line;
    EXPECT_EQ(bot.result["level"], std::to_string(level));
    EXPECT_EQ(bot.result["pilot"], "bot");
    const std::string waves = bot.result["waves"];
    ASSERT_NE(waves.find('/'), std::string::npos);
    EXPECT_EQ(waves.substr(0, waves.find('/')), waves.substr(waves.find('/') + 1)) << "a win clears every wave";
    EXPECT_GT(std::stoi(bot.result["kills"]), 0);
    EXPECT_GT(std::stoi(bot.result["hero_health"]), 0);

    Battle idle = RunBattle(args + " --pilot idle");
    ASSERT_EQ(idle.code, 0);
    EXPECT_EQ(idle.result["outcome"], "lose") << idle.line;
    EXPECT_EQ(idle.result["hero_health"], "0");
    EXPECT_EQ(idle.result["kills"], "0") << "nobody held the attack area";

    if (seed == 1) {
      Battle again = RunBattle(args + " --pilot bot");
      EXPECT_EQ(WithoutTimes(again.line), WithoutTimes(bot.line));
    }
  }
}

TEST_P(BattleCommandTest, ADifferentSeedGivesADifferentBattle) {
  const std::string args = "--level " + std::to_string(GetParam()) + " --pilot idle --max-seconds 15 --seed ";
  Battle a = RunBattle(args + "3"), b = RunBattle(args + "4");
  ASSERT_EQ(a.code, 0);
  EXPECT_EQ(a.result["outcome"], "timeout") << a.line;
  EXPECT_EQ(a.result["game_seconds"], "15.00");
  EXPECT_NE(a.result["hash"], b.result["hash"]);
}

INSTANTIATE_TEST_SUITE_P(Levels, BattleCommandTest, ::testing::Values(1, 5));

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
    EXPECT_TRUE(b.line.empty());
  }
}

TEST(BattleCommandArgs, BrokenWavesStopContentCheckAndTheBattle) {
  TempDir content;
  std::filesystem::copy(ContentDir(), content.path(), std::filesystem::copy_options::recursive);
  std::filesystem::path level = content.path() / "levels" / "Level2.json";
  std::string text;
  {
    std::ifstream in(level);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  size_t at = text.find("\"tank\": \"");
  ASSERT_NE(at, std::string::npos);
  text.insert(at + 9, "Ghost");  // "GhostLineTank"
  std::ofstream(level) << text;
  const std::string env = "TREADSTORM_CONTENT_DIR=" + content.path().string();

  ExecResult check = Exec(env + " " + TREADSTORM_BINARY + " content check 2>&1");
  EXPECT_NE(check.code, 0);
  EXPECT_NE(check.out.find("levels/Level2.json"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("/presetGroup/0/tank"), std::string::npos) << check.out;

  Battle b = RunBattle("--level 1", env);
  EXPECT_NE(b.code, 0);
  EXPECT_NE(b.out.find("levels/Level2.json"), std::string::npos) << b.out;
  EXPECT_TRUE(b.line.empty());
}

}  // namespace
}  // namespace ts::testing
