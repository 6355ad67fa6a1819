// The rewards in a whole headless battle: the bot gains levels and spends every one on a
// perk, picks up what enemies drop, and a seed repeats its battle exactly.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/app_run.h"

namespace ts::testing {
namespace {

TEST(BattleRewards, TheBotLevelsUpTakesAPerkPerLevelAndCollectsDrops) {
  int collected = 0;
  for (int seed : {1, 2, 3}) {
    SCOPED_TRACE(seed);
    TempDir data;
    const std::string args = "battle --level 3 --tank Tank1 --pilot bot --seed " + std::to_string(seed) + " --data-dir " +
                             data.path().string();
    ExecResult r = RunTreadstorm(args);
    ASSERT_EQ(r.code, 0) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
    auto k = ResultKeys(r.out, "battle");
    ASSERT_TRUE(k.count("hero_level") && k.count("perks") && k.count("drops") && k.count("chests")) << r.out;
    EXPECT_GE(std::stoi(k["hero_level"]), 3);
    EXPECT_EQ(std::stoi(k["perks"]), std::stoi(k["hero_level"]) - 1);
    EXPECT_LE(std::stoi(k["pickups"]), std::stoi(k["drops"]));
    collected += std::stoi(k["pickups"]);
    auto k2 = ResultKeys(RunTreadstorm(args).out, "battle");
    for (const char* key : {"hash", "hero_level", "perks", "drops", "chests", "pickups", "game_seconds"})
      EXPECT_EQ(k[key], k2[key]) << key;
  }
  EXPECT_GT(collected, 0);
}

TEST(BattleRewards, ThePerkWindowIsPressableByNameFromAScript) {
  TempDir data;
  // The L key grants an upgrade and opens the window; the first card is then pressed.
  // (Level 3: the first levels hide the perk button.)
  const std::string script = WriteText(data, "perk.script",
                                       "10 key down l\n11 key up l\n20 press PerkButton1\n30 key down l\n31 key up l\n"
                                       "40 key down 2\n41 key up 2\n42 key down return\n43 key up return\n")
                                 .string();
  ExecResult r = RunTreadstorm("battle --level 3 --tank Tank1 --pilot idle --max-seconds 3 --script " + script +
                               " --data-dir " + data.path().string());
  ASSERT_EQ(r.code, 0) << r.out;
  auto k = ResultKeys(r.out, "battle");
  EXPECT_EQ(k["perks"], "2") << r.out.substr(r.out.size() > 1500 ? r.out.size() - 1500 : 0);
  EXPECT_EQ(k["game_seconds"], "3.00") << "the battle runs again after the window closes";
}

}  // namespace
}  // namespace ts::testing
