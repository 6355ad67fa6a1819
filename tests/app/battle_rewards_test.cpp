// The rewards in a whole headless battle: the bot gains levels and spends every one on a
// perk, picks up what enemies drop, and a seed repeats its battle exactly.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/engine_fixture.h"
#include "tests/support/exec.h"

namespace ts::testing {
namespace {

std::map<std::string, std::string> ResultOf(const std::string& out, const std::string& kind) {
  std::map<std::string, std::string> keys;
  size_t at = out.rfind("RESULT " + kind + " ");
  if (at == std::string::npos) return keys;
  std::istringstream words(out.substr(at, out.find('\n', at) - at));
  for (std::string w; words >> w;)
    if (size_t eq = w.find('='); eq != std::string::npos) keys[w.substr(0, eq)] = w.substr(eq + 1);
  return keys;
}

TEST(BattleRewards, TheBotLevelsUpTakesAPerkPerLevelAndCollectsDrops) {
  int collected = 0;
  for (int seed : {1, 2, 3}) {
    SCOPED_TRACE(seed);
    TempDir data;
    const std::string cmd = std::string(TREADSTORM_BINARY) + " battle --level 3 --tank Tank1 --pilot bot --seed " +
                            std::to_string(seed) + " --data-dir " + data.path().string() + " 2>&1";
    ExecResult r = Exec(cmd);
    ASSERT_EQ(r.code, 0) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
    auto k = ResultOf(r.out, "battle");
    ASSERT_TRUE(k.count("hero_level") && k.count("perks") && k.count("drops") && k.count("chests")) << r.out;
    EXPECT_GE(std::stoi(k["hero_level"]), 3);
    EXPECT_EQ(std::stoi(k["perks"]), std::stoi(k["hero_level"]) - 1);
    EXPECT_LE(std::stoi(k["pickups"]), std::stoi(k["drops"]));
    collected += std::stoi(k["pickups"]);
    ExecResult again = Exec(cmd);
    auto k2 = ResultOf(again.out, "battle");
    for (const char* key : {"hash", "hero_level", "perks", "drops", "chests", "pickups", "game_seconds"})
      EXPECT_EQ(k[key], k2[key]) << key;
  }
  EXPECT_GT(collected, 0);
}

TEST(BattleRewards, ThePerkWindowIsPressableByNameFromAScript) {
  TempDir data;
  // The L key grants an upgrade and opens the window; the first card is then pressed.
  // (Level 3: the first levels hide the perk button.)
  std::string script = (data.path() / "perk.script").string();
  {
    std::ofstream s(script);
    s << "10 key down l\n11 key up l\n20 press PerkButton1\n30 key down l\n31 key up l\n40 key down 2\n"
         "41 key up 2\n42 key down return\n43 key up return\n";
  }
  ExecResult r = Exec(std::string(TREADSTORM_BINARY) + " battle --level 3 --tank Tank1 --pilot idle --max-seconds 3" +
                      " --script " + script + " --data-dir " + data.path().string() + " 2>&1");
  ASSERT_EQ(r.code, 0) << r.out;
  auto k = ResultOf(r.out, "battle");
  EXPECT_EQ(k["perks"], "2") << r.out.substr(r.out.size() > 1500 ? r.out.size() - 1500 : 0);
  EXPECT_EQ(k["game_seconds"], "3.00") << "the battle runs again after the window closes";
}

}  // namespace
}  // namespace ts::testing
