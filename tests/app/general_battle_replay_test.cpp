// A level that a general closes, fought to the end by the bot with a raised tank, and
// its recording played back to the same world hashes.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/app_run.h"

namespace ts::testing {
namespace {

class GeneralBattleReplay : public AppRunTest {};

TEST_F(GeneralBattleReplay, TheGeneralsLevelIsWonAndReplaysToItsHash) {
  const auto profile = File("p.json", R"({"inventory": {"gold": 0, "gems": 0, "cards": {}, "chests": [], "boosters": null},
  "garage": {"tanks": [{"id": "Tank10", "level": 15, "countCards": 0}], "selectedGarageTankId": "Tank10",
             "selectedPlayTankId": "Tank10"},
  "progress": {"countCompleteLevels": 14, "currentLevel": 15}})");
  int code = -1;
  std::string out = Run("save write < " + profile.string(), &code);
  ASSERT_EQ(code, 0) << out;
  const std::string rec = (dir.path() / "general.txt").string();
  out = Run("battle --level 15 --tank Tank10 --pilot bot --seed 1 --record " + rec, &code);
  ASSERT_EQ(code, 0) << out;
  auto battle = ResultKeys(out, "battle");
  EXPECT_EQ(battle["outcome"], "win") << ResultLine(out, "battle");
  EXPECT_EQ(battle["waves"], "5/5");
  out = Run("replay " + rec + " --headless", &code);
  EXPECT_EQ(code, 0) << out.substr(out.size() > 1500 ? out.size() - 1500 : 0);
  auto replay = ResultKeys(out, "replay");
  EXPECT_EQ(replay["outcome"], "match");
  EXPECT_EQ(replay["hash"], battle["hash"]);
}

}  // namespace
}  // namespace ts::testing
