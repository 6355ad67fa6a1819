// The first boss's level fought to the end by the bot with a raised tank (the level the
// tank-level rule gives it there; a recording keeps the garage's own level), and its
// recording played back to the same world hashes.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/app_run.h"

namespace ts::testing {
namespace {

class BossBattleReplay : public AppRunTest {};

TEST_F(BossBattleReplay, TheChargingBossesLevelIsWonAndReplaysToItsHash) {
  const auto profile = File("p.json", R"({"inventory": {"gold": 0, "gems": 0, "cards": {}, "chests": [], "boosters": null},
  "garage": {"tanks": [{"id": "Tank10", "level": 3, "countCards": 0}], "selectedGarageTankId": "Tank10",
             "selectedPlayTankId": "Tank10"},
  "progress": {"countCompleteLevels": 4, "currentLevel": 5}})");
  int code = -1;
  std::string out = Run("save write < " + profile.string(), &code);
  ASSERT_EQ(code, 0) << out;
  const std::string rec = (dir.path() / "boss.txt").string();
  out = Run("battle --level 5 --tank Tank10 --pilot bot --seed 2 --record " + rec, &code);
  ASSERT_EQ(code, 0) << out;
  auto battle = ResultKeys(out, "battle");
  EXPECT_EQ(battle["outcome"], "win") << ResultLine(out, "battle");
  out = Run("replay " + rec + " --headless", &code);
  EXPECT_EQ(code, 0) << out.substr(out.size() > 1500 ? out.size() - 1500 : 0);
  auto replay = ResultKeys(out, "replay");
  EXPECT_EQ(replay["outcome"], "match");
  EXPECT_EQ(replay["hash"], battle["hash"]);
}

}  // namespace
}  // namespace ts::testing
